#!/usr/bin/env python3
"""A recording relay in front of the test's proxy: listens on a free loopback port (printed on
its first line), passes every connection on to the proxy both ways and appends what the client
sent to the record file, so the test sees the panel's bytes as the proxy got them."""
import socket
import sys
import threading

target_port = int(sys.argv[1])
record = sys.argv[2]
lock = threading.Lock()


def pump(source, sink, keep):
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            if keep:
                with lock, open(record, "ab") as f:
                    f.write(data)
            sink.sendall(data)
    except OSError:
        pass
    finally:
        for s in (source, sink):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def serve(client):
    try:
        upstream = socket.create_connection(("127.0.0.1", target_port), timeout=10)
        upstream.settimeout(None)
    except OSError:
        client.close()
        return
    threading.Thread(target=pump, args=(upstream, client, False), daemon=True).start()
    pump(client, upstream, True)


listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(8)
print(listener.getsockname()[1], flush=True)
while True:
    connection, _ = listener.accept()
    threading.Thread(target=serve, args=(connection,), daemon=True).start()

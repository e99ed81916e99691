#!/usr/bin/env python3
"""The panel's three servers on loopback, for `make run` and the end-to-end tests.

  endpoint  /velic/server.php?mode=login&id=..&pass=..  "1" for the demo client, "0" otherwise
            /velic/server.php?mode=ping                 a non-empty answer
  files     /upload/online.php?client=1                 the panel version (14 with --panel-exe)
            /upload/vel_client.exe?<n>                  a newer panel: --panel-exe + --panel-marker
            /upload/online.php?service=1                the booking service version
            /upload/vel_service.exe?<n>                 the stand-in service program (--service-exe)
            /upload/VFPOLEDBSetup.msi?<n>               a stand-in provider package (--provider-msi)
  portal    any page                                    a small page naming what was asked
  The newer panel is the given program with the marker bytes appended (Windows ignores bytes
  after the image), so the file that runs after an update shows where it came from.
  With --newer-service-exe the file host publishes a newer build when it is first asked for the
  service version: from then on it offers --newer-service-version and serves the newer program.

Query values arrive percent-encoded from code page 1251 bytes; they are decoded that way.
With --slow SECONDS every answer takes that long: a text answer comes after the wait, a file
(more than 64 KiB) trickles over it in small pieces, as over a slow line.
With --record FILE every request is appended to FILE as "<server> <request target>", one a line.
"""
import argparse
import html
import http.server
import socketserver
import sys
import threading
import time
import urllib.parse

PANEL_VERSION = "13"
NEWER_PANEL_VERSION = "14"


def split_target(target):
    path, _, query = target.partition("?")
    return path, query


def query_values(query):
    # keep_blank_values: an empty code or password is a value the panel sent.
    return dict(urllib.parse.parse_qsl(query, keep_blank_values=True, encoding="cp1251"))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"  # keeps the connection, as the panel expects
    server_version = "vel-demo"
    sys_version = ""

    def log_message(self, fmt, *args):
        if self.server.options.verbose:
            sys.stderr.write("%s: %s\n" % (self.server.role, fmt % args))

    def do_GET(self):
        options = self.server.options
        if options.record:
            with self.server.record_lock, open(options.record, "a", encoding="utf-8") as out:
                out.write("%s %s\n" % (self.server.role, self.path))
        answer = getattr(self, "answer_" + self.server.role)(*split_target(self.path))
        if answer is None:
            self.send_bytes(404, b"Not Found", "text/plain")
        else:
            self.send_bytes(200, *answer)

    def send_bytes(self, status, body, content_type):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        slow = self.server.options.slow
        if slow and len(body) > 64 * 1024:
            self.end_headers()
            self.trickle(body, slow)
            return
        if slow:
            time.sleep(slow)
        self.end_headers()
        self.wfile.write(body)

    def trickle(self, body, seconds):
        pieces = 50
        step = -(-len(body) // pieces)
        for start in range(0, len(body), step):
            time.sleep(seconds / pieces)
            self.wfile.write(body[start:start + step])
            self.wfile.flush()

    def answer_endpoint(self, path, query):
        if path != "/velic/server.php":
            return None
        values = query_values(query)
        mode = values.get("mode")
        if mode == "ping":
            return b"pong", "text/plain"
        if mode == "login":
            options = self.server.options
            accepted = values.get("id") == options.client_code and values.get("pass") == options.password
            return (b"1" if accepted else b"0"), "text/plain"
        return None

    def answer_files(self, path, query):
        options = self.server.options
        if path == "/upload/online.php":
            values = query_values(query)
            if values.get("client") == "1":
                return (NEWER_PANEL_VERSION if options.panel_exe else PANEL_VERSION).encode(), "text/plain"
            if values.get("service") == "1":
                if options.newer_service_exe:
                    self.server.newer_published = True
                    return options.newer_service_version.encode(), "text/plain"
                return options.service_version.encode(), "text/plain"
            return None
        if path == "/upload/vel_service.exe":
            program = options.newer_service_exe if self.server.newer_published else options.service_exe
            if program:
                with open(program, "rb") as data:
                    return data.read(), "application/octet-stream"
        if path == "/upload/vel_client.exe" and options.panel_exe:
            with open(options.panel_exe, "rb") as data:
                return data.read() + options.panel_marker.encode(), "application/octet-stream"
        if path == "/upload/VFPOLEDBSetup.msi" and options.provider_msi:
            with open(options.provider_msi, "rb") as package:
                return package.read(), "application/x-msi"
        return None

    def answer_portal(self, path, query):
        rows = "".join("<li>%s = %s</li>" % (html.escape(k), html.escape(v)) for k, v in query_values(query).items())
        page = "<html><body><h1>Демо-портал</h1><p>%s</p><ul>%s</ul></body></html>" % (html.escape(path), rows)
        return page.encode("utf-8"), "text/html; charset=utf-8"


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, role, address, options, record_lock):
        self.role = role
        self.options = options
        self.record_lock = record_lock
        self.newer_published = False
        super().__init__(address, Handler)


def host_port(text):
    host, _, port = text.rpartition(":")
    return host, int(port)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--endpoint", type=host_port, default=host_port("127.0.0.1:18080"))
    parser.add_argument("--files", type=host_port, default=host_port("127.0.0.1:18081"))
    parser.add_argument("--portal", type=host_port, default=host_port("127.0.0.1:18082"))
    parser.add_argument("--only", default="endpoint,files,portal", help="comma-separated servers to run")
    parser.add_argument("--client-code", default="demo", help="the client code the login accepts")
    parser.add_argument("--password", default="demo", help="the password the login accepts")
    parser.add_argument("--service-version", default="7", help="the booking service version on offer")
    parser.add_argument("--service-exe", help="the program served as /upload/vel_service.exe")
    parser.add_argument("--panel-exe", help="the program served as the newer /upload/vel_client.exe")
    parser.add_argument("--panel-marker", default="\r\nnewer vel_client\r\n",
                        help="bytes appended to --panel-exe")
    parser.add_argument("--provider-msi", help="the package served as /upload/VFPOLEDBSetup.msi")
    parser.add_argument("--newer-service-exe", help="the newer program published at the first version query")
    parser.add_argument("--newer-service-version", default="8", help="the newer program's version")
    parser.add_argument("--record", help="append every request to this file")
    parser.add_argument("--slow", type=float, default=0, help="seconds each answer takes")
    parser.add_argument("--verbose", action="store_true")
    options = parser.parse_args()

    lock = threading.Lock()
    servers = []
    for role in options.only.split(","):
        if role not in ("endpoint", "files", "portal"):
            parser.error("unknown server: " + role)
        try:
            servers.append(Server(role, getattr(options, role), options, lock))
        except OSError as error:
            sys.exit("demo_servers: cannot serve %s on %s:%d: %s" % ((role,) + getattr(options, role) + (error,)))
    for server in servers[1:]:
        threading.Thread(target=server.serve_forever, daemon=True).start()
    print("demo_servers: " + ", ".join("%s on %s:%d" % ((s.role,) + s.server_address) for s in servers), flush=True)
    try:
        servers[0].serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Start-up, idle cost and memory of vel_client.exe against the bare window, under the same Wine.

  wine_session.py startup ROUNDS PANEL BARE
  wine_session.py idle ROUNDS SECONDS PANEL BARE SERVICE TICK FLOOR

The caller (bench/run.sh) sets DISPLAY (a display of the benchmark's own) and VEL_WINEPREFIX.
Every start is in a fresh Wine server session. "Visible" is the X server's MapNotify of the
program's top-level window, taken from an event subscription, not by polling. CPU time and the
peak resident set (VmHWM, the working set as Linux counts it) come from /proc of the Linux
process that runs the program; both include what Wine itself costs in that process, the same
for either program. Prints one RESULT line per figure (bench/measure.h has the format).

The idle panel's ticks also cost the processes every Wine program shares: the wineserver and
services.exe, which answers the service manager's queries. Their own idle noise is larger than
the whole target, so each idle round also runs TICK (bench_status_tick.exe) with
--system-share: the CPU of both, read from /proc at the start and end of a phase that writes
the settings key and ticks N times (B), and of one as long that only writes it N times as the
service does (A), gives one tick's share of each as (B - A) / N.
"""
import ctypes
import os
import select
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WINE_SH = os.path.join(ROOT, "tools", "wine.sh")
PANEL_TITLE = "Запись на прием"
BARE_TITLE = "vel bench bare window"
FLOOR_TITLE = "vel bench floor window"
PANEL_IDLE_TARGET = 0.1  # % of one core the panel may add
SHARE_PHASE_SECONDS = 5  # each phase of the shared processes' measurement
CONTROL_KEY = r"HKLM\Software\VelServiceStandIn"  # the stand-in's (tools/vel_service/standin_control.h)


def prefix():
    return os.environ["VEL_WINEPREFIX"]


def wine_env():
    env = dict(os.environ)
    env["WINEPREFIX"] = prefix()
    return env


def end_session():
    subprocess.run(["wineserver", "-k"], env=wine_env(), stderr=subprocess.DEVNULL)
    subprocess.run(["timeout", "60", "wineserver", "-w"], env=wine_env(), stderr=subprocess.DEVNULL)


def wine(*args, **kwargs):
    return subprocess.Popen([WINE_SH, *args], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kwargs)


# --- X: top-level windows as they are mapped ---------------------------------------------
X = ctypes.cdll.LoadLibrary("libX11.so.6")
X.XOpenDisplay.restype = ctypes.c_void_p
X.XOpenDisplay.argtypes = [ctypes.c_char_p]
X.XDefaultRootWindow.restype = ctypes.c_ulong
X.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
X.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
X.XConnectionNumber.argtypes = [ctypes.c_void_p]
X.XPending.argtypes = [ctypes.c_void_p]
X.XFlush.argtypes = [ctypes.c_void_p]
X.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
X.XInternAtom.restype = ctypes.c_ulong
X.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
X.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long,
                                 ctypes.c_long, ctypes.c_int, ctypes.c_ulong,
                                 ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
                                 ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_void_p)]
X.XFree.argtypes = [ctypes.c_void_p]
X.XCloseDisplay.argtypes = [ctypes.c_void_p]
MAP_NOTIFY, PROPERTY_NOTIFY = 19, 28
SUBSTRUCTURE_NOTIFY_MASK, PROPERTY_CHANGE_MASK = 1 << 19, 1 << 22


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("pad", ctypes.c_long * 24)]


class XAnyWindowEvent(ctypes.Structure):
    # XMapEvent: type, serial, send_event, display, event, window; XPropertyEvent: ..., window.
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("first", ctypes.c_ulong), ("second", ctypes.c_ulong)]


# A window gone before its name is read must not end this program.
_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
X.XSetErrorHandler(_ERROR_HANDLER)


class MapWatcher:
    """Subscribed before the launch: answers when a window with a title was mapped."""

    def __init__(self):
        self.display = X.XOpenDisplay(None)
        if not self.display:
            sys.exit("no X display")
        X.XSelectInput(self.display, X.XDefaultRootWindow(self.display), SUBSTRUCTURE_NOTIFY_MASK)
        X.XFlush(self.display)
        self.name_atom = X.XInternAtom(self.display, b"_NET_WM_NAME", 0)
        self.mapped = {}  # window -> time of its MapNotify
        self.seen = {}    # title prefix -> time its window was mapped

    def close(self):
        X.XCloseDisplay(self.display)

    def title(self, window):
        kind, fmt, count, after = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.c_void_p()
        if X.XGetWindowProperty(self.display, window, self.name_atom, 0, 1024, 0, 0, ctypes.byref(kind),
                                ctypes.byref(fmt), ctypes.byref(count), ctypes.byref(after),
                                ctypes.byref(data)) != 0 or not data.value:
            return ""
        text = ctypes.string_at(data.value, count.value).decode("utf-8", "replace")
        X.XFree(data)
        return text

    def _look(self, window, prefixes):
        name = self.title(window)
        for wanted in prefixes:
            if wanted not in self.seen and name.startswith(wanted):
                self.seen[wanted] = self.mapped[window]

    def wait(self, prefixes, deadline):
        """Times (monotonic) the windows titled with each prefix were mapped; None past the deadline."""
        fd = X.XConnectionNumber(self.display)
        event = XEvent()
        while not all(p in self.seen for p in prefixes):
            if not X.XPending(self.display):
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                select.select([fd], [], [], left)
                continue
            X.XNextEvent(self.display, ctypes.byref(event))
            now = time.monotonic()
            fields = ctypes.cast(ctypes.byref(event), ctypes.POINTER(XAnyWindowEvent)).contents
            if event.type == MAP_NOTIFY:
                window = fields.second
                self.mapped[window] = now
                # The title may come after the mapping.
                X.XSelectInput(self.display, window, PROPERTY_CHANGE_MASK)
                self._look(window, prefixes)
            elif event.type == PROPERTY_NOTIFY and fields.first in self.mapped:
                self._look(fields.first, prefixes)
        return [self.seen[p] for p in prefixes]


# --- /proc of the Linux process that runs a Windows program ------------------------------
def process_of(program, deadline):
    name = os.path.basename(program).lower().encode()
    while time.monotonic() < deadline:
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    argv = f.read().lower().split(b"\0")
                with open(f"/proc/{pid}/environ", "rb") as f:
                    ours = b"WINEPREFIX=" + prefix().encode() in f.read().split(b"\0")
            except OSError:
                continue
            if ours and any(a.endswith(name) for a in argv if not a.endswith(b".sh")):
                return int(pid)
        time.sleep(0.05)
    sys.exit(f"no process for {program}")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def peak_resident_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def wineserver_pid():
    st = os.stat(prefix())
    folder = f"server-{st.st_dev:x}-{st.st_ino:x}"
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if os.readlink(f"/proc/{pid}/cwd").endswith(folder):
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    if b"wineserver" in f.read():
                        return int(pid)
        except OSError:
            continue
    return None


def services_pid(deadline):
    return process_of("services.exe", deadline)


class LineReader:
    """The lines a program writes to its stdout, each waited for with a deadline."""

    def __init__(self, stream):
        self.stream = stream
        self.buffer = b""

    def next(self, deadline):
        while b"\n" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.stream], [], [], left)[0]:
                return None
            chunk = os.read(self.stream.fileno(), 4096)
            if not chunk:
                return None
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return line.decode("utf-8", "replace").strip()


def tick_share(program, seconds):
    """Per shared process (wineserver, services.exe): CPU seconds of one tick after a change; N; B's length."""
    end_session()
    process = subprocess.Popen([WINE_SH, program, "--system-share", str(seconds)], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE)
    lines = LineReader(process.stdout)
    cpu, seen = {}, {}
    count = 0
    try:
        shared = None
        for expected in ("phase B", "phase B done", "phase A", "phase A done"):
            # The set-up (installing and starting the service) comes before the first line; a busy
            # machine stretches the phases.
            line = lines.next(time.monotonic() + (180 if shared is None else seconds + 600))
            if line is None or not (line == expected or line.startswith(expected + " ")):
                sys.exit(f"{program} --system-share: '{line}' where '{expected}' was awaited")
            if shared is None:
                shared = (wineserver_pid(), services_pid(time.monotonic() + 30))
                if shared[0] is None:
                    sys.exit("no wineserver for the benchmark's prefix")
            cpu[expected] = [cpu_seconds(pid) for pid in shared]
            seen[expected] = time.monotonic()
            if expected.endswith("done"):
                count = int(line.split()[-1])
            process.stdin.write(b"\n")
            process.stdin.flush()
        if process.wait(timeout=120) != 0:
            sys.exit(f"{program} --system-share failed")
    finally:
        if process.poll() is None:
            process.kill()
        end_session()
    share = []
    for i in range(2):
        writes = cpu["phase A done"][i] - cpu["phase A"][i]
        ticks = cpu["phase B done"][i] - cpu["phase B"][i]
        share.append((ticks - writes) / count)
    return share[0], share[1], count, seen["phase B done"] - seen["phase B"]


def result(figure, unit, measured, reference, ref, ratio, target, met, note=""):
    print("RESULT\t" + "\t".join([
        figure, unit, f"{statistics.median(measured):.6g}", f"{min(measured):.6g}", f"{max(measured):.6g}",
        reference, f"{statistics.median(ref):.6g}", f"{min(ref):.6g}", f"{max(ref):.6g}",
        f"{ratio:.4f}", target, "yes" if met else "NO", note]), flush=True)


def start_seconds(program, title):
    end_session()
    watcher = MapWatcher()
    try:
        started = time.monotonic()
        process = wine(program)
        shown = watcher.wait([title], started + 120)
    finally:
        watcher.close()
        end_session()
    process.wait(timeout=60)
    if shown is None:
        sys.exit(f"{program} showed no window titled '{title}' within 120 s")
    return shown[0] - started


def startup(rounds, panel, bare):
    panel_s, bare_s = [], []
    for r in range(rounds):
        pair = [(panel, PANEL_TITLE, panel_s), (bare, BARE_TITLE, bare_s)]
        for program, title, series in pair if r % 2 == 0 else reversed(pair):
            series.append(start_seconds(program, title))
        print(f"round {r + 1}: panel {panel_s[-1]:.3f} s, bare window {bare_s[-1]:.3f} s", file=sys.stderr)
    ratio = statistics.median(panel_s) / statistics.median(bare_s)
    result("start-up to visible (Wine)", "s", panel_s, "bare window", bare_s, ratio, "<= 1.2", ratio <= 1.2,
           "fresh wineserver per start, included on both sides")


def idle(rounds, seconds, panel, bare, service, tick, floor_window):
    panel_cpu, bare_cpu, added, server_cpu, panel_kib, bare_kib = [], [], [], [], [], []
    floor_added = []
    server_tick, services_tick, total = [], [], []
    for r in range(rounds):
        end_session()
        # Services live as long as the session: install (again) and start it in this one. It writes
        # its last request's time every second, as at a clinic, so every tick of the panel finds
        # the settings key changed. The stand-in is a 32-bit program and reads the 32-bit view.
        if subprocess.run([WINE_SH, "reg", "add", CONTROL_KEY, "/v", "write_every_ms", "/t", "REG_DWORD", "/d",
                           "1000", "/f", "/reg:32"], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode != 0:
            sys.exit("the stand-in's control key could not be written")
        subprocess.run([WINE_SH, service, "/uninstall"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if subprocess.run([WINE_SH, service, "/install"], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode != 0:
            sys.exit("the stand-in service did not install")
        if subprocess.run([WINE_SH, "net", "start", "vizazozora"], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode != 0:
            sys.exit("the stand-in service did not start")
        watcher = MapWatcher()
        try:
            trio = [(panel, PANEL_TITLE), (bare, BARE_TITLE), (floor_window, FLOOR_TITLE)]
            processes = [wine(p) for p, _ in (trio if r % 2 == 0 else reversed(trio))]
            if watcher.wait([PANEL_TITLE, BARE_TITLE, FLOOR_TITLE], time.monotonic() + 120) is None:
                sys.exit("the panel, the bare window and the floor window did not all show within 120 s")
            deadline = time.monotonic() + 30
            pids = [process_of(p, deadline) for p in (panel, bare, floor_window)]
            panel_pid, bare_pid = pids[0], pids[1]
            server = wineserver_pid()
            before = [cpu_seconds(p) for p in pids] + [cpu_seconds(server) if server else 0]
            start = time.monotonic()
            time.sleep(seconds)  # the measuring window itself, not a wait for something to happen
            elapsed = time.monotonic() - start
            after = [cpu_seconds(p) for p in pids] + [cpu_seconds(server) if server else 0]
            panel_kib.append(peak_resident_kib(panel_pid))
            bare_kib.append(peak_resident_kib(bare_pid))
        finally:
            watcher.close()
            subprocess.run([WINE_SH, service, "/uninstall"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            end_session()
        for p in processes:
            p.wait(timeout=60)
        panel_cpu.append((after[0] - before[0]) / elapsed * 100)
        bare_cpu.append((after[1] - before[1]) / elapsed * 100)
        floor_added.append((after[2] - before[2]) / elapsed * 100 - bare_cpu[-1])
        server_cpu.append((after[3] - before[3]) / elapsed * 100)
        added.append(panel_cpu[-1] - bare_cpu[-1])
        server_s, services_s, count, phase_s = tick_share(tick, SHARE_PHASE_SECONDS)
        # One tick a second: CPU seconds per tick are seconds per second, times 100 for a core's %.
        server_tick.append(server_s * 100)
        services_tick.append(services_s * 100)
        total.append(added[-1] + server_tick[-1] + services_tick[-1])
        print(f"round {r + 1}: panel {panel_cpu[-1]:.3f}% of a core, bare window {bare_cpu[-1]:.3f}%, "
              f"floor window {floor_added[-1] + bare_cpu[-1]:.3f}%, "
              f"wineserver {server_cpu[-1]:.3f}%; peak resident panel {panel_kib[-1]} KiB, "
              f"bare {bare_kib[-1]} KiB", file=sys.stderr)
        print(f"round {r + 1}: one tick after a change costs the wineserver {server_s * 1000:.3f} ms and "
              f"services.exe {services_s * 1000:.3f} ms ({count} ticks against as many writes alone, "
              f"phases of {phase_s:.1f} s); the panel adds {total[-1]:.3f}% of a core with them",
              file=sys.stderr)
    median_total = statistics.median(total)
    floor = statistics.median(floor_added)
    above = f"{median_total / floor:.1f} times the floor" if floor > 0 else "the floor below the clock's resolution"
    result(f"idle CPU over {seconds:.0f} s (Wine)", "% core", panel_cpu, "bare window", bare_cpu,
           median_total / 100, "adds < 0.1% core", median_total < PANEL_IDLE_TARGET,
           f"ratio = added share of a core, the shared processes' included; panel adds {median_total:.3f}% (min "
           f"{min(total):.3f}, max {max(total):.3f}): its own process {statistics.median(added):.3f}% over the "
           f"bare window, the wineserver {statistics.median(server_tick):.3f}% and services.exe "
           f"{statistics.median(services_tick):.3f}% at one tick a second (measured per tick, the service's write "
           f"subtracted); the service wrote every second; the whole wineserver used "
           f"{statistics.median(server_cpu):.3f}% in the idle window; floor: a window that reads the changed "
           f"values once a second and shows one adds {floor:.3f}% (its wineserver share not counted), the panel "
           f"{above}")
    ratio = statistics.median(panel_kib) / statistics.median(bare_kib)
    result("peak working set (Wine)", "MiB", [k / 1024 for k in panel_kib], "bare window",
           [k / 1024 for k in bare_kib], ratio, "<= 1.5", ratio <= 1.5,
           "VmHWM of the Linux process, Wine's own share included on both sides")


def main():
    mode = sys.argv[1]
    if mode == "startup":
        startup(int(sys.argv[2]), sys.argv[3], sys.argv[4])
    elif mode == "idle":
        idle(int(sys.argv[2]), float(sys.argv[3]), *sys.argv[4:9])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()

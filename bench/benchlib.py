"""Shared parts of the benchmark (bench.py) and the soak run (soak.py).

A recording HTTP server on 127.0.0.1, a program folder of its own for the
real tarnwick binary, starting and stopping the program with a fresh home
folder, memory figures from /proc, and the X input sent with xdotool.

Every time is time.perf_counter() of this process: the server stamps each
request as it arrives, and the drivers stamp the moment they spawn a process
or send a key, so the two compare directly.
"""

import argparse
import array
import ctypes
import os
import pwd
import re
import shlex
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from dataclasses import dataclass, field
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path
from urllib.parse import urlsplit

SIGN_IN_PATH = "/cl/logincheck.cfm"
SNIPE_PATH = "/cl/SUpdate.cfm"
AUTO_SUBMIT_PATH = "/autosubmit"
USER_NAME = "bench user"
PASSWORD = "p&ss w=rd"


def log(line):
    print(line, file=sys.stderr, flush=True)


# ------------------------------------------------------------------- server


@dataclass
class Request:
    method: str
    target: str
    headers: dict
    body: bytes
    arrived: float  # perf_counter() when the request line had been read
    server: str  # which listener took it: "host" or the namespace's

    @property
    def path(self):
        return urlsplit(self.target).path


def auto_submit_page(action):
    """The sign-in form a browser user would submit, submitting itself."""
    return (
        "<!DOCTYPE html><html><head><title>Sign in</title></head><body>"
        f'<form id="f" method="post" action="{action}">'
        f'<input name="UserLogin" value="{USER_NAME}">'
        f'<input name="UserPassword" value="{PASSWORD}">'
        "</form><script>document.getElementById('f').submit();</script>"
        "</body></html>"
    ).encode()


class Recorder:
    """Every request the listeners take, in order, with a way to wait for one."""

    def __init__(self):
        self._requests = []
        self._changed = threading.Condition()

    def add(self, request):
        with self._changed:
            self._requests.append(request)
            self._changed.notify_all()

    def all(self):
        with self._changed:
            return list(self._requests)

    def count(self):
        with self._changed:
            return len(self._requests)

    def wait_for(self, predicate, start=0, timeout=30.0):
        """The first request from index start on that predicate accepts, or None."""
        deadline = time.monotonic() + timeout
        with self._changed:
            while True:
                for request in self._requests[start:]:
                    if predicate(request):
                        return request
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self._changed.wait(left)


class _Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def _record(self):
        arrived = time.perf_counter()
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        self.server.recorder.add(
            Request(self.command, self.path, dict(self.headers.items()), body, arrived, self.server.name)
        )

    def _answer(self, page):
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(page)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(page)

    def do_GET(self):
        self._record()
        path = urlsplit(self.path).path
        if path == AUTO_SUBMIT_PATH:
            self._answer(auto_submit_page(SIGN_IN_PATH))
        elif path == "/favicon.ico":
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
        else:
            self._answer(f"<!DOCTYPE html><title>Page {path}</title><p>{path}".encode())

    def do_POST(self):
        self._record()
        path = urlsplit(self.path).path
        self._answer(f"<!DOCTYPE html><title>Posted {path}</title><p>Thank you.".encode())

    def log_message(self, *args):
        pass


class _Listener(ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, recorder, name):
        self.recorder = recorder
        self.name = name
        super().__init__(("127.0.0.1", 0), _Handler)

    def handle_error(self, request, client_address):
        # A program that ends while a page loads drops its connections.
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


class RecordingServer:
    """A recording HTTP server on 127.0.0.1, on a free port.

    listen_in_namespace() adds a second listener inside another network
    namespace (that of a process started with unshare -n), recording into
    the same list, so a browser cut off from the network can reach it.
    """

    def __init__(self):
        self.recorder = Recorder()
        self._listeners = []
        host = self._serve(_Listener(self.recorder, "host"))
        self.port = host.server_address[1]
        self.root = f"http://127.0.0.1:{self.port}"

    def _serve(self, listener):
        threading.Thread(target=listener.serve_forever, daemon=True).start()
        self._listeners.append(listener)
        return listener

    def url(self, path):
        return self.root + path

    def listen_in_namespace(self, pid):
        """Binds a listener in pid's network namespace: (root address, listener)."""
        made = {}

        def bind():
            # Namespaces belong to a thread: this one enters and then ends,
            # and the socket it made stays in the namespace.
            try:
                libc = ctypes.CDLL(None, use_errno=True)
                with open(f"/proc/{pid}/ns/net") as namespace:
                    if libc.setns(namespace.fileno(), 0x40000000) != 0:  # CLONE_NEWNET
                        raise OSError(ctypes.get_errno(), "setns")
                made["listener"] = _Listener(self.recorder, "namespace")
            except OSError as error:
                made["error"] = error

        thread = threading.Thread(target=bind)
        thread.start()
        thread.join()
        if "error" in made:
            raise made["error"]
        listener = self._serve(made["listener"])
        return f"http://127.0.0.1:{listener.server_address[1]}", listener

    def close_listener(self, listener):
        listener.shutdown()
        listener.server_close()
        self._listeners.remove(listener)

    def close(self):
        for listener in list(self._listeners):
            self.close_listener(listener)


# ----------------------------------------------------------- program folder


def write_setting(path, text):
    """A settings file as the program writes it: Windows-1252 and CR LF."""
    Path(path).write_bytes(text.encode("cp1252") + b"\r\n")


@dataclass
class ProgramFolder:
    """A folder holding a copy of the program and its settings files."""

    path: Path
    build_dir: Path

    @classmethod
    def make(cls, build_dir, parent):
        build_dir = Path(build_dir)
        path = Path(tempfile.mkdtemp(prefix="program-", dir=parent))
        shutil.copy2(build_dir / "src" / "tarnwick", path / "tarnwick")
        shutil.copy2(build_dir / "src" / "help.html", path / "help.html")
        return cls(path, build_dir)

    @property
    def program(self):
        return self.path / "tarnwick"

    def set_addresses(self, service_start, auction_start):
        write_setting(self.path / "setInit.txt", service_start)
        write_setting(self.path / "setHomepage.txt", auction_start)

    def store_credentials(self, user=USER_NAME, password=PASSWORD):
        tool = self.build_dir / "bench" / "tarnwick-write-credentials"
        subprocess.run([str(tool), user, str(self.path / "pd1.txt")], input=password + "\n", text=True, check=True)


# ------------------------------------------------------------------ processes


def parse_env_assignments(text):
    """NAME=VALUE items, split as a shell would: 'A="x y" B=1'."""
    items = {}
    for part in shlex.split(text or ""):
        name, sep, value = part.partition("=")
        if not sep or not name.isidentifier():
            raise ValueError(f"not NAME=VALUE: {part!r}")
        items[name] = value
    return items


def program_environment(service_root, home, extra=None, user=None):
    env = dict(os.environ)
    for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "SESSION_MANAGER"):
        env.pop(name, None)
    runtime = Path(home) / "runtime"
    runtime.mkdir(mode=0o700, exist_ok=True)
    env.update(
        HOME=str(home),
        XDG_RUNTIME_DIR=str(runtime),
        TARNWICK_SERVICE_ROOT=service_root,
        QT_LOGGING_RULES=env.get("QT_LOGGING_RULES", "qt.webenginecontext.info=false"),
    )
    if user:
        # As users run it: the sandbox on, and the display's key readable.
        env.pop("QTWEBENGINE_DISABLE_SANDBOX", None)
        authority = user.x_authority(home)
        if authority:
            env["XAUTHORITY"] = authority
        user.give(home)
    elif os.geteuid() == 0:
        # Chromium's sandbox refuses to run as root.
        env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
    env.update(extra or {})
    return env


def spawn(argv, env, log_path, stdin=subprocess.DEVNULL, user=None):
    """Starts argv in a process group of its own, as user (a User) when given;
    returns (process, perf_counter at spawn)."""
    log_file = open(log_path, "ab")
    as_user = {"user": user.uid, "group": user.gid, "extra_groups": []} if user else {}
    started = time.perf_counter()
    process = subprocess.Popen(
        argv, env=env, stdin=stdin, stdout=log_file, stderr=subprocess.STDOUT, start_new_session=True, **as_user
    )
    log_file.close()
    return process, started


def proc_stat(pid):
    """The fields of /proc/PID/stat after the command name, or None when the
    process is gone: [0] is the state (field 3 of proc(5)), so field n of
    proc(5) is [n - 3]."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()
    except OSError:
        return None


STAT_STATE, STAT_PARENT, STAT_UTIME, STAT_STIME, STAT_CUTIME, STAT_CSTIME, STAT_START = 0, 1, 11, 12, 13, 14, 19


def children_by_parent():
    tree = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        fields = proc_stat(entry)
        if fields:
            tree.setdefault(int(fields[STAT_PARENT]), []).append(int(entry))
    return tree


def process_tree(pid):
    """pid and all its descendants."""
    tree = children_by_parent()
    found, todo = [], [pid]
    while todo:
        current = todo.pop()
        found.append(current)
        todo.extend(tree.get(current, []))
    return found


def _parent(pid):
    fields = proc_stat(pid)
    return int(fields[STAT_PARENT]) if fields else 0


def process_kind(pid):
    """What a process of a Chromium-based tree is: its --type, and for Qt
    WebEngine's zygote children (which keep the zygote's command line) the
    word "renderer"."""
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
            text = cmdline.read().replace(b"\0", b" ").decode(errors="replace")
        with open(f"/proc/{pid}/comm") as comm:
            name = comm.read().strip()
    except OSError:
        return "?"
    kind = re.search(r"--type=(\S+)", text)
    sub = re.search(r"--utility-sub-type=(\S+)", text)
    if not kind:
        return name
    label = kind.group(1)
    if sub:
        label += " " + sub.group(1).split(".")[-1]
    # A zygote's forks keep its command line: those that fork no further are
    # the renderers (with the sandbox on, a zygote inside the namespaces
    # stands between).
    if label == "zygote" and "--type=zygote" in _command_line(_parent(pid)) and not children_by_parent().get(pid):
        label = "renderer (zygote child)"
    return f"{name} {label}"


def _command_line(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
            return cmdline.read().replace(b"\0", b" ").decode(errors="replace")
    except OSError:
        return ""


def start_seconds_after(pid, reference_perf_counter):
    """When pid started, in seconds after a perf_counter() instant (10 ms steps)."""
    fields = proc_stat(pid)
    if not fields:
        return None
    ticks = int(fields[STAT_START])
    started_boottime = ticks / os.sysconf("SC_CLK_TCK")
    # perf_counter is CLOCK_MONOTONIC; /proc counts from boot, suspend included.
    offset = time.clock_gettime(time.CLOCK_BOOTTIME) - time.perf_counter()
    return started_boottime - offset - reference_perf_counter


def smaps_rollup(pid):
    """The smaps_rollup figures, in KiB."""
    figures = {}
    try:
        with open(f"/proc/{pid}/smaps_rollup") as rollup:
            for line in rollup:
                parts = line.split()
                if len(parts) == 3 and parts[2] == "kB":
                    figures[parts[0].rstrip(":")] = int(parts[1])
    except OSError:
        pass
    return figures


def rss_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


@dataclass
class ProcessMemory:
    pid: int
    parent: int
    kind: str
    pss_kib: int
    pss_anon_kib: int
    pss_file_kib: int
    pss_shmem_kib: int
    rss_kib: int
    started_s: float  # seconds after the reference instant


def tree_memory(pid, reference_perf_counter=0.0):
    """PSS and RSS of pid and every descendant."""
    processes = []
    for member in process_tree(pid):
        rollup = smaps_rollup(member)
        processes.append(
            ProcessMemory(
                member,
                _parent(member),
                process_kind(member),
                rollup.get("Pss", 0),
                rollup.get("Pss_Anon", 0),
                rollup.get("Pss_File", 0),
                rollup.get("Pss_Shmem", 0),
                rollup.get("Rss", 0),
                start_seconds_after(member, reference_perf_counter),
            )
        )
    return processes


PAGE_KIB = os.sysconf("SC_PAGE_SIZE") // 1024
_PRESENT = 1 << 63
_FRAME = (1 << 55) - 1


def _mappings(pid):
    """(start, end, inode key, name, Rss, private, shared) of each mapping
    with pages in memory, from /proc/PID/smaps; sizes in KiB."""
    found, current = [], None
    try:
        with open(f"/proc/{pid}/smaps") as smaps:
            for line in smaps:
                head = line.split(None, 1)[0]
                if "-" in head and not head.endswith(":"):
                    parts = line.split()
                    start, end = (int(x, 16) for x in head.split("-"))
                    inode = int(parts[4]) if len(parts) > 4 else 0
                    path = line.split(None, 5)[5].strip() if len(parts) > 5 else ""
                    current = {"start": start, "end": end, "key": (parts[3], inode) if inode else None,
                               "name": path or "[anon]", "Rss": 0, "private": 0, "shared": 0}
                    found.append(current)
                elif current is not None:
                    name = head.rstrip(":")
                    if name == "Rss":
                        current["Rss"] = int(line.split()[1])
                    elif name in ("Private_Clean", "Private_Dirty"):
                        current["private"] += int(line.split()[1])
                    elif name in ("Shared_Clean", "Shared_Dirty"):
                        current["shared"] += int(line.split()[1])
    except OSError:
        pass
    return [m for m in found if m["Rss"]]


def mapping_frames(pid):
    """(name, physical page frames) of each mapping of pid with pages in
    memory (needs root: without CAP_SYS_ADMIN the kernel reports every frame
    as 0, and those are left out)."""
    found = []
    try:
        fd = os.open(f"/proc/{pid}/pagemap", os.O_RDONLY)
    except OSError:
        return found
    try:
        page = PAGE_KIB * 1024
        for mapping in _mappings(pid):
            first, count = mapping["start"] // page, (mapping["end"] - mapping["start"]) // page
            try:
                data = os.pread(fd, count * 8, first * 8)
            except OSError:
                continue
            entries = array.array("Q")
            entries.frombytes(data[: len(data) // 8 * 8])
            found.append((mapping["name"], [e & _FRAME for e in entries if e & _PRESENT and e & _FRAME]))
    finally:
        os.close(fd)
    return found


def _frames(pid):
    """The physical page frames that pid maps (needs root)."""
    frames = set()
    for _, mapped in mapping_frames(pid):
        frames.update(mapped)
    return frames


def distinct_memory(pids):
    """Memory that the processes map, each physical page counted once
    however many of them map it: (KiB, method).

    As root, from the page frame numbers of /proc/PID/pagemap ("pagemap").
    Otherwise an estimate from /proc/PID/smaps ("smaps"): every process's
    private pages, plus the shared pages of each file (or shared anonymous
    range) once, at the most that any one process has of it."""
    if os.geteuid() == 0:
        frames = set()
        for pid in pids:
            frames |= _frames(pid)
        return len(frames) * PAGE_KIB, "pagemap"
    private, shared = 0, {}
    for pid in pids:
        per_key = {}
        for mapping in _mappings(pid):
            private += mapping["private"]
            key = mapping["key"] or ("anon", mapping["start"], mapping["end"])
            per_key[key] = per_key.get(key, 0) + mapping["shared"]
        for key, kib in per_key.items():
            shared[key] = max(shared.get(key, 0), kib)
    return private + sum(shared.values()), "smaps"


def tree_activity(pid):
    """{thread id: (CPU seconds, context switches)} so far, for every thread
    of pid and its descendants."""
    threads = {}
    for member in process_tree(pid):
        try:
            ids = os.listdir(f"/proc/{member}/task")
        except OSError:
            continue
        for thread in ids:
            try:
                with open(f"/proc/{member}/task/{thread}/schedstat") as schedstat:
                    cpu = int(schedstat.read().split()[0]) / 1e9
                switches = 0
                with open(f"/proc/{member}/task/{thread}/status") as status:
                    for line in status:
                        if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                            switches += int(line.split()[1])
            except (OSError, IndexError, ValueError):
                continue
            threads[int(thread)] = (cpu, switches)
    return threads


def _activity_between(before, after):
    """CPU seconds and switches from one tree_activity() to a later one;
    a thread that ended in between loses its share, a new one counts whole."""
    cpu = switches = 0
    for thread, (later_cpu, later_switches) in after.items():
        earlier_cpu, earlier_switches = before.get(thread, (0.0, 0))
        cpu += later_cpu - earlier_cpu
        switches += later_switches - earlier_switches
    return cpu, switches


def idle_cost(pid, seconds, slice_seconds=5.0):
    """CPU % (of one core) and context switches per second of the tree,
    over the whole time and over each slice of it."""
    slices = []
    first = last = tree_activity(pid)
    began = last_time = time.perf_counter()
    total_cpu = total_switches = 0
    count = max(1, round(seconds / slice_seconds))
    for index in range(1, count + 1):
        time.sleep(max(0.0, began + index * seconds / count - time.perf_counter()))
        current, now = tree_activity(pid), time.perf_counter()
        cpu, switches = _activity_between(last, current)
        slices.append({"cpu_percent": 100 * cpu / (now - last_time), "switches_per_s": switches / (now - last_time)})
        total_cpu, total_switches = total_cpu + cpu, total_switches + switches
        last, last_time = current, now
    total = last_time - began
    return {"seconds": total, "cpu_percent": 100 * total_cpu / total, "switches_per_s": total_switches / total,
            "threads": len(first), "slices": slices}


def stop(process, grace=5.0):
    """Ends the process, its group and every descendant left behind."""
    if process.poll() is None:
        members = process_tree(process.pid)
    else:
        members = []
    for sig, wait in ((signal.SIGTERM, grace), (signal.SIGKILL, 5.0)):
        try:
            os.killpg(process.pid, sig)
        except ProcessLookupError:
            pass
        for member in members:
            try:
                os.kill(member, sig)
            except ProcessLookupError:
                pass
        deadline = time.monotonic() + wait
        while time.monotonic() < deadline:
            process.poll()
            if not [m for m in members if _alive(m)] and process.returncode is not None:
                return
            time.sleep(0.05)


def _alive(pid):
    fields = proc_stat(pid)
    return bool(fields) and fields[STAT_STATE] != "Z"


# ----------------------------------------------------------------- X display


def ensure_display(argv):
    """Re-runs this script under xvfb-run when there is no display."""
    if os.environ.get("DISPLAY"):
        return
    if not shutil.which("xvfb-run"):
        sys.exit("xvfb-run is missing: make deps installs it")
    os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", sys.executable, *argv])


def xdotool(*args, check=True):
    result = subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True)
    if check and result.returncode != 0:
        raise RuntimeError(f"xdotool {' '.join(map(str, args))}: {result.stderr.strip()}")
    return result.stdout.strip()


def find_windows(name=None, pid=None, timeout=30.0):
    """Visible window ids matching a title (regular expression) or a process."""
    query = ["--name", name] if name else ["--pid", pid]
    deadline = time.monotonic() + timeout
    while True:
        found = xdotool("search", "--onlyvisible", *query, check=False).split()
        if found or time.monotonic() > deadline:
            return [int(w) for w in found]
        time.sleep(0.1)


def main_window(pid, timeout=30.0):
    """The largest visible window of the process: the main window."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        best, best_area = None, 0
        for window in find_windows(pid=pid, timeout=1.0):
            width, height = window_size(window)
            if width * height > best_area and width > 400:
                best, best_area = window, width * height
        if best:
            return best
        time.sleep(0.1)
    raise RuntimeError(f"no main window for process {pid}")


def window_size(window):
    out = xdotool("getwindowgeometry", "--shell", window, check=False)
    values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
    return int(values.get("WIDTH", 0)), int(values.get("HEIGHT", 0))


def window_geometry(window):
    out = xdotool("getwindowgeometry", "--shell", window, check=False)
    values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
    return tuple(int(values.get(k, 0)) for k in ("X", "Y", "WIDTH", "HEIGHT"))


def focus(window):
    # No window manager under Xvfb: set the input focus directly.
    xdotool("windowfocus", "--sync", window)


def focused_window():
    return int(xdotool("getwindowfocus", "-f", check=False) or 0)


# -------------------------------------------------------------------- figures


def spread(values):
    """(median, min, max), or Nones when there is nothing."""
    if not values:
        return None, None, None
    return statistics.median(values), min(values), max(values)


# --------------------------------------------------------------- close boxes


class _ClientMessage(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("window", ctypes.c_ulong),
        ("message_type", ctypes.c_ulong),
        ("format", ctypes.c_int),
        ("data", ctypes.c_long * 5),
    ]


class _Event(ctypes.Union):
    _fields_ = [("client", _ClientMessage), ("pad", ctypes.c_long * 24)]


def libx11():
    """libX11 through ctypes, with XOpenDisplay declared (a display pointer
    would otherwise be cut to an int)."""
    xlib = ctypes.CDLL("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    return xlib


def press_close_box(window):
    """Asks the window to close as a window manager's close box does
    (WM_DELETE_WINDOW). xdotool's windowclose destroys the window instead,
    behind the toolkit's back."""
    xlib = libx11()
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]

    display = xlib.XOpenDisplay(None)
    if not display:
        raise RuntimeError("cannot open the X display")
    try:
        event = _Event()
        event.client.type = 33  # ClientMessage
        event.client.window = window
        event.client.message_type = xlib.XInternAtom(display, b"WM_PROTOCOLS", False)
        event.client.format = 32
        event.client.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", False)
        event.client.data[1] = 0  # CurrentTime
        if not xlib.XSendEvent(display, window, False, 0, ctypes.byref(event)):
            raise RuntimeError("XSendEvent failed")
        xlib.XFlush(display)
    finally:
        xlib.XCloseDisplay(display)


# ------------------------------------------------------------- the X probe


def bench_tool(build_dir, name):
    """A program of bench/tools, built by make bench into BUILD/bench-tools."""
    path = Path(build_dir) / "bench-tools" / name
    if not path.exists():
        raise RuntimeError(f"{path} is missing: make bench builds it")
    return path


class KeySender:
    """One tarnwick-xprobe that stays open and presses keys through XTEST."""

    def __init__(self, build_dir):
        self._process = subprocess.Popen([str(bench_tool(build_dir, "tarnwick-xprobe")), "keys"],
                                         stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)

    def press(self, chord):
        """Presses the keys (X key names joined by "+") and releases them;
        returns perf_counter() of the moment the presses had been flushed."""
        self._process.stdin.write(chord + "\n")
        self._process.stdin.flush()
        answer = self._process.stdout.readline().split()
        if len(answer) != 2 or answer[0] != "sent":
            raise RuntimeError(f"tarnwick-xprobe keys: {' '.join(answer) or 'no answer'}")
        return float(answer[1])

    def close(self):
        self._process.stdin.close()
        try:
            self._process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self._process.kill()
            self._process.wait()


class WindowWatcher:
    """One tarnwick-xprobe that reports every top-level window's mapping,
    first expose and first drawings, for the whole run."""

    def __init__(self, build_dir):
        self._process = subprocess.Popen([str(bench_tool(build_dir, "tarnwick-xprobe")), "watch"],
                                         stdout=subprocess.PIPE, text=True, bufsize=1)
        self._events = []
        self._changed = threading.Condition()
        if not self._process.stdout.readline().startswith("ready"):
            raise RuntimeError("tarnwick-xprobe watch did not start")
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self._process.stdout:
            parts = line.split()
            if not parts:
                continue
            with self._changed:
                self._events.append((parts[0], int(parts[1]), [float(p) for p in parts[2:]]))
                self._changed.notify_all()

    def window_shown(self, pid, after, min_width=400, timeout=30.0):
        """For the first window of process pid at least min_width wide that
        is mapped after the perf_counter() instant `after`: the instants of
        its mapping, first expose and first drawing, or None for what did
        not happen within the timeout."""
        deadline = time.monotonic() + timeout
        with self._changed:
            while True:
                shown, window = {"map": None, "expose": None, "damage": None}, None
                for kind, wid, values in self._events:
                    if kind == "map" and window is None and int(values[0]) == pid and values[1] >= min_width \
                            and values[-1] >= after:
                        window, shown["map"] = wid, values[-1]
                    elif window == wid and kind in ("expose", "damage") and shown[kind] is None:
                        shown[kind] = values[-1]
                left = deadline - time.monotonic()
                if (window is not None and shown["damage"] is not None) or left <= 0:
                    break
                self._changed.wait(left)
        return shown

    def close(self):
        self._process.terminate()
        self._process.wait()


# -------------------------------------------------------------- other users


@dataclass
class User:
    """An unprivileged account to run the program as, the way users do."""

    name: str
    uid: int
    gid: int

    @classmethod
    def named(cls, name):
        entry = pwd.getpwnam(name)
        return cls(name, entry.pw_uid, entry.pw_gid)

    def give(self, *paths):
        """Makes the folders (and everything in them) this user's."""
        for path in paths:
            for root, folders, files in os.walk(path):
                os.chown(root, self.uid, self.gid)
                for name in folders + files:
                    os.chown(os.path.join(root, name), self.uid, self.gid, follow_symlinks=False)

    def x_authority(self, home):
        """A copy of the display's authority file this user may read, or None
        when the display needs none."""
        source = os.environ.get("XAUTHORITY")
        if not source or not Path(source).exists():
            return None
        copy = Path(home) / ".Xauthority"
        shutil.copyfile(source, copy)
        os.chown(copy, self.uid, self.gid)
        copy.chmod(0o600)
        return str(copy)


# ---------------------------------------------------------- shared options


def argument_parser(description, default_env_help="extra environment for the program: NAME=VALUE ...",
                    one_run=True):
    """The options that bench.py, soak.py and checks.py share; experiments.py,
    which runs bench.py many times (one_run=False), takes only --build-dir."""
    here = Path(__file__).resolve().parent
    parser = argparse.ArgumentParser(description=description, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build-dir", default=str(here.parent / "build"))
    if not one_run:
        return parser
    parser.add_argument("--env", default="", help=default_env_help)
    parser.add_argument("--keep", action="store_true", help="keep the work folder (logs, profiles)")
    return parser


def figure(values, scale=1.0):
    """Median, min, max, 90th percentile and count of the values, scaled."""
    values = sorted(v * scale for v in values if v is not None)
    if not values:
        return {"median": None, "min": None, "max": None, "p90": None, "samples": 0}
    # Nearest rank: the smallest value that at least 90 % of them do not exceed.
    p90 = values[max(0, -(-9 * len(values) // 10) - 1)]
    return {"median": statistics.median(values), "min": values[0], "max": values[-1], "p90": p90,
            "samples": len(values)}


def cell(fig, digits=0):
    """A figure as "median (min–max)", or "–"."""
    if not fig or fig.get("median") is None:
        return "–"
    if fig["samples"] == 1:
        return f"{fig['median']:.{digits}f}"
    return f"{fig['median']:.{digits}f} ({fig['min']:.{digits}f}–{fig['max']:.{digits}f})"

#!/usr/bin/env python3
"""Checks of the bench's figures by independent means, run by hand (as root,
after make bench has built everything):

  snipe    key flushed -> POST: the server's stamp against a packet capture on
           the loopback (AF_PACKET, the kernel's receive time of the packet);
  window   start -> window drawn: DAMAGE against polling the screen's pixels
           where the window opens;
  pages    distinct pages: one process against its VmRSS, two trees against
           their union, and the smaps estimate beside the pagemap count;
  idle     idle cost: schedstat nanoseconds against utime + stime ticks, and
           context switches against the scheduler's count of runs;
  sandbox  the sandboxed run as nobody: user, namespaces and seccomp mode of
           every process of the tree.

Run:  python3 bench/checks.py [--build-dir build] snipe|window|pages|idle|sandbox
"""

import ctypes
import os
import shutil
import socket
import statistics
import struct
import sys
import tempfile
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import bench  # noqa: E402
import benchlib as b  # noqa: E402


class Session:
    """The bench's server and X probe, and programs started as the bench does."""

    def __init__(self, build_dir):
        self.work = Path(tempfile.mkdtemp(prefix="tarnwick-checks-"))
        self.work.chmod(0o711)
        self.bench = bench.Bench(bench.parse_arguments(["--build-dir", build_dir]), self.work)
        self.server = self.bench.server
        self.processes = []

    def start(self, kind="program", user=None):
        if kind == "program":
            folder = self.bench.folder(user)
            folder.set_addresses(self.server.root + "?source=program", self.server.url("/auction-home"))
            if user:
                user.give(folder.path)
            argv = [str(folder.program)]
        else:
            argv = [str(b.bench_tool(self.bench.build_dir, "tarnwick-floor")), self.server.root + "?source=program",
                    self.server.url("/auction-home"), self.server.url(b.SIGN_IN_PATH),
                    bench.expected_sign_in_body().decode()]
        env = b.program_environment(self.server.root, self.bench.home(), None, user)
        process, spawned = b.spawn(argv, env, self.work / f"{kind}.log", user=user)
        self.processes.append(process)
        return process, spawned

    def loaded(self, first=0):
        for path in (b.SIGN_IN_PATH, "/auction-home"):
            if self.server.recorder.wait_for(lambda r: r.path == path, first, 30) is None:
                raise RuntimeError(f"no request for {path}")

    def close(self):
        for process in self.processes:
            b.stop(process)
        self.bench.close()
        shutil.rmtree(self.work, ignore_errors=True)


def check_snipe(session, snipes=40):
    captured = []

    def capture():
        raw = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.ntohs(3))  # ETH_P_ALL
        raw.bind(("lo", 0))
        raw.setsockopt(socket.SOL_SOCKET, 35, 1)  # SO_TIMESTAMPNS
        while True:
            data, ancillary, _, _ = raw.recvmsg(65536, 1024)
            if b"POST " + b.SNIPE_PATH.encode() in data:
                for _, _, stamp in ancillary:
                    seconds, nanoseconds = struct.unpack("qq", stamp[:16])
                    captured.append(seconds + nanoseconds / 1e9)

    threading.Thread(target=capture, daemon=True).start()
    realtime_offset = time.clock_gettime(time.CLOCK_REALTIME) - time.perf_counter()
    process, _ = session.start()
    session.loaded()
    b.focus(b.main_window(process.pid))
    rows = []
    for _ in range(snipes):
        first, seen = session.server.recorder.count(), len(captured)
        sent = session.bench.keys.press(bench.SNIPE_CHORD)
        post = session.server.recorder.wait_for(lambda r: r.path == b.SNIPE_PATH, first, 10)
        time.sleep(0.15)
        if post and len(captured) > seen:
            rows.append(((captured[seen] - realtime_offset - sent) * 1000, (post.arrived - sent) * 1000))
    rows = rows[2:]
    print(f"{len(rows)} snipes with a captured packet")
    print(f"key flushed -> POST packet on lo: median {statistics.median(r[0] for r in rows):.2f} ms")
    print(f"key flushed -> server's read:     median {statistics.median(r[1] for r in rows):.2f} ms")
    print(f"server's read - packet: median {statistics.median(r[1] - r[0] for r in rows):.3f} ms, "
          f"max {max(r[1] - r[0] for r in rows):.3f} ms")


def check_window(session, rounds=3):
    xlib = b.libx11()
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XGetImage.restype = ctypes.c_void_p
    xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                               ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    xlib.XDestroyImage = None
    display = xlib.XOpenDisplay(None)
    root = xlib.XDefaultRootWindow(display)

    def row(y, width=600):
        image = xlib.XGetImage(display, root, 300, y, width, 1, 0xFFFFFFFF, 2)  # ZPixmap
        data = ctypes.c_void_p.from_address(image + 16).value  # XImage.data
        pixels = ctypes.string_at(data, width * 4)
        ctypes.CDLL(None).free(ctypes.c_void_p(data))
        ctypes.CDLL(None).free(ctypes.c_void_p(image))
        return pixels

    for kind in ("program", "floor") * rounds:
        lines = (400, 500, 600)
        before = [row(y) for y in lines]
        process, spawned = session.start(kind)
        changed = None
        while time.perf_counter() - spawned < 20 and changed is None:
            if any(row(y) != old for y, old in zip(lines, before)):
                changed = time.perf_counter()
        shown = session.bench.watcher.window_shown(process.pid, spawned)
        print(f"{kind:8} pixels first changed {(changed - spawned) * 1000:6.1f} ms; X map "
              f"{(shown['map'] - spawned) * 1000:6.1f}, DAMAGE {(shown['damage'] - spawned) * 1000:6.1f}")
        b.stop(process)
        time.sleep(0.5)


def check_pages(session):
    program, _ = session.start("program")
    floor, _ = session.start("floor")
    session.loaded()
    time.sleep(5)
    program_tree, floor_tree = b.process_tree(program.pid), b.process_tree(floor.pid)
    for pid in program_tree:
        print(f"process {pid} {b.process_kind(pid)[:34]:34} distinct {b.distinct_memory([pid])[0] / 1024:7.1f} MiB, "
              f"VmRSS {b.rss_kib(pid) / 1024:7.1f} MiB")
    alone = [b.distinct_memory(tree)[0] for tree in (program_tree, floor_tree)]
    both = b.distinct_memory(program_tree + floor_tree)[0]
    frames = [set().union(*(b._frames(pid) for pid in tree)) for tree in (program_tree, floor_tree)]
    print(f"program tree {alone[0] / 1024:.1f} MiB + floor tree {alone[1] / 1024:.1f} MiB - pages in both "
          f"{len(frames[0] & frames[1]) * b.PAGE_KIB / 1024:.1f} MiB = union {both / 1024:.1f} MiB")
    print(f"program tree: largest VmRSS {max(map(b.rss_kib, program_tree)) / 1024:.1f} MiB, sum of VmRSS "
          f"{sum(map(b.rss_kib, program_tree)) / 1024:.1f} MiB")
    real_euid = os.geteuid
    os.geteuid = lambda: 65534  # the estimate taken where pagemap gives no frames
    try:
        print(f"program tree, smaps estimate: {b.distinct_memory(program_tree)[0] / 1024:.1f} MiB")
    finally:
        os.geteuid = real_euid


def check_idle(session, seconds=30):
    process, _ = session.start()
    session.loaded()
    time.sleep(3)

    def ticks():
        return sum(int(f[b.STAT_UTIME]) + int(f[b.STAT_STIME])
                   for f in map(b.proc_stat, b.process_tree(process.pid)) if f)

    def runs():
        counts = {}
        for pid in b.process_tree(process.pid):
            for thread in os.listdir(f"/proc/{pid}/task"):
                try:
                    counts[thread] = int(Path(f"/proc/{pid}/task/{thread}/schedstat").read_text().split()[2])
                except OSError:
                    pass
        return counts

    ticks_before, runs_before, began = ticks(), runs(), time.perf_counter()
    cost = b.idle_cost(process.pid, seconds)
    ticks_after, runs_after, ended = ticks(), runs(), time.perf_counter()
    hz = os.sysconf("SC_CLK_TCK")
    print(f"bench:  CPU {cost['cpu_percent']:.3f} %, context switches {cost['switches_per_s']:.2f}/s")
    print(f"ticks:  CPU {100 * (ticks_after - ticks_before) / hz / (ended - began):.3f} % "
          f"({ticks_after - ticks_before} ticks of 1/{hz} s); times run "
          f"{sum(v - runs_before.get(k, 0) for k, v in runs_after.items()) / (ended - began):.2f}/s")


def check_sandbox(session):
    process, _ = session.start("program", b.User.named("nobody"))
    session.loaded()
    time.sleep(2)
    for pid in b.process_tree(process.pid):
        status = dict(line.split(":", 1) for line in Path(f"/proc/{pid}/status").read_text().splitlines())
        namespaces = " ".join(os.readlink(f"/proc/{pid}/ns/{name}") for name in ("user", "pid", "net"))
        print(f"{pid} {b.process_kind(pid)[:36]:36} uid {status['Uid'].split()[0]} seccomp "
              f"{status['Seccomp'].strip()} {namespaces}")


def main(argv):
    parser = b.argument_parser(__doc__)
    parser.add_argument("check", choices=("snipe", "window", "pages", "idle", "sandbox"))
    args = parser.parse_args(argv)
    if os.geteuid() != 0:
        sys.exit("checks: run as root (packet capture, page frames, another user)")
    b.ensure_display([__file__, *argv])
    session = Session(str(Path(args.build_dir).resolve()))
    try:
        globals()[f"check_{args.check}"](session)
    finally:
        session.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

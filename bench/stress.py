#!/usr/bin/env python3
"""Start-up stress run of Tarnwick: hundreds of starts, several at once, beside
busy loops on the same cores; counts the starts that crash or never sign in.

Each start is the real program with a fresh home folder (so no start hands
over to another), signing in to a recording server of its own slot; once the
sign-in POST has arrived the program is asked to end (SIGTERM, as a logout
does) and must end with status 0. A start fails when the program ends by a
signal or before signing in, when no sign-in arrives in time, or when it does
not end cleanly. The log of every failed start is kept, with the requests
the server got and every thread's stack when a start hangs. The run has a
session bus of its own (dbus-run-session) unless one is there.

With --slow-getenv the program runs with bench/slowgetenv.c preloaded: a
getenv on any thread but the main one waits 2 ms between taking the
environment's array and scanning it, so that a thread changing the
environment while another reads it crashes nearly every start.

Run:  make stress  [STRESS_ARGS='--starts 600 --at-once 3 --cores 0,1']
 or:  python3 bench/stress.py --build-dir build [--starts 300] [--at-once 3] [--cores 6,7] [--busy 2]
Exits non-zero when any start failed. Not part of `make test`.
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import benchlib as b  # noqa: E402


def signal_name(number):
    try:
        return signal.Signals(number).name
    except ValueError:
        return f"signal {number}"


class Slot:
    """One start at a time: a server, a program folder, a log folder."""

    def __init__(self, build_dir, work, index):
        self.server = b.RecordingServer()
        self.folder = b.ProgramFolder.make(build_dir, work)
        self.folder.set_addresses(self.server.url("/service-home"), self.server.url("/auction-home"))
        self.folder.store_credentials()
        self.work = work
        self.index = index

    def start(self, number, cores, extra_env, timeout):
        """One start: None when it signed in and ended cleanly, else what went wrong."""
        home = Path(tempfile.mkdtemp(prefix=f"home-{number}-", dir=self.work))
        log_path = self.work / f"start-{number}.log"
        env = b.program_environment(self.server.root, home, extra_env)
        argv = [str(self.folder.program)]
        if cores:
            argv = ["taskset", "-c", cores, *argv]
        first = self.server.recorder.count()
        process, spawned = b.spawn(argv, env, log_path)
        failure = None
        signed_in = None
        deadline = time.monotonic() + timeout
        while signed_in is None and failure is None:
            signed_in = self.server.recorder.wait_for(lambda r: r.path == b.SIGN_IN_PATH, start=first, timeout=0.2)
            if signed_in is None and process.poll() is not None:
                code = process.returncode
                failure = (f"crashed: {signal_name(-code)} before signing in" if code < 0
                           else f"ended with status {code} before signing in")
            elif signed_in is None and time.monotonic() > deadline:
                failure = f"no sign-in within {timeout:.0f} s"
                self.describe_hang(process.pid, first, log_path)
        if failure is None:
            process.send_signal(signal.SIGTERM)
            try:
                code = process.wait(30)
                if code < 0:
                    failure = f"crashed: {signal_name(-code)} after signing in"
                elif code != 0:
                    failure = f"ended with status {code} when asked to end"
            except subprocess.TimeoutExpired:
                failure = "still running 30 s after SIGTERM"
        b.stop(process)
        shutil.rmtree(home, ignore_errors=True)
        if failure is None:
            log_path.unlink(missing_ok=True)
        return failure, (signed_in.arrived - spawned) if signed_in else None

    def describe_hang(self, pid, first, log_path):
        """What the server got from the start, and every thread's stack, into its log."""
        with open(log_path, "a") as log:
            log.write("\n--- requests the server got from this start:\n")
            for request in self.server.recorder.all()[first:]:
                log.write(f"{request.method} {request.target}\n")
            log.write("--- stacks (gdb):\n")
            log.flush()
            if shutil.which("gdb"):
                subprocess.run(["gdb", "-q", "-batch", "-p", str(pid), "-ex", "thread apply all bt 30"],
                               stdout=log, stderr=subprocess.STDOUT, timeout=120, check=False)

    def close(self):
        self.server.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--starts", type=int, default=300, help="starts in all (default 300)")
    parser.add_argument("--at-once", type=int, default=3, help="starts running at the same time (default 3)")
    parser.add_argument("--cores", default="", help="the cores for the program and the busy loops, as taskset -c "
                        "takes them (default: all)")
    parser.add_argument("--busy", type=int, default=-1,
                        help="busy loops beside the starts, on the same cores (default: one per core)")
    parser.add_argument("--timeout", type=float, default=90.0, help="seconds a start may take to sign in")
    parser.add_argument("--env", default="", help="extra NAME=VALUE items for the program")
    parser.add_argument("--slow-getenv", action="store_true",
                        help="preload bench/slowgetenv.c: getenv off the main thread waits 2 ms mid-way")
    parser.add_argument("--work", help="folder for the run (default: a temporary one, removed unless a start failed)")
    args = parser.parse_args()
    b.ensure_display([sys.argv[0], *sys.argv[1:]])
    # As in a desktop session: a session bus already there. Without one,
    # every start has libdbus autolaunch a bus through the X display, and
    # several at once could leave a start waiting for ever on Qt's first
    # blocking D-Bus call (seen once in 800 starts).
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS") and shutil.which("dbus-run-session"):
        os.execvp("dbus-run-session", ["dbus-run-session", "--", sys.executable, *sys.argv])

    build_dir = Path(args.build_dir).resolve()
    extra_env = b.parse_env_assignments(args.env)
    work = Path(args.work) if args.work else Path(tempfile.mkdtemp(prefix="tarnwick-stress-"))
    work.mkdir(parents=True, exist_ok=True)
    if args.slow_getenv:
        library = work / "slowgetenv.so"
        source = Path(__file__).resolve().parent / "slowgetenv.c"
        subprocess.run(["cc", "-O2", "-shared", "-fPIC", "-o", str(library), str(source)], check=True)
        extra_env["LD_PRELOAD"] = str(library)
    core_count = len(os.sched_getaffinity(0))
    if args.cores:
        core_count = sum(len(range(int(p.split("-")[0]), int(p.split("-")[-1]) + 1)) for p in args.cores.split(","))
    busy_count = core_count if args.busy < 0 else args.busy
    taskset = ["taskset", "-c", args.cores] if args.cores else []
    busy = [subprocess.Popen([*taskset, "sh", "-c", "while :; do :; done"], start_new_session=True)
            for _ in range(busy_count)]

    slots = [Slot(build_dir, work, index) for index in range(args.at_once)]
    lock = threading.Lock()
    numbers = iter(range(1, args.starts + 1))
    failures = []
    times = []
    completed = [0]

    def run(slot):
        while True:
            with lock:
                number = next(numbers, None)
            if number is None:
                return
            failure, seconds = slot.start(number, args.cores, extra_env, args.timeout)
            with lock:
                if seconds is not None:
                    times.append(seconds)
                if failure:
                    failures.append((number, failure))
                    b.log(f"stress: start {number}: {failure} (log: {work / f'start-{number}.log'})")
                completed[0] += 1
                if completed[0] % 50 == 0:
                    b.log(f"stress: {completed[0]} of {args.starts} starts, {len(failures)} failed")

    began = time.monotonic()
    load_before = os.getloadavg()[0]
    try:
        threads = [threading.Thread(target=run, args=(slot,)) for slot in slots]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
    finally:
        for loop in busy:
            os.killpg(loop.pid, signal.SIGKILL)
            loop.wait()
        for slot in slots:
            slot.close()
    minutes = (time.monotonic() - began) / 60
    crashes = [f for f in failures if f[1].startswith("crashed")]
    times.sort()
    median = times[len(times) // 2] * 1000 if times else float("nan")
    print(f"{args.starts} starts, {args.at_once} at once, on cores {args.cores or 'all'} beside {busy_count} busy "
          f"loop(s), in {minutes:.1f} minutes (load average {load_before:.1f} at the start, "
          f"{os.getloadavg()[0]:.1f} at the end)")
    print(f"signed in: {len(times)}; crashed: {len(crashes)}; other failures: {len(failures) - len(crashes)}; "
          f"start -> sign-in median {median:.0f} ms, slowest {times[-1] * 1000 if times else float('nan'):.0f} ms")
    for number, failure in failures:
        print(f"  start {number}: {failure}")
    if failures:
        print(f"logs of the failed starts: {work}")
        return 1
    if not args.work:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())

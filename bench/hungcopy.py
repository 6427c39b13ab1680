#!/usr/bin/env python3
"""How long a later start keeps its user waiting when the running copy hangs.

Each round: the real program starts with a fresh home folder and signs in to
a recording server; it is then stopped (SIGSTOP), as a copy hung in a
renderer's dialog or a debugger would be; a second start, with an address,
finds it by its socket, gets no answer and must say so in a message box of
its own. The figure is the time from spawning the second start to the box
mapped and first drawn (X MapNotify and DAMAGE, through tarnwick-xprobe),
beside the wait for an answer that the program allows by design (2 s).

Run:  python3 bench/hungcopy.py --build-dir build [--rounds 5]
Needs the bench's tools (make bench builds them). Not part of `make test`.
"""

import shutil
import signal
import statistics
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import benchlib as b  # noqa: E402

ANSWER_WAIT_S = 2.0  # the program's own limit for the running copy's answer


def one_round(work, server, watcher, folder):
    home = Path(tempfile.mkdtemp(prefix="home-", dir=work))
    env = b.program_environment(server.root, home)
    first_count = server.recorder.count()
    first, _ = b.spawn([str(folder.program)], env, work / "first.log")
    second = None
    try:
        if server.recorder.wait_for(lambda r: r.path == b.SIGN_IN_PATH, start=first_count, timeout=60) is None:
            raise RuntimeError("the first copy never signed in (see first.log)")
        first.send_signal(signal.SIGSTOP)
        second, spawned = b.spawn([str(folder.program), server.url("/late")], env, work / "second.log")
        # The message box is narrower than a main window.
        shown = watcher.window_shown(second.pid, spawned, min_width=100, timeout=60)
        if shown["damage"] is None:
            raise RuntimeError("the later start showed no window (see second.log)")
        return (shown["map"] - spawned) * 1000, (shown["damage"] - spawned) * 1000
    finally:
        if second is not None:
            b.stop(second)
        first.send_signal(signal.SIGCONT)
        b.stop(first)


def main(argv):
    parser = b.argument_parser(__doc__, one_run=False)
    parser.add_argument("--rounds", type=int, default=5, help="counted rounds, after one warm-up (default 5)")
    args = parser.parse_args(argv)
    b.ensure_display([__file__, *argv])
    build_dir = Path(args.build_dir).resolve()
    work = Path(tempfile.mkdtemp(prefix="tarnwick-hungcopy-"))
    server = b.RecordingServer()
    watcher = b.WindowWatcher(build_dir)
    try:
        folder = b.ProgramFolder.make(build_dir, work)
        folder.set_addresses(server.url("/service-home"), server.url("/auction-home"))
        folder.store_credentials()
        mapped, drawn = [], []
        for index in range(args.rounds + 1):
            m, d = one_round(work, server, watcher, folder)
            b.log(f"hungcopy: {'warm-up' if index == 0 else f'round {index}'}: box mapped {m:.0f} ms, drawn {d:.0f} ms")
            if index:
                mapped.append(m)
                drawn.append(d)
    finally:
        watcher.close()
        server.close()
        shutil.rmtree(work, ignore_errors=True)
    print(f"later start -> message box about the hung copy, median (min-max) of {len(drawn)}: "
          f"mapped {statistics.median(mapped):.0f} ({min(mapped):.0f}-{max(mapped):.0f}) ms, "
          f"drawn {statistics.median(drawn):.0f} ({min(drawn):.0f}-{max(drawn):.0f}) ms; "
          f"of it the wait for an answer, by design: {ANSWER_WAIT_S * 1000:.0f} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

#!/usr/bin/env python3
"""Which mappings hold the program's distinct pages over the floor's.

Starts the program and the floor by turns, as `make bench` does (a fresh home
folder each, the same server and start pages), and 5 s after each spawn reads
the physical page frames of its whole process tree from /proc/PID/pagemap.
Each frame is counted once, under the first mapping found holding it: the
main process's mappings first, then the children's (named "child:").
Prints, per mapping, the KiB of the program and of the floor (means over the
rounds) and the difference, largest first. Needs root (pagemap's frame
numbers).

Run:  python3 bench/pagediff.py --build-dir build [--rounds 3] [--other-program PATH]
With --other-program, that binary takes the floor's place: two builds of the
program compared. Needs the bench's tools (make bench builds them). Not part
of `make test`.
"""

import collections
import os
import re
import shutil
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import bench as bb  # noqa: E402
import benchlib as b  # noqa: E402

def frames_by_mapping(pids):
    """{mapping name: frames}, each frame under the first mapping holding it."""
    owner = {}
    for index, pid in enumerate(pids):
        for name, frames in b.mapping_frames(pid):
            for frame in frames:
                owner.setdefault(frame, "child:" + name if index else name)
    return collections.Counter(owner.values())


def one_start(bench, kind, other_program):
    server = bench.server
    home = bench.home()
    if kind == "floor" and not other_program:
        argv = [str(b.bench_tool(bench.build_dir, "tarnwick-floor")), server.root + "?source=program",
                server.url("/auction-home"), server.url(b.SIGN_IN_PATH), bb.expected_sign_in_body().decode()]
    else:
        folder = bench.folder(None)
        folder.set_addresses(server.root + "?source=program", server.url("/auction-home"))
        shutil.copy2(other_program if kind == "floor" else bench.build_dir / "src" / "tarnwick", folder.program)
        argv = [str(folder.program)]
    env = b.program_environment(server.root, home, {"QT_LOGGING_RULES": bb.TRACE_RULES})
    process, spawned = b.spawn(argv, env, bench.work / f"{kind}.log")
    try:
        time.sleep(max(0.0, spawned + 5.0 - time.perf_counter()))
        return frames_by_mapping(b.process_tree(process.pid))
    finally:
        b.stop(process)


def main(argv):
    parser = b.argument_parser(__doc__, one_run=False)
    parser.add_argument("--rounds", type=int, default=3, help="starts of each (default 3)")
    parser.add_argument("--other-program", help="a program binary to set in the floor's place")
    parser.add_argument("--most", type=int, default=30, help="rows of each sign to print (default 30)")
    args = parser.parse_args(argv)
    if os.geteuid() != 0:
        b.log("pagediff: needs root, for the frame numbers in /proc/PID/pagemap")
        return 2
    b.ensure_display([__file__, *argv])
    work = Path(tempfile.mkdtemp(prefix="tarnwick-pagediff-"))
    bench = bb.Bench(bb.parse_arguments(["--build-dir", args.build_dir, "--no-peer"]), work)
    totals = {"program": collections.Counter(), "floor": collections.Counter()}
    try:
        for _ in range(args.rounds):
            for kind in totals:
                totals[kind].update(one_start(bench, kind, args.other_program))
    finally:
        bench.close()
        shutil.rmtree(work, ignore_errors=True)

    kib = b.PAGE_KIB / args.rounds
    other = "other program" if args.other_program else "floor"
    program_mib, other_mib = (sum(totals[k].values()) * kib / 1024 for k in ("program", "floor"))
    print(f"distinct pages, mean of {args.rounds}: program {program_mib:.2f} MiB, {other} {other_mib:.2f} MiB")
    # Every start has folders and shared-memory files of its own: named
    # alike, so that the rounds add up.
    merged = {kind: collections.Counter() for kind in totals}
    for kind, counter in totals.items():
        for name, frames in counter.items():
            name = re.sub(r"(home|folder|program)-[^/]+", r"\1-*", name.replace(str(work), "WORK"))
            merged[kind][re.sub(r"Chromium\.\w+", "Chromium.*", name)] += frames
    names = set(merged["program"]) | set(merged["floor"])
    rows = sorted(names, key=lambda n: merged["floor"][n] - merged["program"][n])
    print(f"{'difference':>12} {'program':>9} {other:>13}  mapping (KiB)")
    for name in rows[: args.most] + [n for n in rows[-args.most:] if n not in rows[: args.most]]:
        mine, theirs = merged["program"][name] * kib, merged["floor"][name] * kib
        if round(mine) != round(theirs):
            print(f"{mine - theirs:+12.0f} {mine:9.0f} {theirs:13.0f}  {name}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

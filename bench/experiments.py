#!/usr/bin/env python3
"""Runs bench.py once per environment experiment and compares them.

Each experiment is the program started with extra environment (Chromium
switches through QTWEBENGINE_CHROMIUM_FLAGS, Qt variables); the peer is
measured once, in the first experiment, for the ratios. Every experiment's
JSON goes to bench/results/exp-NAME.json.

Run:  python3 bench/experiments.py --build-dir build [--runs 5] [NAME ...]
      (no names: all of EXPERIMENTS below; --list shows them)
"""

import argparse
import json
import subprocess
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent

EXPERIMENTS = {
    "baseline": "",
    "renderer-limit-1": 'QTWEBENGINE_CHROMIUM_FLAGS="--renderer-process-limit=1"',
    "process-per-site": 'QTWEBENGINE_CHROMIUM_FLAGS="--process-per-site"',
    "no-site-isolation": 'QTWEBENGINE_CHROMIUM_FLAGS="--disable-site-isolation-trials"',
    "disable-gpu": 'QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu"',
    "in-process-gpu": 'QTWEBENGINE_CHROMIUM_FLAGS="--in-process-gpu"',
    "quick-software": "QT_QUICK_BACKEND=software",
    "software-and-no-gpu": 'QT_QUICK_BACKEND=software QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu"',
    "xcb-no-gl": 'QT_XCB_GL_INTEGRATION=none QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu"',
    "no-gl-software": "QT_XCB_GL_INTEGRATION=none QT_QUICK_BACKEND=software",
    "no-gl-software-limit-1": 'QT_XCB_GL_INTEGRATION=none QT_QUICK_BACKEND=software '
                              'QTWEBENGINE_CHROMIUM_FLAGS="--renderer-process-limit=1"',
    "js-lite": 'QTWEBENGINE_CHROMIUM_FLAGS="--js-flags=--lite-mode"',
    "small-disk-cache": 'QTWEBENGINE_CHROMIUM_FLAGS="--disk-cache-size=1048576"',
    "no-zygote": 'QTWEBENGINE_CHROMIUM_FLAGS="--no-zygote"',
    "single-process": 'QTWEBENGINE_CHROMIUM_FLAGS="--single-process"',
    "limit-1-software-no-gpu": 'QT_QUICK_BACKEND=software '
                               'QTWEBENGINE_CHROMIUM_FLAGS="--renderer-process-limit=1 --disable-gpu"',
}


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build-dir", default=str(HERE.parent / "build"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--snipes", type=int, default=10)
    parser.add_argument("--peer", action="store_true", help="measure the peer in every experiment")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("names", nargs="*")
    args = parser.parse_args(argv)
    if args.list:
        for name, env in EXPERIMENTS.items():
            print(f"{name:26} {env or '(nothing)'}")
        return 0

    names = args.names or list(EXPERIMENTS)
    rows, peer = [], None
    for index, name in enumerate(names):
        out = HERE / "results" / f"exp-{name}.json"
        command = [sys.executable, str(HERE / "bench.py"), "--build-dir", args.build_dir, "--runs", str(args.runs),
                   "--snipes", str(args.snipes), "--label", name, "--env", EXPERIMENTS[name], "--json", str(out)]
        if index > 0 and not args.peer:
            command.append("--no-peer")
        print(f"== {name}: {EXPERIMENTS[name] or '(no extra environment)'}", flush=True)
        if subprocess.run(command).returncode != 0:
            rows.append((name, None))
            continue
        summary = json.loads(out.read_text())["summary"]
        peer = summary.get("peer", peer)
        rows.append((name, summary))

    print()
    print(f"{'experiment':26} {'sign-in ms':>18} {'PSS MiB':>16} {'snipe ms':>16} {'procs':>5}"
          f" {'start/peer':>10} {'PSS/peer':>8}")
    for name, summary in rows:
        if summary is None:
            print(f"{name:26} failed")
            continue
        program = summary["program"]

        def cell(fig, digits=0):
            return f"{fig['median']:.{digits}f} ({fig['min']:.{digits}f}-{fig['max']:.{digits}f})"

        ratios = ""
        if peer:
            ratios = (f" {program['start_to_sign_in_ms']['median'] / peer['start_to_sign_in_ms']['median']:>10.2f}"
                      f" {program['pss_mib']['median'] / peer['pss_mib']['median']:>8.2f}")
        print(f"{name:26} {cell(program['start_to_sign_in_ms']):>18} {cell(program['pss_mib']):>16}"
              f" {cell(program['snipe_ms'], 1):>16} {program['processes']['median']:>5.0f}{ratios}")
    if peer:
        print(f"{'peer (chromium)':26} {peer['start_to_sign_in_ms']['median']:>18.0f} {peer['pss_mib']['median']:>16.0f}"
              f" {'-':>16} {peer['processes']['median']:>5.0f}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

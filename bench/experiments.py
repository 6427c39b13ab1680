#!/usr/bin/env python3
"""Runs bench.py once per engine experiment and compares them with today's
default, measured first ("baseline", with the floor and Chromium beside it)
and once more at the end ("baseline-again"), so that drift of the machine
shows.

Each experiment is the program started with extra environment (Chromium
switches through QTWEBENGINE_CHROMIUM_FLAGS, Qt variables). Only settings
that keep the sandbox and the separation of sites belong here; those that
weaken either are listed in WEAKENING for the record and run only when
named. Every experiment's JSON goes to bench/results/exp-NAME.json.

Run:  python3 bench/experiments.py --build-dir build [--runs 5] [NAME ...]
      (no names: all of EXPERIMENTS; --list shows them)
"""

import json
import subprocess
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import benchlib as b  # noqa: E402

EXPERIMENTS = {
    "baseline": "",
    "disable-gpu": 'QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu"',
    "disable-gpu-compositing": 'QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu-compositing"',
    "one-raster-thread": 'QTWEBENGINE_CHROMIUM_FLAGS="--num-raster-threads=1"',
    "js-lite": 'QTWEBENGINE_CHROMIUM_FLAGS="--js-flags=--lite-mode"',
    "low-end-device": 'QTWEBENGINE_CHROMIUM_FLAGS="--enable-low-end-device-mode"',
    "small-disk-cache": 'QTWEBENGINE_CHROMIUM_FLAGS="--disk-cache-size=1048576"',
    "no-back-forward-cache": 'QTWEBENGINE_CHROMIUM_FLAGS="--disable-features=BackForwardCache"',
    "no-dns-prefetch": 'QTWEBENGINE_CHROMIUM_FLAGS="--dns-prefetch-disable"',
    "disable-speech-api": 'QTWEBENGINE_CHROMIUM_FLAGS="--disable-speech-api"',
    "baseline-again": "",
}

# Cut memory or start time by giving up the sandbox or the separation of
# sites: measured on request, never adopted.
WEAKENING = {
    "renderer-limit-1": 'QTWEBENGINE_CHROMIUM_FLAGS="--renderer-process-limit=1"',
    "no-site-isolation": 'QTWEBENGINE_CHROMIUM_FLAGS="--disable-site-isolation-trials"',
    "no-zygote": 'QTWEBENGINE_CHROMIUM_FLAGS="--no-zygote"',
    "single-process": 'QTWEBENGINE_CHROMIUM_FLAGS="--single-process"',
}


def main(argv):
    parser = b.argument_parser(__doc__, one_run=False)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--snipes", type=int, default=10)
    parser.add_argument("--idle", type=float, default=10.0, help="seconds of idle measurement (default 10)")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("names", nargs="*")
    args = parser.parse_args(argv)
    known = {**EXPERIMENTS, **WEAKENING}
    if args.list:
        for name, env in known.items():
            print(f"{name:26} {env or '(nothing)'}{'   (weakens the sandbox or site separation)' if name in WEAKENING else ''}")
        return 0
    names = args.names or list(EXPERIMENTS)
    unknown = [n for n in names if n not in known]
    if unknown:
        sys.exit(f"experiments: unknown {', '.join(unknown)} (--list shows them)")

    rows, reference = [], None
    for index, name in enumerate(names):
        out = HERE / "results" / f"exp-{name}.json"
        command = [sys.executable, str(HERE / "bench.py"), "--build-dir", args.build_dir, "--runs", str(args.runs),
                   "--snipes", str(args.snipes), "--idle", str(args.idle), "--user-runs", "0", "--label", name,
                   "--env", known[name], "--json", str(out)]
        if index > 0:
            command += ["--no-peer", "--no-floor"]
        print(f"== {name}: {known[name] or '(no extra environment)'}", flush=True)
        if subprocess.run(command, stdout=subprocess.DEVNULL).returncode != 0:
            rows.append((name, None))
            continue
        summary = json.loads(out.read_text())["summary"]
        reference = reference or summary["figures"]
        rows.append((name, summary["figures"]["program"]))

    columns = (("sign-in ms", "start_ms", 0), ("window ms", "window_ms", 0), ("distinct MiB", "distinct_mib", 0),
               ("PSS MiB", "pss_mib", 0), ("idle CPU %", "idle_cpu_percent", 2), ("snipe ms", "snipe_ms", 1))
    print()
    print("| experiment | " + " | ".join(c[0] for c in columns) + " | procs |")
    print("|---" * (len(columns) + 2) + "|")
    for name, program in rows:
        if program is None:
            print(f"| {name} | failed |")
            continue
        print(f"| {name} | " + " | ".join(b.cell(program[key], digits) for _, key, digits in columns)
              + f" | {program['processes']['median']:.0f} |")
    for kind in ("floor", "chromium"):
        if reference and kind in reference:
            print(f"| ({kind}) | " + " | ".join(b.cell(reference[kind].get(key), digits)
                                                 for _, key, digits in columns)
                  + f" | {reference[kind]['processes']['median']:.0f} |")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

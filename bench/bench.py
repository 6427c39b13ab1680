#!/usr/bin/env python3
"""Start-up, snipe and memory benchmark of Tarnwick, with Chromium as the peer.

What is measured, each run with a fresh home folder, after warm-up runs that
are not counted:
  * start -> sign-in: from spawning the program to the sign-in POST reaching
    the local server (the program signs in with the stored pd1.txt);
  * Ctrl+S -> snipe: from just before xdotool is spawned to send Ctrl+S to
    the focused main window, to the snipe POST reaching the server;
  * memory: PSS (/proc/PID/smaps_rollup) of the whole process tree, a fixed
    time (5 s) after the spawn.
The peer is Debian's chromium, headless, on a page of the same server that
submits the same sign-in form by script: the same start and memory figures,
in a network namespace of its own with only loopback (unshare -n), the
server listening inside it too.

Run:  make bench  [BENCH_RUNS=5] [BENCH_ENV='NAME=VALUE ...'] [BENCH_ARGS=...]
 or:  python3 bench/bench.py --build-dir build [--runs 5] [--env 'QTWEBENGINE_CHROMIUM_FLAGS="--a --b"']
Prints a table and writes it, with every sample and the process trees, as
JSON (bench/results/latest.json unless --json says otherwise). Installs
chromium with apt when it is missing (--no-peer skips the peer).
"""

import argparse
import json
import os
import platform
import shutil
import subprocess
import sys
import tempfile
import time
from dataclasses import asdict
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import benchlib as b  # noqa: E402

TARGET_START_RATIO = 0.75
TARGET_PSS_RATIO = 0.75
TARGET_SNIPE_MS = 30.0

CHROMIUM_FLAGS = [
    "--headless",
    "--no-sandbox",
    "--disable-gpu",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--no-first-run",
    "--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1",
]


def parse_arguments(argv):
    here = Path(__file__).resolve().parent
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build-dir", default=str(here.parent / "build"))
    parser.add_argument("--runs", type=int, default=5, help="measured runs of each (default 5)")
    parser.add_argument("--warmup", type=int, default=1, help="uncounted runs of each first (default 1)")
    parser.add_argument("--snipes", type=int, default=20, help="measured snipes per program run (default 20)")
    parser.add_argument("--memory-after", type=float, default=5.0, help="seconds after the spawn (default 5)")
    parser.add_argument("--env", default="", help="extra environment for the program: NAME=VALUE ...")
    parser.add_argument("--label", default="", help="a name for this run in the JSON")
    parser.add_argument("--no-peer", action="store_true", help="measure the program only")
    parser.add_argument("--json", default=str(here / "results" / "latest.json"))
    parser.add_argument("--keep", action="store_true", help="keep the work folder (logs, profiles)")
    return parser.parse_args(argv)


# ------------------------------------------------------------------- program


def program_run(folder, server, work, extra_env, snipes, memory_after):
    """One start of the program: sign-in time, tree memory, snipe times."""
    folder.set_addresses(server.root + "?source=program", server.url("/auction-home"))
    home = Path(tempfile.mkdtemp(prefix="home-", dir=work))
    env = b.program_environment(server.root, home, extra_env)
    first = server.recorder.count()
    process, spawned = b.spawn([str(folder.program)], env, work / "tarnwick.log")
    try:
        run = start_figures(server, first, spawned, memory_after, process.pid, "the program", "tarnwick.log")
        if process.poll() is not None:
            raise RuntimeError(f"the program ended early with {process.returncode}")
        run["snipe_s"], run["xdotool_s"] = snipe_series(process, server, snipes)
        return run
    finally:
        b.stop(process)


def start_figures(server, first, spawned, memory_after, pid, who, log):
    """The sign-in POST's arrival after the spawn, and the tree's memory a
    fixed time after the spawn."""
    sign_in = server.recorder.wait_for(lambda r: r.path == b.SIGN_IN_PATH, start=first, timeout=60)
    if sign_in is None:
        raise RuntimeError(f"{who} sent no sign-in POST within 60 s (see {log})")
    if sign_in.body != expected_sign_in_body():
        raise RuntimeError(f"unexpected sign-in body from {who}: {sign_in.body!r}")
    time.sleep(max(0.0, spawned + memory_after - time.perf_counter()))
    tree = b.tree_memory(pid, spawned)
    return {
        "start_to_sign_in_s": sign_in.arrived - spawned,
        "pss_kib": sum(p.pss_kib for p in tree),
        "processes": [asdict(p) for p in tree],
        "requests": [(round(r.arrived - spawned, 4), r.method, r.path) for r in server.recorder.all()[first:]],
        "server": sign_in.server,
    }


def expected_sign_in_body():
    # The program's form encoding: spaces as "+", the rest percent-encoded.
    from urllib.parse import quote_plus

    return f"UserLogin={quote_plus(b.USER_NAME)}&UserPassword={quote_plus(b.PASSWORD)}".encode()


def snipe_series(process, server, count, warmup=2, settle=0.15):
    """Ctrl+S to the focused main window, count times after warm-up snipes."""
    window = b.main_window(process.pid)
    b.focus(window)
    if b.focused_window() != window:
        raise RuntimeError("the main window did not take the input focus")
    times, key_times = [], []
    for index in range(warmup + count):
        first = server.recorder.count()
        before = time.perf_counter()
        b.xdotool("key", "--delay", "0", "ctrl+s")
        sent = time.perf_counter()
        post = server.recorder.wait_for(lambda r: r.path == b.SNIPE_PATH, start=first, timeout=10)
        if post is None:
            raise RuntimeError(f"snipe {index + 1}: no POST within 10 s")
        if not post.body.startswith(b"AuctionURL=http%3A%2F%2F127.0.0.1"):
            raise RuntimeError(f"snipe {index + 1}: unexpected body {post.body!r}")
        if index >= warmup:
            times.append(post.arrived - before)
            key_times.append(sent - before)
        # Lets the service pane finish the answer's page before the next one.
        time.sleep(settle)
    return times, key_times


# ---------------------------------------------------------------------- peer


def ensure_chromium():
    if shutil.which("chromium"):
        return
    as_root = [] if os.geteuid() == 0 else ["sudo"]
    b.log("bench: installing chromium (the comparison peer) with apt")
    install = as_root + ["env", "DEBIAN_FRONTEND=noninteractive", "apt-get", "install", "-y", "-q",
                         "--no-install-recommends", "chromium"]
    if subprocess.run(install).returncode != 0:
        subprocess.run(as_root + ["apt-get", "update", "-q"], check=True)
        subprocess.run(install, check=True)


def namespace_available():
    """Whether unshare -n works here, with loopback up."""
    try:
        done = subprocess.run(["unshare", "-n", "sh", "-c", "ip link set lo up"], capture_output=True, timeout=10)
    except (OSError, subprocess.TimeoutExpired):
        return False
    return done.returncode == 0


def peer_run(server, work, isolated, memory_after):
    """One start of headless chromium on the auto-submitting sign-in page."""
    profile = Path(tempfile.mkdtemp(prefix="chromium-profile-", dir=work))
    home = Path(tempfile.mkdtemp(prefix="home-", dir=work))
    env = b.program_environment(server.root, home)
    flags = CHROMIUM_FLAGS + [f"--user-data-dir={profile}"]
    # The gate waits for the address, so the server can listen inside the
    # namespace before the browser starts; exec keeps one process.
    gate_script = 'read url && exec "$@" "$url"'
    if isolated:
        argv = ["unshare", "-n", "sh", "-c", "ip link set lo up && echo ready && " + gate_script, "sh"]
    else:
        argv = ["sh", "-c", "echo ready && " + gate_script, "sh"]
    argv += ["chromium", *flags]
    with open(work / "chromium.log", "ab") as log_file:
        gate = subprocess.Popen(argv, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=log_file,
                                start_new_session=True)
    listener = None
    try:
        if gate.stdout.readline().strip() != b"ready":
            raise RuntimeError("the chromium gate did not start (see chromium.log)")
        root, listener = server.listen_in_namespace(gate.pid) if isolated else (server.root, None)
        first = server.recorder.count()
        spawned = time.perf_counter()
        gate.stdin.write(f"{root}{b.AUTO_SUBMIT_PATH}\n".encode())
        gate.stdin.flush()
        return start_figures(server, first, spawned, memory_after, gate.pid, "chromium", "chromium.log")
    finally:
        b.stop(gate)
        if listener:
            server.close_listener(listener)


# ------------------------------------------------------------------- summary


def summarise(program_runs, peer_runs, isolated, args, extra_env):
    def figure(values, scale):
        median, low, high = b.spread([v * scale for v in values])
        return {"median": median, "min": low, "max": high, "samples": len(values)}

    program = {
        "start_to_sign_in_ms": figure([r["start_to_sign_in_s"] for r in program_runs], 1000),
        "pss_mib": figure([r["pss_kib"] for r in program_runs], 1 / 1024),
        "snipe_ms": figure([t for r in program_runs for t in r["snipe_s"]], 1000),
        "xdotool_ms": figure([t for r in program_runs for t in r["xdotool_s"]], 1000),
        "processes": figure([len(r["processes"]) for r in program_runs], 1),
    }
    summary = {"program": program, "targets": {}}
    if peer_runs:
        peer = {
            "start_to_sign_in_ms": figure([r["start_to_sign_in_s"] for r in peer_runs], 1000),
            "pss_mib": figure([r["pss_kib"] for r in peer_runs], 1 / 1024),
            "processes": figure([len(r["processes"]) for r in peer_runs], 1),
        }
        summary["peer"] = peer
        summary["ratios"] = {
            "start": program["start_to_sign_in_ms"]["median"] / peer["start_to_sign_in_ms"]["median"],
            "pss": program["pss_mib"]["median"] / peer["pss_mib"]["median"],
        }
        summary["targets"]["start_ratio_at_most_0.75"] = summary["ratios"]["start"] <= TARGET_START_RATIO
        summary["targets"]["pss_ratio_at_most_0.75"] = summary["ratios"]["pss"] <= TARGET_PSS_RATIO
    summary["targets"]["snipe_median_under_30_ms"] = program["snipe_ms"]["median"] < TARGET_SNIPE_MS
    summary["config"] = {
        "label": args.label,
        "runs": args.runs,
        "warmup": args.warmup,
        "snipes_per_run": args.snipes,
        "memory_after_s": args.memory_after,
        "program_env": extra_env,
        "peer_isolated_by_unshare_n": isolated if peer_runs else None,
        "peer_version": peer_version() if peer_runs else None,
        "machine": {"cpus": os.cpu_count(), "kernel": platform.release()},
        "when": time.strftime("%Y-%m-%dT%H:%M:%S%z"),
    }
    return summary


def peer_version():
    done = subprocess.run(["chromium", "--version"], capture_output=True, text=True)
    return done.stdout.strip()


def print_table(summary):
    def cell(fig, digits=0):
        if not fig or fig["median"] is None:
            return "-"
        return f"{fig['median']:.{digits}f} ({fig['min']:.{digits}f}-{fig['max']:.{digits}f})"

    program, peer = summary["program"], summary.get("peer")
    ratios = summary.get("ratios", {})
    rows = [
        ("start -> sign-in POST, ms", cell(program["start_to_sign_in_ms"]),
         cell(peer["start_to_sign_in_ms"]) if peer else "-",
         f"{ratios['start']:.2f}" if ratios else "-", "<= 0.75 x peer",
         summary["targets"].get("start_ratio_at_most_0.75")),
        ("PSS of process tree at 5 s, MiB", cell(program["pss_mib"]), cell(peer["pss_mib"]) if peer else "-",
         f"{ratios['pss']:.2f}" if ratios else "-", "<= 0.75 x peer",
         summary["targets"].get("pss_ratio_at_most_0.75")),
        ("Ctrl+S -> snipe POST, ms", cell(program["snipe_ms"], 1), "-", "-", "< 30 ms",
         summary["targets"]["snipe_median_under_30_ms"]),
        ("  of which xdotool itself, ms", cell(program["xdotool_ms"], 1), "-", "-", "", None),
        ("processes in the tree", cell(program["processes"]), cell(peer["processes"]) if peer else "-", "-", "",
         None),
    ]
    header = ("figure: median (min-max)", "Tarnwick", "Chromium", "ratio", "target", "met")
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(6)]
    widths[5] = 4
    for row in [header] + rows:
        met = row[5] if isinstance(row[5], str) else ({True: "yes", False: "NO", None: ""}[row[5]])
        print("  ".join(str(c).ljust(w) for c, w in zip(row[:5] + (met,), widths)))
    config = summary["config"]
    print(f"runs: {config['runs']} measured after {config['warmup']} warm-up, "
          f"{config['snipes_per_run']} snipes per run; program environment: {config['program_env'] or 'none'}")
    if peer:
        isolation = ("network namespace of its own (unshare -n), loopback only"
                     if config["peer_isolated_by_unshare_n"]
                     else "NOT isolated: unshare -n is unavailable here, so it ran in the host's network "
                          "namespace (its host resolver rules still map every name but 127.0.0.1 to nothing)")
        print(f"peer: {config['peer_version']}; {isolation}")


def print_tree(title, run):
    print(f"\n{title} (PSS MiB: total, anon, file, shmem; started s after spawn)")
    for p in sorted(run["processes"], key=lambda p: (p["started_s"] or 0)):
        print(f"  {p['pid']:>7} {p['kind'][:44]:<44} {p['pss_kib'] / 1024:7.1f} {p['pss_anon_kib'] / 1024:7.1f}"
              f" {p['pss_file_kib'] / 1024:7.1f} {p['pss_shmem_kib'] / 1024:6.1f}"
              f"   {p['started_s'] if p['started_s'] is None else round(p['started_s'], 2)}")
    print("  requests (s after spawn): " + ", ".join(f"{t:.3f} {m} {p}" for t, m, p in run["requests"]))


def median_run(runs, key):
    ordered = sorted(runs, key=lambda r: r[key])
    return ordered[len(ordered) // 2]


# ---------------------------------------------------------------------- main


def main(argv):
    args = parse_arguments(argv)
    extra_env = b.parse_env_assignments(args.env)
    build_dir = Path(args.build_dir).resolve()
    for needed in (build_dir / "src" / "tarnwick", build_dir / "bench" / "tarnwick-write-credentials"):
        if not needed.exists():
            sys.exit(f"bench: {needed} is missing; build first (make bench does)")
    b.ensure_display([__file__, *argv])
    if not args.no_peer:
        ensure_chromium()
    isolated = not args.no_peer and namespace_available()

    work = Path(tempfile.mkdtemp(prefix="tarnwick-bench-"))
    server = b.RecordingServer()
    program_runs, peer_runs = [], []
    try:
        folder = b.ProgramFolder.make(build_dir, work)
        folder.store_credentials()
        for index in range(args.warmup + args.runs):
            counted = index >= args.warmup
            name = f"run {index + 1 - args.warmup}" if counted else f"warm-up {index + 1}"
            # Alternated, so that a slow moment of the machine hits both.
            run = program_run(folder, server, work, extra_env, args.snipes if counted else 2, args.memory_after)
            b.log(f"bench: {name}: tarnwick sign-in {run['start_to_sign_in_s'] * 1000:.0f} ms, "
                  f"PSS {run['pss_kib'] / 1024:.0f} MiB")
            if counted:
                program_runs.append(run)
            if not args.no_peer:
                peer = peer_run(server, work, isolated, args.memory_after)
                b.log(f"bench: {name}: chromium sign-in {peer['start_to_sign_in_s'] * 1000:.0f} ms, "
                      f"PSS {peer['pss_kib'] / 1024:.0f} MiB")
                if counted:
                    peer_runs.append(peer)
    finally:
        server.close()
        if args.keep:
            b.log(f"bench: work folder kept: {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)

    summary = summarise(program_runs, peer_runs, isolated, args, extra_env)
    print()
    print_table(summary)
    print_tree("Tarnwick process tree, median-PSS run", median_run(program_runs, "pss_kib"))
    if peer_runs:
        print_tree("Chromium process tree, median-PSS run", median_run(peer_runs, "pss_kib"))

    out = Path(args.json)
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_text(json.dumps({"summary": summary, "program_runs": program_runs, "peer_runs": peer_runs},
                              indent=1))
    print(f"\nwritten: {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

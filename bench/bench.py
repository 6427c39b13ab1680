#!/usr/bin/env python3
"""Start-up, window, memory, snipe and idle benchmark of Tarnwick, beside the
engine's floor and Chromium.

Three programs, started by turns, the order turning by one each round
(program, floor, Chromium; floor, Chromium, program; ...) and a rest of a
second before each start, each with a fresh home folder, after warm-up
rounds that are not counted:
  * Tarnwick: the real program, signing in with a stored pd1.txt;
  * the floor (bench/floor): one window, two web views on one persistent
    profile, the same renderer choice, posting the same sign-in form at start:
    what the engine alone costs;
  * Debian's chromium, headless, on a page of the same server that submits
    the same sign-in form, in a network namespace of its own with only
    loopback (unshare -n), the server listening inside it too.
Figures:
  * start -> sign-in POST: from the spawn to the server's read of the POST's
    request line;
  * start -> window shown: from the spawn to the first drawing (X DAMAGE)
    into the main window after it was mapped, for a window whose _NET_WM_PID
    is the program's; the mapping alone on a line of its own;
  * memory, a fixed time after the spawn: the distinct physical pages that the
    process tree maps (each page once; /proc/PID/pagemap as root, an estimate
    from smaps otherwise, the output says which), and PSS beside it;
  * Ctrl+S -> snipe POST: from the moment a tarnwick-xprobe that stays open
    has flushed the key press (XTEST) to the server's read of the request
    line; median and 90th percentile;
  * idle cost: CPU time and context switches of the whole tree over 30 s with
    both pages loaded and nothing happening (in the last counted round);
  * the start-up trace (tarnwick.startup), steps after the spawn, of the
    program and of the floor where the step is the same;
  * the program and the floor once more as an unprivileged user (nobody)
    with Chromium's sandbox on, as users run it.

Run:  make bench  [BENCH_RUNS=5] [BENCH_ENV='NAME=VALUE ...'] [BENCH_ARGS=...]
 or:  python3 bench/bench.py --build-dir build [--runs 5] [--env 'QTWEBENGINE_CHROMIUM_FLAGS="--a --b"']
Prints one table (Markdown) and writes it, with every sample and the process
trees, as JSON (bench/results/latest.json unless --json says otherwise).
"""

import json
import os
import platform
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
from dataclasses import asdict
from pathlib import Path
from urllib.parse import quote_plus

sys.path.insert(0, str(Path(__file__).resolve().parent))
import benchlib as b  # noqa: E402

# (figure, against what, at most this many times it); snipe and idle in their units.
TARGETS = {
    ("start_ms", "floor"): 1.00,
    ("start_ms", "chromium"): 0.4,
    ("distinct_mib", "floor"): 1.02,
    ("distinct_mib", "chromium"): 0.5,
    ("window_ms", "floor"): 1.00,
}
# The same against the floor as the unprivileged user with the sandbox on.
USER_TARGETS = {name: limit for (name, against), limit in TARGETS.items() if against == "floor"}
TARGET_SNIPE_MEDIAN_MS = 8.0
TARGET_SNIPE_P90_MS = 15.0
TARGET_IDLE_CPU_PERCENT = 0.5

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
TRACE_RULES = "qt.webenginecontext.info=false;tarnwick.startup.info=true"
TRACE_LINE = re.compile(r"tarnwick\.startup:\s+([\d.]+) ms\s+monotonic ([\d.]+) s\s+(.*)")
SNIPE_CHORD = "Control_L+s"


def parse_arguments(argv):
    parser = b.argument_parser(__doc__)
    parser.add_argument("--runs", type=int, default=5, help="measured rounds (default 5)")
    parser.add_argument("--warmup", type=int, default=1, help="uncounted rounds first (default 1)")
    parser.add_argument("--snipes", type=int, default=20, help="measured snipes per program run (default 20)")
    parser.add_argument("--memory-after", type=float, default=5.0, help="seconds after the spawn (default 5)")
    parser.add_argument("--idle", type=float, default=30.0, help="seconds of idle measurement, 0: none (default 30)")
    parser.add_argument("--user", default="nobody", help="the unprivileged user of the sandboxed runs")
    parser.add_argument("--user-runs", type=int, default=3,
                        help="runs as that user, in the last rounds, 0: none (default 3)")
    parser.add_argument("--settle", type=float, default=1.0,
                        help="seconds of rest before each start (default 1)")
    parser.add_argument("--label", default="", help="a name for this run in the JSON")
    parser.add_argument("--no-peer", action="store_true", help="leave out Chromium")
    parser.add_argument("--no-floor", action="store_true", help="leave out the floor")
    parser.add_argument("--json", default=str(Path(__file__).resolve().parent / "results" / "latest.json"))
    return parser.parse_args(argv)


class Bench:
    """What every run shares: the server, the work folder, the X probe."""

    def __init__(self, args, work):
        self.args = args
        self.build_dir = Path(args.build_dir).resolve()
        self.work = work
        self.extra_env = b.parse_env_assignments(args.env)
        self.server = b.RecordingServer()
        self.watcher = b.WindowWatcher(self.build_dir)
        self.keys = b.KeySender(self.build_dir)
        self.folders = {}
        self.isolated = not args.no_peer and namespace_available()

    def close(self):
        self.keys.close()
        self.watcher.close()
        self.server.close()

    def folder(self, user):
        """The program folder (one per user: the program writes into it)."""
        key = user.name if user else ""
        if key not in self.folders:
            parent = Path(tempfile.mkdtemp(prefix="folder-", dir=self.work))
            folder = b.ProgramFolder.make(self.build_dir, parent)
            folder.store_credentials()
            if user:
                user.give(parent)
            self.folders[key] = folder
        return self.folders[key]

    def home(self):
        home = Path(tempfile.mkdtemp(prefix="home-", dir=self.work))
        home.chmod(0o755)
        return home

    # ------------------------------------------------------------ programs

    def program_run(self, counted, idle=False, user=None):
        folder = self.folder(user)
        folder.set_addresses(self.server.root + "?source=program", self.server.url("/auction-home"))
        if user:
            user.give(folder.path)
        env = b.program_environment(self.server.root, self.home(), {"QT_LOGGING_RULES": TRACE_RULES,
                                                                    **self.extra_env}, user)
        log = self.work / f"tarnwick-{time.monotonic_ns()}.log"
        first = self.server.recorder.count()
        process, spawned = b.spawn([str(folder.program)], env, log, user=user)
        try:
            run = self.start_figures(first, spawned, process.pid, "the program", log, window=True)
            run["trace"] = read_trace(log, spawned)
            if process.poll() is not None:
                raise RuntimeError(f"the program ended early with {process.returncode}")
            if idle:
                run["idle"] = self.idle(process.pid, first, (b.SIGN_IN_PATH, "/auction-home"))
            if not user:
                run["snipe_s"] = self.snipe_series(process, self.args.snipes if counted else 2)
            return run
        finally:
            b.stop(process)

    def floor_run(self, counted, idle=False, user=None):
        home = self.home()
        # The program's logging rules too: Qt checks every logging category
        # that the engine makes against them, a cost that both pay alike.
        env = b.program_environment(self.server.root, home, {"QT_LOGGING_RULES": TRACE_RULES}, user)
        argv = [str(b.bench_tool(self.build_dir, "tarnwick-floor")), self.server.root + "?source=program",
                self.server.url("/auction-home"), self.server.url(b.SIGN_IN_PATH), expected_sign_in_body().decode()]
        log = self.work / "floor.log"
        first = self.server.recorder.count()
        process, spawned = b.spawn(argv, env, log, user=user)
        try:
            run = self.start_figures(first, spawned, process.pid, "the floor", log, window=True)
            run["trace"] = read_trace(log, spawned)
            if idle:
                run["idle"] = self.idle(process.pid, first, (b.SIGN_IN_PATH, "/auction-home"))
            return run
        finally:
            b.stop(process)

    def chromium_run(self, counted, idle=False):
        """Headless chromium on the auto-submitting sign-in page."""
        profile = Path(tempfile.mkdtemp(prefix="chromium-profile-", dir=self.work))
        env = b.program_environment(self.server.root, self.home())
        flags = CHROMIUM_FLAGS + [f"--user-data-dir={profile}"]
        # The gate waits for the address, so the server can listen inside the
        # namespace before the browser starts; exec keeps one process.
        gate_script = 'read url && exec "$@" "$url"'
        if self.isolated:
            argv = ["unshare", "-n", "sh", "-c", "ip link set lo up && echo ready && " + gate_script, "sh"]
        else:
            argv = ["sh", "-c", "echo ready && " + gate_script, "sh"]
        argv += ["chromium", *flags]
        log = self.work / "chromium.log"
        with open(log, "ab") as log_file:
            gate = subprocess.Popen(argv, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=log_file,
                                    start_new_session=True)
        listener = None
        try:
            if gate.stdout.readline().strip() != b"ready":
                raise RuntimeError("the chromium gate did not start (see chromium.log)")
            server = self.server
            root, listener = server.listen_in_namespace(gate.pid) if self.isolated else (server.root, None)
            first = server.recorder.count()
            spawned = time.perf_counter()
            gate.stdin.write(f"{root}{b.AUTO_SUBMIT_PATH}\n".encode())
            gate.stdin.flush()
            run = self.start_figures(first, spawned, gate.pid, "chromium", log, window=False)
            if idle:
                run["idle"] = self.idle(gate.pid, first, (b.SIGN_IN_PATH,))
            return run
        finally:
            b.stop(gate)
            if listener:
                self.server.close_listener(listener)

    # ------------------------------------------------------------- figures

    def start_figures(self, first, spawned, pid, who, log, window):
        """The sign-in POST's arrival and the window's showing after the
        spawn, and the tree's memory a fixed time after the spawn."""
        recorder = self.server.recorder
        sign_in = recorder.wait_for(lambda r: r.path == b.SIGN_IN_PATH, start=first, timeout=60)
        if sign_in is None:
            raise RuntimeError(f"{who} sent no sign-in POST within 60 s (see {log})")
        if sign_in.body != expected_sign_in_body():
            raise RuntimeError(f"unexpected sign-in body from {who}: {sign_in.body!r}")
        run = {"start_to_sign_in_s": sign_in.arrived - spawned, "server": sign_in.server}
        if window:
            shown = self.watcher.window_shown(pid, spawned)
            if shown["damage"] is None:
                raise RuntimeError(f"{who} showed no window within 30 s")
            run["window_mapped_s"] = shown["map"] - spawned
            run["window_shown_s"] = shown["damage"] - spawned
        time.sleep(max(0.0, spawned + self.args.memory_after - time.perf_counter()))
        tree = b.tree_memory(pid, spawned)
        distinct_kib, method = b.distinct_memory([p.pid for p in tree])
        run.update({
            "distinct_kib": distinct_kib,
            "distinct_method": method,
            "pss_kib": sum(p.pss_kib for p in tree),
            "processes": [asdict(p) for p in tree],
            "requests": [(round(r.arrived - spawned, 4), r.method, r.path) for r in recorder.all()[first:]],
        })
        return run

    def idle(self, pid, first, paths, settle=3.0):
        """Idle cost once the start pages have been asked for and have settled."""
        for path in paths:
            if self.server.recorder.wait_for(lambda r: r.path == path, first, 30) is None:
                raise RuntimeError(f"no request for {path} before the idle measurement")
        time.sleep(settle)
        return b.idle_cost(pid, self.args.idle)

    def snipe_series(self, process, count, warmup=2, settle=0.15):
        """Ctrl+S to the focused main window, count times after warm-up snipes."""
        window = b.main_window(process.pid)
        b.focus(window)
        if b.focused_window() != window:
            raise RuntimeError("the main window did not take the input focus")
        times = []
        for index in range(warmup + count):
            first = self.server.recorder.count()
            sent = self.keys.press(SNIPE_CHORD)
            post = self.server.recorder.wait_for(lambda r: r.path == b.SNIPE_PATH, start=first, timeout=10)
            if post is None:
                raise RuntimeError(f"snipe {index + 1}: no POST within 10 s")
            if not post.body.startswith(b"AuctionURL=http%3A%2F%2F127.0.0.1"):
                raise RuntimeError(f"snipe {index + 1}: unexpected body {post.body!r}")
            if index >= warmup:
                times.append(post.arrived - sent)
            # Lets the service pane finish the answer's page before the next one.
            time.sleep(settle)
        return times


def expected_sign_in_body():
    # The program's form encoding: spaces as "+", the rest percent-encoded.
    return f"UserLogin={quote_plus(b.USER_NAME)}&UserPassword={quote_plus(b.PASSWORD)}".encode()


def read_trace(log, spawned):
    """The start-up trace's steps: {step: ms after the spawn}."""
    steps = {}
    for line in Path(log).read_text(errors="replace").splitlines():
        match = TRACE_LINE.search(line)
        if match:
            steps[match.group(3).strip()] = (float(match.group(2)) - spawned) * 1000
    return steps


def namespace_available():
    """Whether unshare -n works here, with loopback up."""
    try:
        done = subprocess.run(["unshare", "-n", "sh", "-c", "ip link set lo up"], capture_output=True, timeout=10)
    except (OSError, subprocess.TimeoutExpired):
        return False
    return done.returncode == 0


# ------------------------------------------------------------------- summary

KINDS = ("program", "floor", "chromium")


def summarise(runs, user_runs, args, extra_env, isolated):
    def pick(kind_runs, key, scale):
        return b.figure([r.get(key) for r in kind_runs], scale)

    def idle_figure(kind_runs, key):
        measured = [r["idle"] for r in kind_runs if "idle" in r]
        if not measured:
            return b.figure([])
        slices = [s[key] for s in measured[0]["slices"]]
        return {"median": measured[0][key], "min": min(slices), "max": max(slices), "p90": None,
                "samples": len(slices)}

    figures = {}
    for kind in KINDS:
        kind_runs = runs.get(kind, [])
        if not kind_runs:
            continue
        figures[kind] = {
            "start_ms": pick(kind_runs, "start_to_sign_in_s", 1000),
            "window_ms": pick(kind_runs, "window_shown_s", 1000),
            "window_mapped_ms": pick(kind_runs, "window_mapped_s", 1000),
            "distinct_mib": pick(kind_runs, "distinct_kib", 1 / 1024),
            "pss_mib": pick(kind_runs, "pss_kib", 1 / 1024),
            "processes": b.figure([len(r["processes"]) for r in kind_runs]),
            "idle_cpu_percent": idle_figure(kind_runs, "cpu_percent"),
            "idle_switches_per_s": idle_figure(kind_runs, "switches_per_s"),
        }
    program = figures["program"]
    program["snipe_ms"] = b.figure([t for r in runs["program"] for t in r.get("snipe_s", [])], 1000)
    for kind in ("program", "floor"):
        if runs.get(kind) and runs[kind][0].get("trace"):
            steps = list(runs[kind][0]["trace"])
            figures[kind]["trace_ms"] = {step: b.figure([r["trace"].get(step) for r in runs[kind]]) for step in steps}

    as_user = {}
    for kind, kind_runs in user_runs.items():
        if kind_runs:
            as_user[kind] = {
                "start_ms": pick(kind_runs, "start_to_sign_in_s", 1000),
                "window_ms": pick(kind_runs, "window_shown_s", 1000),
                "distinct_mib": pick(kind_runs, "distinct_kib", 1 / 1024),
                "processes": b.figure([len(r["processes"]) for r in kind_runs]),
            }

    ratios, targets = {}, {}
    for (name, against), limit in TARGETS.items():
        if against in figures and figures[against][name]["median"]:
            ratio = program[name]["median"] / figures[against][name]["median"]
            ratios[f"{name}/{against}"] = ratio
            targets[f"{name}/{against} <= {limit}"] = ratio <= limit
    for name in ("start_ms", "window_ms", "distinct_mib", "pss_mib", "idle_cpu_percent"):
        for against in ("floor", "chromium"):
            if against in figures and figures[against][name]["median"] and program[name]["median"] is not None:
                ratios.setdefault(f"{name}/{against}", program[name]["median"] / figures[against][name]["median"])
    sandbox = {}
    for kind, kind_runs in user_runs.items():
        same_rounds = runs.get(kind, [])[-len(kind_runs):] if kind_runs else []
        if same_rounds:
            sandbox[kind] = {
                name: b.figure([r[key] for r in kind_runs])["median"] / b.figure([r[key] for r in same_rounds])["median"]
                for name, key in (("start", "start_to_sign_in_s"), ("window", "window_shown_s"))}
    if "floor" in as_user and "program" in as_user:
        for name in ("start_ms", "window_ms", "distinct_mib"):
            ratio = as_user["program"][name]["median"] / as_user["floor"][name]["median"]
            ratios[f"user {name}/floor"] = ratio
            targets[f"user {name}/floor <= {USER_TARGETS[name]}"] = ratio <= USER_TARGETS[name]
    targets[f"snipe median <= {TARGET_SNIPE_MEDIAN_MS} ms"] = program["snipe_ms"]["median"] <= TARGET_SNIPE_MEDIAN_MS
    targets[f"snipe p90 <= {TARGET_SNIPE_P90_MS} ms"] = program["snipe_ms"]["p90"] <= TARGET_SNIPE_P90_MS
    if program["idle_cpu_percent"]["median"] is not None:
        targets[f"idle CPU <= {TARGET_IDLE_CPU_PERCENT} %"] = \
            program["idle_cpu_percent"]["median"] <= TARGET_IDLE_CPU_PERCENT

    methods = sorted({r["distinct_method"] for kind_runs in runs.values() for r in kind_runs})
    return {
        "figures": figures,
        "as_user": as_user,
        "sandbox_on_over_root_same_rounds": sandbox,
        "ratios": ratios,
        "targets": targets,
        "config": {
            "label": args.label,
            "command": "python3 bench/bench.py " + shlex.join(sys.argv[1:]),
            "runs": args.runs,
            "warmup": args.warmup,
            "snipes_per_run": args.snipes,
            "memory_after_s": args.memory_after,
            "idle_s": args.idle,
            "user": args.user if user_runs else None,
            "distinct_pages_from": methods,
            "program_env": extra_env,
            "peer_isolated_by_unshare_n": isolated if "chromium" in figures else None,
            "peer_version": chromium_version() if "chromium" in figures else None,
            "machine": machine(),
            "load_average_at_end": os.getloadavg(),
            "when": time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime()),
        },
    }


def chromium_version():
    return subprocess.run(["chromium", "--version"], capture_output=True, text=True).stdout.strip()


def machine():
    gpu = sorted(p.name for p in Path("/dev/dri").glob("renderD*")) if Path("/dev/dri").exists() else []
    return {"cpus": os.cpu_count(), "kernel": platform.release(), "gpu_render_nodes": gpu or "none"}


def print_table(summary):
    figures, ratios, targets = summary["figures"], summary["ratios"], summary["targets"]
    program = figures["program"]

    def column(kind, name, digits):
        return b.cell(figures.get(kind, {}).get(name), digits)

    def ratio(name, against):
        value = ratios.get(f"{name}/{against}")
        return "–" if value is None else f"{value:.2f}"

    def met(*keys):
        found = [(k, targets[k]) for k in targets if any(k.startswith(key) for key in keys)]
        if len(found) > 1:
            return ", ".join(f"{k.split('/')[1].split()[0].replace('chromium', 'Chromium')} {'yes' if ok else 'NO'}"
                             for k, ok in found)
        return "" if not found else ("yes" if found[0][1] else "NO")

    def limits(name):
        return ", ".join(f"≤ {limit:.2f} × {against.replace('chromium', 'Chromium')}"
                         for (figure, against), limit in TARGETS.items() if figure == name)

    rows = [
        ("start → sign-in POST received, ms", "start_ms", 0, limits("start_ms"), met("start_ms/")),
        ("start → main window mapped and drawn, ms", "window_ms", 0, limits("window_ms"), met("window_ms/")),
        ("  of which: mapped, ms", "window_mapped_ms", 0, "", ""),
        (f"distinct pages of the process tree at {summary['config']['memory_after_s']:.0f} s, MiB", "distinct_mib",
         0, limits("distinct_mib"), met("distinct_mib/")),
        ("PSS of the process tree (moves with the machine's load), MiB", "pss_mib", 0, "", ""),
        ("processes in the tree", "processes", 0, "", ""),
        (f"idle CPU, % of one core ({summary['config']['idle_s']:.0f} s; min–max of 5 s slices)",
         "idle_cpu_percent", 2,
         f"≤ {TARGET_IDLE_CPU_PERCENT} %", met("idle CPU")),
        ("idle context switches per second", "idle_switches_per_s", 1, "", ""),
    ]
    header = ["figure: median (min–max)", "Tarnwick", "floor", "Chromium", "÷ floor", "÷ Chromium", "target", "met"]
    lines = [header, ["---"] * len(header)]
    for title, name, digits, target, done in rows:
        lines.append([title, column("program", name, digits), column("floor", name, digits),
                      column("chromium", name, digits), ratio(name, "floor"), ratio(name, "chromium"), target, done])
    snipe = program["snipe_ms"]
    lines.append([f"Ctrl+S → snipe POST received ({snipe['samples']} snipes), median, ms", b.cell(snipe, 1), "–",
                  "–", "–", "–", f"≤ {TARGET_SNIPE_MEDIAN_MS:.0f} ms", met("snipe median")])
    lines.append(["Ctrl+S → snipe POST received, 90th percentile, ms",
                  "–" if snipe["p90"] is None else f"{snipe['p90']:.1f}", "–", "–", "–", "–",
                  f"≤ {TARGET_SNIPE_P90_MS:.0f} ms", met("snipe p90")])
    as_user, user = summary["as_user"], summary["config"]["user"]
    for title, name in (("start → sign-in POST, ms", "start_ms"), ("start → window drawn, ms", "window_ms"),
                        ("distinct pages, MiB", "distinct_mib")):
        if as_user.get("program"):
            value = ratios.get(f"user {name}/floor")
            lines.append([f"as {user}, sandbox on: {title}", b.cell(as_user["program"][name]),
                          b.cell(as_user.get("floor", {}).get(name)), "–",
                          "–" if value is None else f"{value:.2f}", "–", f"≤ {USER_TARGETS[name]:.2f} × floor",
                          met(f"user {name}/")])
    for line in lines:
        print("| " + " | ".join(line) + " |")
    if summary["sandbox_on_over_root_same_rounds"]:
        print()
        print(f"as {user} with the sandbox on ÷ as root without it, in the same rounds: " + ", ".join(
            f"{kind} start {ratio['start']:.2f}, window {ratio['window']:.2f}"
            for kind, ratio in summary["sandbox_on_over_root_same_rounds"].items()))
    config = summary["config"]
    print()
    print(f"{config['when']}; {config['machine']['cpus']} cores, GPU render nodes: "
          f"{config['machine']['gpu_render_nodes']}, Linux {config['machine']['kernel']}; "
          f"load average at the end {config['load_average_at_end'][0]:.2f}")
    print(f"command: {config['command']}")
    print(f"{config['runs']} counted rounds after {config['warmup']} warm-up, started by turns; "
          f"{config['snipes_per_run']} snipes per program run; idle measured once per program over "
          f"{config['idle_s']:.0f} s; distinct pages from {', '.join(config['distinct_pages_from'])}; "
          f"program environment: {config['program_env'] or 'none'}")
    if config["peer_version"]:
        isolation = ("network namespace of its own (unshare -n), loopback only"
                     if config["peer_isolated_by_unshare_n"]
                     else "NOT isolated: unshare -n is unavailable here, so it ran in the host's network "
                          "namespace (its host resolver rules still map every name but 127.0.0.1 to nothing)")
        print(f"Chromium: {config['peer_version']}, headless; {isolation}")


def print_trace(program, floor=None):
    """The program's steps, and the floor's beside those it shares."""
    floor_steps = (floor or {}).get("trace_ms", {})
    print("\nStart-up trace (tarnwick.startup), ms after the spawn: median (min–max)")
    print(f"  {'Tarnwick':>24}  {'floor':>24}  step")

    def line(fig, floor_fig, step):
        floor_text = b.cell(floor_fig, 1) if floor_fig else ""
        print(f"  {b.cell(fig, 1):>24}  {floor_text:>24}  {step}")

    for step, fig in program["trace_ms"].items():
        line(fig, floor_steps.get(step), step)
    floor = floor or {}
    line(program["window_mapped_ms"], floor.get("window_mapped_ms"), "main window mapped (X)")
    line(program["window_ms"], floor.get("window_ms"), "main window drawn (X DAMAGE)")
    line(program["start_ms"], floor.get("start_ms"), "sign-in POST received by the server")


def print_tree(title, run):
    print(f"\n{title} (PSS MiB: total, anon, file, shmem; started s after spawn)")
    for p in sorted(run["processes"], key=lambda p: (p["started_s"] or 0)):
        print(f"  {p['pid']:>7} {p['kind'][:44]:<44} {p['pss_kib'] / 1024:7.1f} {p['pss_anon_kib'] / 1024:7.1f}"
              f" {p['pss_file_kib'] / 1024:7.1f} {p['pss_shmem_kib'] / 1024:6.1f}"
              f"   {p['started_s'] if p['started_s'] is None else round(p['started_s'], 2)}")
    print(f"  distinct pages {run['distinct_kib'] / 1024:.1f} MiB ({run['distinct_method']})")
    print("  requests (s after spawn): " + ", ".join(f"{t:.3f} {m} {p}" for t, m, p in run["requests"]))


def median_run(runs, key):
    ordered = sorted(runs, key=lambda r: r[key])
    return ordered[len(ordered) // 2]


# ---------------------------------------------------------------------- main


def main(argv):
    args = parse_arguments(argv)
    extra_env = b.parse_env_assignments(args.env)
    build_dir = Path(args.build_dir).resolve()
    for needed in (build_dir / "src" / "tarnwick", build_dir / "bench" / "tarnwick-write-credentials",
                   build_dir / "bench-tools" / "tarnwick-xprobe", build_dir / "bench-tools" / "tarnwick-floor"):
        if not needed.exists():
            sys.exit(f"bench: {needed} is missing; build first (make bench does)")
    if not args.no_peer and not shutil.which("chromium"):
        sys.exit("bench: chromium is missing (make bench installs it), or leave it out with --no-peer")
    b.ensure_display([__file__, *argv])

    user = None
    if args.user_runs and os.geteuid() == 0:
        user = b.User.named(args.user)
    elif args.user_runs:
        b.log("bench: not root, so every run already is an unprivileged user's: no separate sandboxed runs")

    work = Path(tempfile.mkdtemp(prefix="tarnwick-bench-"))
    # The unprivileged user must reach its own folders inside.
    work.chmod(0o711)
    bench = Bench(args, work)
    runs = {kind: [] for kind in KINDS}
    user_runs = {"program": [], "floor": []}
    starters = {"program": bench.program_run, "floor": bench.floor_run, "chromium": bench.chromium_run}
    kinds = [k for k in KINDS if not (k == "floor" and args.no_floor) and not (k == "chromium" and args.no_peer)]
    try:
        rounds = args.warmup + args.runs
        for index in range(rounds):
            counted = index >= args.warmup
            last = index == rounds - 1
            name = f"run {index + 1 - args.warmup}" if counted else f"warm-up {index + 1}"
            # Each kind starts after each other kind alike: a start right
            # after Chromium's (its exit, its profile written back) is slower.
            shift = index % len(kinds)
            for kind in kinds[shift:] + kinds[:shift]:
                time.sleep(args.settle)
                run = starters[kind](counted, idle=last and args.idle > 0)
                window = f"window {run['window_shown_s'] * 1000:.0f} ms, " if "window_shown_s" in run else ""
                b.log(f"bench: {name}: {kind} sign-in {run['start_to_sign_in_s'] * 1000:.0f} ms, {window}"
                      f"distinct {run['distinct_kib'] / 1024:.0f} MiB, PSS {run['pss_kib'] / 1024:.0f} MiB"
                      + (f", idle {run['idle']['cpu_percent']:.2f} % CPU" if "idle" in run else ""))
                if counted:
                    runs[kind].append(run)
            # The sandboxed runs share the last rounds (and the first warm-up)
            # with the root runs, so that the machine's moods hit both alike.
            if user and (index == 0 or index >= rounds - args.user_runs):
                user_kinds = [k for k in ("program", "floor") if k in kinds]
                for kind in user_kinds if index % 2 == 0 else user_kinds[::-1]:
                    time.sleep(args.settle)
                    run = starters[kind](False, user=user)
                    b.log(f"bench: {name}: {kind} as {user.name} sign-in {run['start_to_sign_in_s'] * 1000:.0f} ms, "
                          f"window {run['window_shown_s'] * 1000:.0f} ms")
                    if counted:
                        user_runs[kind].append(run)
    finally:
        bench.close()
        if args.keep:
            b.log(f"bench: work folder kept: {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)

    summary = summarise(runs, user_runs if user else {}, args, extra_env, bench.isolated)
    print()
    print_table(summary)
    print_trace(summary["figures"]["program"], summary["figures"].get("floor"))
    for kind in kinds:
        print_tree(f"{kind} process tree, median-distinct-pages run", median_run(runs[kind], "distinct_kib"))

    out = Path(args.json)
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_text(json.dumps({"summary": summary, "runs": runs, "user_runs": user_runs}, indent=1))
    print(f"\nwritten: {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

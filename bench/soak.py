#!/usr/bin/env python3
"""Soak run: one long session of the real program against the local server.

In one run of tarnwick under Xvfb, driven with xdotool as a user would:
  * 500 auction-pane navigations: each address typed into the address box,
    then Return; every address is a distinct page of the local server;
  * 100 snipes (Ctrl+S), one after every fifth navigation;
  * 50 scheduled tab switches (a click on the "Tarnwick" tab after every
    tenth navigation; the next navigation clicks "Auction Browser" again);
  * 20 openings and closings of each dialog (Tools menu by keyboard; closed
    by turns with its button and with the close box).
Then File > Exit. Checks: the program never ends early and exits with 0;
every expected POST (the sign-in, each snipe with its address) arrived
exactly once and no other; every navigation's page was requested exactly
once; the settings files are unchanged; the main process's RSS at the end
is within 15 % of its RSS after the first 50 navigations; the distinct
physical pages of the whole process tree (each page once, however many of
its processes map it: a leak in a renderer shows too) at the end are at
most 8 % above their figure after 200 navigations.

Run:  make soak  [SOAK_ENV='NAME=VALUE ...'] [SOAK_ARGS='--navigations 100']
 or:  python3 bench/soak.py --build-dir build
Exits non-zero when a check fails. Takes about 3 minutes.
"""

import shutil
import sys
import tempfile
import time
from pathlib import Path
from urllib.parse import quote_plus

sys.path.insert(0, str(Path(__file__).resolve().parent))
import benchlib as b  # noqa: E402

# Window coordinates of the controls. With no window manager the window has
# no frame: its origin is the menu bar's top left. Read from a screenshot.
TARNWICK_TAB = (38, 72)
AUCTION_TAB = (137, 72)
ADDRESS_BOX = (300, 102)
# In the dialogs' own windows.
SAVE_PASSWORD_CANCEL = (236, 180)
SET_HOMEPAGE_BUTTON = (160, 172)

RSS_TOLERANCE = 0.15
# The tree's distinct pages stay within a few per cent from 200 pages on
# (caches have filled by then): 1500 pages here moved them by -2 to +4 %. A
# leak of 60 KiB a page anywhere in the tree breaks this bound by page 500.
TREE_SETTLED_AFTER = 200
TREE_TOLERANCE = 0.08
WAIT = 20.0  # seconds for anything the program should do at once


def parse_arguments(argv):
    parser = b.argument_parser(__doc__)
    parser.add_argument("--navigations", type=int, default=500)
    parser.add_argument("--snipe-every", type=int, default=5, help="navigations per snipe (default 5)")
    parser.add_argument("--switch-every", type=int, default=10, help="navigations per tab switch (default 10)")
    parser.add_argument("--dialogs", type=int, default=20, help="openings of each dialog (default 20)")
    parser.add_argument("--baseline-after", type=int, default=50, help="navigations before the RSS baseline")
    return parser.parse_args(argv)


class Failed(Exception):
    pass


class Session:
    """The running program and what was asked of it."""

    def __init__(self, process, window, server):
        self.process = process
        self.window = window
        self.server = server
        self.tab = 1
        self.tab_clicks = 0
        self.expected_posts = []  # (path, body)
        self.navigated_paths = []

    def alive(self):
        if self.process.poll() is not None:
            raise Failed(f"the program ended during the run (exit status {self.process.returncode})")

    def click(self, window, point):
        b.xdotool("mousemove", "--window", window, point[0], point[1], "click", "1")

    def focus(self):
        b.focus(self.window)

    def show_tab(self, tab):
        if self.tab != tab:
            self.click(self.window, TARNWICK_TAB if tab == 1 else AUCTION_TAB)
            self.tab = tab
            self.tab_clicks += 1

    def navigate(self, path):
        """Types the address into the address box and presses Return."""
        self.focus()
        self.show_tab(2)
        address = self.server.url(path)
        first = self.server.recorder.count()
        x, y = ADDRESS_BOX
        # "type" takes every word after it as text: Return goes separately.
        b.xdotool("mousemove", "--window", self.window, x, y, "click", "1",
                  "key", "--clearmodifiers", "ctrl+a", "type", "--delay", "2", address)
        b.xdotool("key", "Return")
        if not self.server.recorder.wait_for(lambda r: r.method == "GET" and r.path == path, first, WAIT):
            self.alive()
            raise Failed(f"no request for {path} after typing it")
        self.navigated_paths.append(path)
        self.wait_for_title(f"Page {path}")

    def wait_for_title(self, title):
        # The window takes the page's title once the page has finished: only
        # then is the address box's text the page's address again.
        deadline = time.monotonic() + WAIT
        while b.xdotool("getwindowname", self.window, check=False) != title:
            if time.monotonic() > deadline:
                self.alive()
                raise Failed(f"the window title never became {title!r}")
            time.sleep(0.01)

    def snipe(self, auction_path):
        self.focus()
        first = self.server.recorder.count()
        body = f"AuctionURL={quote_plus(self.server.url(auction_path))}".encode()
        b.xdotool("key", "--delay", "0", "ctrl+s")
        if not self.server.recorder.wait_for(lambda r: r.path == b.SNIPE_PATH, first, WAIT):
            self.alive()
            raise Failed(f"no snipe POST after Ctrl+S on {auction_path}")
        self.expected_posts.append((b.SNIPE_PATH, body))
        self.tab = 1  # the program shows the service pane after a snipe

    def dialog(self, menu_downs, title, button, by_close_box):
        """Opens a Tools menu dialog by keyboard and closes it again."""
        self.focus()
        b.xdotool("key", "alt+t", *(["Down"] * menu_downs), "Return")
        windows = b.find_windows(name=f"^{title}$", timeout=WAIT)
        if not windows:
            self.alive()
            raise Failed(f"the {title!r} dialog did not open")
        dialog = windows[0]
        if by_close_box:
            b.press_close_box(dialog)
        else:
            self.click(dialog, button)
        deadline = time.monotonic() + WAIT
        while b.xdotool("search", "--onlyvisible", "--name", f"^{title}$", check=False):
            if time.monotonic() > deadline:
                raise Failed(f"the {title!r} dialog did not close")
            time.sleep(0.02)

    def exit_by_menu(self):
        self.focus()
        b.xdotool("key", "alt+f", "e")
        try:
            return self.process.wait(timeout=30)
        except Exception:
            raise Failed("the program did not end after File > Exit")


def run(args, work):
    server = b.RecordingServer()
    try:
        folder = b.ProgramFolder.make(args.build_dir, work)
        folder.store_credentials()
        folder.set_addresses(server.root + "?source=program", server.url("/auction-home"))
        settings_before = {name: (folder.path / name).read_bytes() for name in ("setHomepage.txt", "pd1.txt")}
        home = Path(tempfile.mkdtemp(prefix="home-", dir=work))
        env = b.program_environment(server.root, home, b.parse_env_assignments(args.env))
        process, spawned = b.spawn([str(folder.program)], env, work / "tarnwick.log")
        try:
            return drive(args, server, folder, process, spawned, settings_before)
        finally:
            b.stop(process)
    finally:
        server.close()


def drive(args, server, folder, process, spawned, settings_before):
    if not server.recorder.wait_for(lambda r: r.path == b.SIGN_IN_PATH, 0, 60):
        raise Failed("no sign-in POST at start")
    session = Session(process, b.main_window(process.pid), server)
    session.expected_posts.append((b.SIGN_IN_PATH, f"UserLogin={quote_plus(b.USER_NAME)}&UserPassword="
                                                   f"{quote_plus(b.PASSWORD)}".encode()))
    session.wait_for_title("Page /auction-home")

    dialogs_per_navigation = max(1, args.navigations // max(1, 2 * args.dialogs))
    opened = {"Save Password": 0, "Set Homepage": 0}
    switches = 0
    rss, distinct, pss = {}, {}, {}
    baseline_tree = []
    started = time.monotonic()
    for number in range(1, args.navigations + 1):
        path = f"/item/{number:05d}"
        session.navigate(path)
        if number % args.snipe_every == 0:
            session.snipe(path)
        if number % args.switch_every == 0 and session.tab == 2:
            session.show_tab(1)
            switches += 1
        elif number % args.switch_every == 0:
            # A snipe has just shown the service pane: switch the other way.
            session.show_tab(2)
            switches += 1
        if number % dialogs_per_navigation == 0:
            title = "Save Password" if (number // dialogs_per_navigation) % 2 else "Set Homepage"
            if opened[title] < args.dialogs:
                by_close_box = opened[title] % 2 == 1
                if title == "Save Password":
                    session.dialog(2, title, SAVE_PASSWORD_CANCEL, by_close_box)
                else:
                    session.dialog(1, title, SET_HOMEPAGE_BUTTON, by_close_box)
                opened[title] += 1
        session.alive()
        if number in (args.baseline_after, TREE_SETTLED_AFTER, args.navigations) or number % 50 == 0:
            rss[number] = b.rss_kib(process.pid)
            members = b.tree_memory(process.pid)
            distinct[number] = b.distinct_memory([p.pid for p in members])[0]
            pss[number] = [(p.kind.replace("QtWebEngineProc ", ""), p.pss_kib) for p in members]
            if number == args.baseline_after:
                baseline_tree = members
            b.log(f"soak: {number} navigations, {len(session.expected_posts) - 1} snipes, "
                  f"{switches} tab switches, dialogs {opened}, main RSS {rss[number] / 1024:.1f} MiB, "
                  f"tree distinct {distinct[number] / 1024:.1f} MiB, PSS {sum(k for _, k in pss[number]) / 1024:.1f} MiB "
                  f"({', '.join(f'{name} {k / 1024:.0f}' for name, k in pss[number])}), "
                  f"{time.monotonic() - started:.0f} s")
    # Any dialogs the schedule left over (short runs).
    for title, downs, button in (("Save Password", 2, SAVE_PASSWORD_CANCEL), ("Set Homepage", 1, SET_HOMEPAGE_BUTTON)):
        while opened[title] < args.dialogs:
            session.dialog(downs, title, button, opened[title] % 2 == 1)
            opened[title] += 1

    session.alive()
    end_rss = b.rss_kib(process.pid)
    trees = (baseline_tree, b.tree_memory(process.pid))
    distinct["end"] = b.distinct_memory([p.pid for p in trees[1]])[0]
    time.sleep(0.5)  # lets the last answers arrive before counting
    exit_status = session.exit_by_menu()
    return report(args, session, server, folder, settings_before, rss, end_rss, trees, distinct, switches, opened,
                  exit_status)


def report(args, session, server, folder, settings_before, rss, end_rss, trees, distinct, switches, opened,
           exit_status):
    requests = server.recorder.all()
    problems = []

    posts = [(r.path, r.body) for r in requests if r.method == "POST"]
    for expected in session.expected_posts:
        times = posts.count(expected)
        if times != 1:
            problems.append(f"POST {expected[0]} {expected[1][:60]!r} arrived {times} times")
    unexpected = [p for p in posts if p not in session.expected_posts]
    if unexpected:
        problems.append(f"{len(unexpected)} unexpected POSTs, first {unexpected[0]!r}")

    gets = [r.path for r in requests if r.method == "GET"]
    twice = [p for p in session.navigated_paths if gets.count(p) != 1]
    if twice:
        problems.append(f"{len(twice)} pages not requested exactly once, first {twice[0]}")

    for name, before in settings_before.items():
        after = (folder.path / name).read_bytes()
        # The homepage dialog writes back what it read, line end included,
        # and adds one: only the address itself must stay the same.
        if name == "setHomepage.txt" and after.rstrip(b"\r\n") == before.rstrip(b"\r\n"):
            continue
        if after != before:
            problems.append(f"{name} changed")
    if exit_status != 0:
        problems.append(f"exit status {exit_status} after File > Exit")

    baseline = rss.get(args.baseline_after)
    growth = (end_rss - baseline) / baseline if baseline else None
    if growth is None or abs(growth) > RSS_TOLERANCE:
        problems.append(f"main RSS {end_rss / 1024:.1f} MiB at the end against "
                        f"{(baseline or 0) / 1024:.1f} MiB after {args.baseline_after} navigations")

    settled_at = min(TREE_SETTLED_AFTER, args.navigations)
    settled = distinct.get(settled_at)
    tree_growth = (distinct["end"] - settled) / settled if settled else None
    if tree_growth is None or tree_growth > TREE_TOLERANCE:
        problems.append(f"process tree's distinct pages {distinct['end'] / 1024:.1f} MiB at the end against "
                        f"{(settled or 0) / 1024:.1f} MiB after {settled_at} navigations")

    print()
    print(f"navigations typed        {len(session.navigated_paths)}")
    print(f"snipes                   {len(session.expected_posts) - 1}")
    print(f"tab switches             {switches} scheduled, {session.tab_clicks} tab clicks in all")
    print(f"dialogs opened/closed    Save Password {opened['Save Password']}, "
          f"Set Homepage {opened['Set Homepage']} (by turns button and close box)")
    print(f"POSTs received           {len(posts)} (expected {len(session.expected_posts)}, each once)")
    print(f"main RSS, MiB            after {args.baseline_after} navigations {(baseline or 0) / 1024:.1f}, "
          f"at the end {end_rss / 1024:.1f} ({growth * 100 if growth is not None else float('nan'):+.1f} %, "
          f"limit +-{RSS_TOLERANCE * 100:.0f} %)")
    print("main RSS along the run   " + ", ".join(f"{n}: {k / 1024:.0f}" for n, k in sorted(rss.items())))
    print(f"tree distinct pages, MiB after {settled_at} navigations {(settled or 0) / 1024:.1f}, at the end "
          f"{distinct['end'] / 1024:.1f} ({tree_growth * 100 if tree_growth is not None else float('nan'):+.1f} %, "
          f"limit +{TREE_TOLERANCE * 100:.0f} %)")
    print("tree distinct pages along the run, MiB   "
          + ", ".join(f"{n}: {k / 1024:.1f}" for n, k in distinct.items() if n != "end"))
    for when, tree in zip((f"after {args.baseline_after} navigations", "at the end"), trees):
        members = ", ".join(f"{p.kind.replace('QtWebEngineProc ', '')} {p.pid} {p.pss_kib / 1024:.0f}" for p in tree)
        print(f"tree PSS {when}: {sum(p.pss_kib for p in tree) / 1024:.1f} MiB ({members})")
    homepage = (folder.path / "setHomepage.txt").read_bytes()
    address, line_ends = homepage.rstrip(b"\r\n").decode("cp1252"), homepage.count(b"\r\n")
    print(f"setHomepage.txt          {address} followed by {line_ends} line ends")
    print(f"exit status              {exit_status}")
    if problems:
        print("FAILED:")
        for problem in problems:
            print(f"  {problem}")
        return 1
    print("soak: all checks passed")
    return 0


def main(argv):
    args = parse_arguments(argv)
    args.build_dir = Path(args.build_dir).resolve()
    b.ensure_display([__file__, *argv])
    work = Path(tempfile.mkdtemp(prefix="tarnwick-soak-"))
    try:
        return run(args, work)
    except Failed as failure:
        print(f"soak: FAILED: {failure}")
        return 1
    finally:
        if args.keep:
            b.log(f"soak: work folder kept: {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

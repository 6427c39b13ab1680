#!/bin/sh
# make install, start from the launcher, make uninstall: in the home folder
# that tests/isolated made for this test.
set -eu
source_dir=$1
build_dir=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

"$source_dir/scripts/install" "$build_dir" >/dev/null

program_dir=$HOME/.local/lib/tarnwick
desktop_file=$HOME/.local/share/applications/tarnwick.desktop
metainfo=$HOME/.local/share/metainfo/com.tarnwick.auctionsniper.metainfo.xml
for f in "$program_dir/tarnwick" "$program_dir/help.html" "$program_dir/tarnwick-auction.png" \
         "$HOME/.local/bin/tarnwick" "$desktop_file" "$HOME/.local/share/icons/hicolor/scalable/apps/tarnwick.svg" \
         "$metainfo"; do
    [ -f "$f" ] || fail "$f was not installed"
done
desktop-file-validate "$desktop_file" || fail "desktop-file-validate refused the entry"
grep -qx "Exec=$HOME/.local/bin/tarnwick %U" "$desktop_file" || fail "the entry does not start the launcher with its addresses"
appstreamcli validate --no-net "$metainfo" >"$HOME/validate.log" 2>&1 ||
    { cat "$HOME/validate.log" >&2; fail "appstreamcli refused the metainfo"; }
grep -q '<launchable type="desktop-id">tarnwick.desktop</launchable>' "$metainfo" ||
    fail "the metainfo does not name the menu entry"

# The launcher starts the program from its folder: the start rewrites setInit.txt there. The program
# then runs until it is asked to end, and ends as File > Exit does. A busy machine may take its time:
# the minute is only there so that a hang ends the test.
"$HOME/.local/bin/tarnwick" >"$HOME/program.log" 2>&1 &
pid=$!
ended() { status=0; wait "$pid" || status=$?; cat "$HOME/program.log" >&2; }
tries=0
until grep -qs '?source=program' "$program_dir/setInit.txt"; do
    kill -0 "$pid" 2>/dev/null || { ended; fail "the program ended by itself (status $status) instead of running"; }
    [ "$tries" -lt 600 ] || { kill -KILL "$pid"; ended; fail "the program did not start in its folder"; }
    tries=$((tries + 1))
    sleep 0.1
done
kill -TERM "$pid" 2>/dev/null || { ended; fail "the program ended by itself (status $status) instead of running"; }
tries=0
while kill -0 "$pid" 2>/dev/null; do
    [ "$tries" -lt 300 ] || { kill -KILL "$pid"; ended; fail "the program did not end when asked to"; }
    tries=$((tries + 1))
    sleep 0.1
done
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || { cat "$HOME/program.log" >&2; fail "the program ended with status $status when asked to end"; }

printf 'x\r\n' > "$program_dir/setHomepage.txt"
"$source_dir/scripts/uninstall" >/dev/null
for f in "$program_dir/tarnwick" "$program_dir/help.html" "$program_dir/tarnwick-auction.png" \
         "$HOME/.local/bin/tarnwick" "$desktop_file" "$HOME/.local/share/icons/hicolor/scalable/apps/tarnwick.svg" \
         "$metainfo" "$program_dir/.installed"; do
    [ ! -e "$f" ] || fail "$f is still there after uninstall"
done
[ -f "$program_dir/setInit.txt" ] && [ -f "$program_dir/setHomepage.txt" ] || fail "uninstall removed the settings"
echo "install, start and uninstall: ok"

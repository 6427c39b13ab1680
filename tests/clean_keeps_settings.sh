#!/bin/sh
# make clean on a configured build folder that holds the settings files of
# `make run`: they stay byte for byte, with their mode, a link as a link;
# everything the build made goes. A folder without settings goes whole.
set -eu
source_dir=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-clean.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

build=$scratch/build
sanitize=$scratch/build-sanitize
cmake -S "$source_dir" -B "$build" -G Ninja -DTARNWICK_CORE_ONLY=ON >"$scratch/configure.log" 2>&1 ||
    { cat "$scratch/configure.log" >&2; fail "cmake could not configure $build"; }
cmake -S "$source_dir" -B "$sanitize" -G Ninja -DTARNWICK_CORE_ONLY=ON >"$scratch/configure.log" 2>&1 ||
    { cat "$scratch/configure.log" >&2; fail "cmake could not configure $sanitize"; }
# What a build leaves beside the configured files: objects, the program, a
# tool folder of the bench.
mkdir -p "$build/src/CMakeFiles/tarnwick.dir/app" "$build/bench-tools"
printf 'object' > "$build/src/CMakeFiles/tarnwick.dir/app/main.cpp.o"
printf 'program' > "$build/src/tarnwick"
printf 'tool' > "$build/bench-tools/tarnwick-xprobe"

# The settings files as the program writes them: CR LF text, the credentials
# (with a NUL and bytes above 127) readable by their owner alone, and the
# start page a link into a synced folder.
mkdir -p "$scratch/expected" "$scratch/synced"
printf 'https://www.tarnwick.com?source=program\r\n' > "$scratch/expected/setInit.txt"
printf 'jo\000\351\377,pw\r\n' > "$scratch/expected/pd1.txt"
printf 'https://www.ebay.de/\r\n' > "$scratch/synced/setHomepage.txt"
cp "$scratch/expected/setInit.txt" "$scratch/expected/pd1.txt" "$build/src/"
chmod 600 "$build/src/pd1.txt"
ln -s "$scratch/synced/setHomepage.txt" "$build/src/setHomepage.txt"
# Links the user left in the build folder, to a folder and to a file of
# theirs elsewhere: the links go, never what they point to.
mkdir -p "$scratch/elsewhere/inner"
printf 'notes\n' > "$scratch/elsewhere/notes.txt"
printf 'deeper\n' > "$scratch/elsewhere/inner/deeper.txt"
printf 'log\n' > "$scratch/elsewhere.log"
ln -s "$scratch/elsewhere" "$build/linked-folder"
ln -s "$scratch/elsewhere" "$build/src/CMakeFiles/linked-folder"
ln -s "$scratch/elsewhere.log" "$build/linked.log"

make -C "$source_dir" clean BUILD_DIR="$build" SANITIZE_DIR="$sanitize" >/dev/null

cmp "$scratch/expected/setInit.txt" "$build/src/setInit.txt" || fail "setInit.txt changed"
cmp "$scratch/expected/pd1.txt" "$build/src/pd1.txt" || fail "pd1.txt changed"
[ "$(stat -c %a "$build/src/pd1.txt")" = 600 ] || fail "pd1.txt is no longer readable by its owner alone"
[ -L "$build/src/setHomepage.txt" ] || fail "setHomepage.txt is no longer a link"
[ "$(cat "$scratch/synced/setHomepage.txt")" = "$(printf 'https://www.ebay.de/\r\n')" ] || fail "the link's target changed"
[ "$(cat "$scratch/elsewhere/notes.txt" 2>/dev/null)" = notes ] || fail "a file in a folder linked from the build folder is gone"
[ "$(cat "$scratch/elsewhere/inner/deeper.txt" 2>/dev/null)" = deeper ] ||
    fail "a file deeper in a folder linked from the build folder is gone"
[ "$(cat "$scratch/elsewhere.log" 2>/dev/null)" = log ] || fail "a file linked from the build folder is gone"
left=$(cd "$build" && find . -mindepth 1 | sort | tr '\n' ' ')
[ "$left" = "./src ./src/pd1.txt ./src/setHomepage.txt ./src/setInit.txt " ] || fail "left in the build folder: $left"
[ ! -e "$sanitize" ] || fail "$sanitize is still there"
echo "make clean keeps the settings files: ok"

#!/bin/sh
# make deb's package, built in the home folder that tests/isolated made for
# this test: its files, its control fields, lintian's verdict, and that what
# it installs works where it lands.
set -eu
source_dir=$1
version=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

"$source_dir/scripts/deb" "$HOME/build" >"$HOME/deb.out" 2>&1 || { cat "$HOME/deb.out" >&2; fail "make deb failed"; }
arch=$(dpkg --print-architecture)
deb=$HOME/build/tarnwick_${version}_${arch}.deb
[ -f "$deb" ] || fail "no $deb (the build folder holds: $(ls "$HOME/build"))"
[ ! -e "$HOME/build/deb" ] || fail "the package's build folder was left behind"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tarnwick ] || fail "Package is $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version is $(field Version), the program's is $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is $(field Architecture)"
[ "$(field Section)" = web ] || fail "Section is $(field Section)"
# Found by dpkg-shlibdeps from the program itself.
for needed in libc6 libqt6core6 libqt6webenginewidgets6 libqt6widgets6; do
    field Depends | tr ',' '\n' | grep -q "^ *$needed " || fail "Depends lacks $needed: $(field Depends)"
done

# Every file and link it installs, and nothing else (no settings file, nothing
# outside /usr).
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { line = $1 " " $2 " " $6; if ($7 == "->") line = line " -> " $8; print line }' | sort > "$HOME/files"
sort > "$HOME/expected" <<LIST
-rw-r--r-- root/root ./usr/lib/tarnwick/help.html
-rw-r--r-- root/root ./usr/lib/tarnwick/tarnwick-auction.png
-rw-r--r-- root/root ./usr/lib/tarnwick/tarnwick-service.png
-rwxr-xr-x root/root ./usr/lib/tarnwick/tarnwick
lrwxrwxrwx root/root ./usr/bin/tarnwick -> ../lib/tarnwick/tarnwick
-rw-r--r-- root/root ./usr/share/applications/tarnwick.desktop
-rw-r--r-- root/root ./usr/share/icons/hicolor/scalable/apps/tarnwick.svg
-rw-r--r-- root/root ./usr/share/icons/hicolor/16x16/apps/tarnwick.png
-rw-r--r-- root/root ./usr/share/icons/hicolor/22x22/apps/tarnwick.png
-rw-r--r-- root/root ./usr/share/icons/hicolor/24x24/apps/tarnwick.png
-rw-r--r-- root/root ./usr/share/icons/hicolor/32x32/apps/tarnwick.png
-rw-r--r-- root/root ./usr/share/icons/hicolor/48x48/apps/tarnwick.png
-rw-r--r-- root/root ./usr/share/icons/hicolor/64x64/apps/tarnwick.png
-rw-r--r-- root/root ./usr/share/icons/hicolor/128x128/apps/tarnwick.png
-rw-r--r-- root/root ./usr/share/icons/hicolor/256x256/apps/tarnwick.png
-rw-r--r-- root/root ./usr/share/metainfo/com.tarnwick.auctionsniper.metainfo.xml
-rw-r--r-- root/root ./usr/share/man/man1/tarnwick.1.gz
-rw-r--r-- root/root ./usr/share/doc/tarnwick/copyright
-rw-r--r-- root/root ./usr/share/doc/tarnwick/changelog.gz
LIST
diff -u "$HOME/expected" "$HOME/files" >&2 || fail "the package's files differ from the list above"

lintian --fail-on error "$deb" >"$HOME/lintian.out" 2>&1 || { cat "$HOME/lintian.out" >&2; fail "lintian found errors"; }
! grep -q '^E:' "$HOME/lintian.out" || { cat "$HOME/lintian.out" >&2; fail "lintian found errors"; }

# What it installs, unpacked: the menu entry starts the program on the PATH,
# the software centre's file and the manual page pass their checkers, each
# icon has the size its folder says, and the program is this version.
root=$HOME/unpacked
dpkg-deb -x "$deb" "$root"
desktop_file=$root/usr/share/applications/tarnwick.desktop
desktop-file-validate "$desktop_file" || fail "desktop-file-validate refused the entry"
grep -qx 'Exec=tarnwick %U' "$desktop_file" || fail "the entry does not start tarnwick from the PATH"
appstreamcli validate --no-net "$root/usr/share/metainfo/com.tarnwick.auctionsniper.metainfo.xml" \
    >"$HOME/validate.log" 2>&1 || { cat "$HOME/validate.log" >&2; fail "appstreamcli refused the metainfo"; }
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$root/usr/share/man/man1/tarnwick.1.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the manual page has faults: $warnings"
for size in 16 22 24 32 48 64 128 256; do
    file "$root/usr/share/icons/hicolor/${size}x${size}/apps/tarnwick.png" | grep -q "PNG image data, $size x $size," ||
        fail "the ${size}x${size} icon is not $size pixels square"
done
[ "$("$root/usr/bin/tarnwick" --version)" = "tarnwick $version" ] || fail "the installed program is not version $version"
"$root/usr/bin/tarnwick" --help | grep -qF 'installed for all users) in $XDG_CONFIG_HOME/tarnwick' ||
    fail "--help does not say where an installed copy keeps its settings"
echo "make deb: $deb ok"

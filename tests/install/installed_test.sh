#!/bin/sh
# Installs the build into DESTDIR, checks the menu entry and the metainfo,
# then runs the installed program's tests as a user who cannot write the
# installed folder, and checks that nothing under it changed.
#   installed_test.sh BUILD_DIR DESTDIR PKGDIR TEST_PROGRAM
set -eu
build=$1 destdir=$2 pkgdir=$3 tests=$4
prefix=$destdir/usr

rm -rf "$destdir"
DESTDIR=$destdir cmake --install "$build" --prefix /usr >/dev/null

# The launcher, the menu entry and its icons, the metainfo.
[ "$(readlink "$prefix/bin/quintrel")" = "../$pkgdir/quintrel" ] || {
    echo "bin/quintrel is not a relative link to the program"; exit 1; }
[ "$(readlink "$prefix/bin/quintrel-convert")" = "../$pkgdir/quintrel-convert" ] || {
    echo "bin/quintrel-convert is not a relative link to the program"; exit 1; }
# Through the link the command line still finds its folder (its version file).
"$prefix/bin/quintrel-convert" --version | grep -qx "quintrel-convert $(head -n1 "$prefix/$pkgdir/vertxt.ver")" || {
    echo "bin/quintrel-convert --version does not read the installed vertxt.ver"; exit 1; }
desktop-file-validate "$prefix/share/applications/org.quintrel.Quintrel.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/org.quintrel.Quintrel.metainfo.xml"
grep -qx 'Exec=quintrel %F' "$prefix/share/applications/org.quintrel.Quintrel.desktop"
[ -s "$prefix/share/icons/hicolor/scalable/apps/org.quintrel.Quintrel.svg" ]
[ -s "$prefix/share/icons/hicolor/256x256/apps/org.quintrel.Quintrel.png" ]

# The installed folder's own encoder.ini, which a user's copy starts from.
printf '[setup]\nlock=0\n' > "$prefix/$pkgdir/encoder.ini"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
mkdir -m 700 "$work/home" "$work/run"
snapshot() { (cd "$prefix" && find . -printf '%p %y %m %s %T@\n' | sort); }
snapshot > "$work/before"

# A fresh home: no user-dirs.dirs, so the music folder is ~/Music.
set -- env -i PATH="$PATH" LANG=C.UTF-8 HOME="$work/home" XDG_RUNTIME_DIR="$work/run" \
    QT_QPA_PLATFORM=offscreen QUINTREL_HEADLESS=1 TMPDIR="$work"
if [ "$(id -u)" -eq 0 ]; then
    command -v setpriv >/dev/null || { echo "SKIP: setpriv (util-linux) is needed to run as nobody"; exit 77; }
    id nobody >/dev/null 2>&1 || { echo "SKIP: there is no user nobody"; exit 77; }
    chown nobody "$work/home" "$work/run"
    chmod 1777 "$work"
    set -- setpriv --reuid=nobody --regid="$(id -gn nobody)" --clear-groups "$@"
else
    # Not root: the installed folder made read-only does the same.
    chmod -R a-w "$prefix/$pkgdir"
fi
status=0
"$@" "$tests" || status=$?
# A file opened from the command line, and one handed over by a second start.
mkdir -m 777 "$work/open"
"$@" sh "$(dirname "$0")/open_file_test.sh" "$prefix/bin/quintrel" "$work/open" || status=1
[ "$(id -u)" -eq 0 ] || chmod -R u+w "$prefix/$pkgdir"

snapshot > "$work/after"
if ! cmp -s "$work/before" "$work/after"; then
    echo "the installed folder changed:"
    diff "$work/before" "$work/after" || true
    exit 1
fi
exit $status

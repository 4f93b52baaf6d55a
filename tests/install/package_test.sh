#!/bin/sh
# Builds the Debian package and checks what it holds and needs.
#   package_test.sh BUILD_DIR PKGDIR "ICON SIZES"
set -eu
build=$1 pkgdir=$2 sizes=$3
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log"; exit 1; }
deb=$(ls "$out"/quintrel_*.deb)
dpkg-deb -c "$deb" | awk '{print $6 ($7 ? " " $7 " " $8 : "")}' | sed 's|^\./|/|' > "$out/list"

expect() {
    grep -qx "$1" "$out/list" || { echo "missing from the package: $1"; cat "$out/list"; exit 1; }
}
for f in quintrel quintrel-convert fennick-cli trakkon-cli mac aacenc32 libFennick.so libTrakkon.so \
    libProfileCreator.so lame_enc.so Zorbinogg.so vertxt.ver ASPI/README.txt; do
    expect "/usr/$pkgdir/$f"
done
expect "/usr/$pkgdir/WMVFiles/"
expect "/usr/$pkgdir/BMPFlag/"
expect "/usr/bin/quintrel -> ../$pkgdir/quintrel"
expect "/usr/bin/quintrel-convert -> ../$pkgdir/quintrel-convert"
expect "/usr/share/applications/org.quintrel.Quintrel.desktop"
expect "/usr/share/metainfo/org.quintrel.Quintrel.metainfo.xml"
expect "/usr/share/icons/hicolor/scalable/apps/org.quintrel.Quintrel.svg"
expect "/usr/share/doc/quintrel/copyright"
expect "/usr/share/doc/quintrel/changelog.gz"
expect "/usr/share/man/man1/quintrel.1.gz"
expect "/usr/share/man/man1/quintrel-convert.1.gz"
for s in $sizes; do
    expect "/usr/share/icons/hicolor/${s}x$s/apps/org.quintrel.Quintrel.png"
done
# No test program, no build folder path.
if grep -q "_tests\|/install-test/" "$out/list"; then
    echo "the package holds test files:"; grep "_tests\|/install-test/" "$out/list"; exit 1
fi

# Dependencies: shlibdeps found the libraries; the encoder programs are named.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for d in libqt6widgets6 libavcodec59 libcdio19 libcdio-paranoia2 libtag1v5 libvorbisenc2 \
    libmp3lame0 libcurl4 lame vorbis-tools; do
    echo "$depends" | grep -q "\b$d\b" || { echo "Depends lacks $d"; exit 1; }
done

# The copyright file is machine-readable and names the licence of what the
# program links; the private libraries need no linker cache.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/quintrel/copyright > "$out/copyright"
head -n1 "$out/copyright" | grep -q "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ||
    { echo "the copyright file is not machine-readable"; exit 1; }
for l in "License: GPL-3+" libcdio FFmpeg; do
    grep -q "$l" "$out/copyright" || { echo "the copyright file lacks $l"; exit 1; }
done
mkdir "$out/control"
dpkg-deb -e "$deb" "$out/control"
if grep -rq ldconfig "$out/control"; then
    echo "the package runs ldconfig for its private libraries:"; grep -r ldconfig "$out/control"; exit 1
fi

# Lintian: no error and no warning (informational tags are listed).
if command -v lintian >/dev/null; then
    lintian --fail-on error,warning --display-info "$deb" || { echo "lintian found errors or warnings"; exit 1; }
else
    echo "lintian is not installed: not checked"
fi
#!/usr/bin/env bash
# Makes the release set in dist/, every file named with the version from
# CMakeLists.txt's project():
#   yexintro_VERSION_amd64.deb      the Debian package (CPack; see packaging/)
#   yexintro_VERSION_arm64.deb, yexintro_VERSION_armhf.deb
#                                   the same for ARM (a Raspberry Pi), cross-built
#                                   with the arm64 and armhf presets
#   yexintro-VERSION-dos.zip        YEXINTRO.EXE, dosbox.conf, README.TXT
#   yexintro-VERSION-windows-x86_64.zip
#                                   yexintro.exe, yex-sc5.exe, README.TXT and
#                                   the linked libraries' licences
#   yexintro-VERSION-web.tar.gz     the static site, in yexintro-VERSION-web/,
#                                   with the version in its VERSION file
#   SHA256SUMS                      of all of the above
# The archives are reproducible: their files carry the time of the last
# commit (SOURCE_DATE_EPOCH, when set, wins), sorted, owned by root.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
version=$(sed -nE 's/^project\(yexintro VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "dist: no version in CMakeLists.txt's project()" >&2; exit 1; }
dist=$PWD/dist
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

step() { printf '\n=== %s\n' "$*" >&2; }
build() {  # preset
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
}
# Text for DOS and Windows: CR LF line ends.
crlf() { sed 's/\r*$/\r/' "$1" >"$2"; }
# Every file of a staged folder at the same time, for reproducible archives.
same_time() { find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +; }

rm -rf "$dist"
mkdir -p "$dist"

step "the Debian package"
# The package carries the web site for `yexintro make` (YEX_INSTALL_SITE,
# build/web/site): it is built first.
build web
build default
(cd build/default && cpack -G DEB -B "$stage/deb" >/dev/null)
cp "$stage"/deb/yexintro_"$version"_*.deb "$dist/"

step "the Debian packages for ARM"
# Cross-built here (scripts/arm-deps.sh, which install-deps.sh runs, sets
# them up); they carry the same site, and the DOS program built by this
# machine's g++.
for arch in arm64 armhf; do
  cmake --preset "$arch" >/dev/null
  cmake --build --preset "$arch" -j "$jobs" --target yexintro yex-sc5 yex_man yex_icons
  (cd "build/$arch" && cpack -G DEB -B "$stage/deb-$arch" >/dev/null)
  cp "$stage/deb-$arch/yexintro_${version}_$arch.deb" "$dist/"
done

step "the DOS program"
build dos
dos=$stage/dos
mkdir -p "$dos"
cp build/dos/YEXINTRO.EXE "$dos/"
crlf dos/dosbox.conf "$dos/dosbox.conf"
sed "s/@VERSION@/$version/g" packaging/dist/README-dos.txt >"$stage/README-dos.txt"
crlf "$stage/README-dos.txt" "$dos/README.TXT"
same_time "$dos"
(cd "$dos" && zip -X -q "$dist/yexintro-$version-dos.zip" README.TXT YEXINTRO.EXE dosbox.conf)

step "the Windows programs"
build windows
win=$stage/windows
mkdir -p "$win/LICENCES"
cp build/windows/yexintro.exe build/windows/yex-sc5.exe "$win/"
sed "s/@VERSION@/$version/g" packaging/dist/README-windows.txt >"$stage/README-windows.txt"
crlf "$stage/README-windows.txt" "$win/README.TXT"
for licence in build/windows/deps/prefix/licences/*.txt; do
  crlf "$licence" "$win/LICENCES/$(basename "$licence" .txt | tr '[:lower:]' '[:upper:]').TXT"
done
same_time "$win"
# The licences in a fixed order, for the same archive every time.
(cd "$win" && find LICENCES -type f | LC_ALL=C sort |
  zip -X -q "$dist/yexintro-$version-windows-x86_64.zip" README.TXT yexintro.exe yex-sc5.exe -@)

step "the web site"
web=$stage/yexintro-$version-web
cp -r build/web/site "$web"
# The release the site is, for whoever serves it.
echo "$version" >"$web/VERSION"
same_time "$web"
tar --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner -C "$stage" \
  -cf - "yexintro-$version-web" | gzip -9n >"$dist/yexintro-$version-web.tar.gz"

(cd "$dist" && sha256sum -- * >SHA256SUMS)
step "dist/"
(cd "$dist" && ls -l && cat SHA256SUMS) >&2

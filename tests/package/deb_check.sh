#!/usr/bin/env bash
# Makes the Debian package with CPack and holds it to what it should be:
# named yexintro_VERSION_ARCH.deb, depending on exactly the libraries the
# programs link (found by dpkg-shlibdeps), suggesting ffmpeg and nothing
# else, carrying the web site for `yexintro make`, its programs built with
# Debian's hardening flags, and passing lintian without errors or warnings
# (nor its notes on hardening). ARCH is that of a cross build (the arm64
# and armhf presets); this machine's when left out.
#   deb_check.sh BUILD_DIR VERSION OUTDIR [ARCH]
set -euo pipefail
build=$1
version=$2
out=$3
arch=${4:-$(dpkg --print-architecture)}
[ -f "$build/CMakeCache.txt" ] || { echo "SKIPPED: $build is not a build folder (a cross build's test makes it)"; exit 77; }
for tool in cpack dpkg-deb dpkg-shlibdeps lintian; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done

# The site the package carries is the web preset's (ctest runs this after
# web_page, which builds it; alone, it is built here).
site=$(cd "$(dirname "$0")/../.." && pwd)/build/web/site
if [ ! -f "$site/index.html" ]; then
  command -v em++ >/dev/null || { echo "SKIPPED: no web site in $site, and no Emscripten to build it"; exit 77; }
  (cd "$(dirname "$0")/../.." && cmake --preset web >/dev/null && cmake --build --preset web >/dev/null)
fi

rm -rf "$out"
mkdir -p "$out"
(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log"; exit 1; }
deb="$out/yexintro_${version}_${arch}.deb"
[ -f "$deb" ] || { echo "deb: no $deb; CPack made: $(ls "$out")"; exit 1; }

failures=0
fail() { echo "deb: $*"; failures=$((failures + 1)); }
field() { dpkg-deb -f "$deb" "$1"; }

[ "$(field Package)" = yexintro ] || fail "the package is called '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "the package's version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$arch" ] || fail "the package's architecture is '$(field Architecture)'"

# The libraries each program needs, as the dynamic linker will load them.
depends=$(field Depends | tr ',' '\n' | sed -E 's/^ *//; s/ .*//' | sort)
for wanted in libsdl2-2.0-0 libgif7 libpng16-16 libimagequant0 zlib1g libstdc++6 libc6; do
  grep -qx "$wanted" <<<"$depends" || fail "Depends lacks $wanted: $(field Depends)"
done
unexpected=$(grep -vxE 'libsdl2-2.0-0|libgif7|libpng16-16|libimagequant0|zlib1g|libstdc\+\+6|libc6|libgcc-s1' <<<"$depends" || true)
[ -z "$unexpected" ] || fail "Depends names packages the programs do not link: $unexpected"
grep -q '(>= ' <<<"$(field Depends)" || fail "Depends has no versions: not from dpkg-shlibdeps"
[ "$(field Suggests)" = ffmpeg ] || fail "Suggests is '$(field Suggests)', not ffmpeg"
for f in Recommends Pre-Depends Conflicts Breaks; do
  [ -z "$(field "$f")" ] || fail "the package has $f: $(field "$f")"
done

# The files are where a system wants them, owned by root.
listing=$(dpkg-deb -c "$deb")
grep -vqE ' root/root ' <<<"$listing" && fail "files not owned by root: $(grep -vE ' root/root ' <<<"$listing" | head -3)"
grep -vE '\./usr/' <<<"$listing" | grep -vqE ' \./$' && fail "files outside /usr: $(grep -vE '\./usr/| \./$' <<<"$listing" | head -3)"
for f in usr/bin/yexintro usr/bin/yex-sc5 usr/share/doc/yexintro/copyright usr/share/doc/yexintro/changelog.gz \
    usr/share/man/man1/yexintro.1.gz usr/share/applications/org.yexintro.YexIntro.desktop; do
  grep -q " \./$f\$" <<<"$listing" || fail "the package lacks /$f"
done
# Stripped, as Debian ships programs.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work"
declare -A machine=([amd64]="X86-64" [arm64]="AArch64" [armhf]="ARM")
for p in yexintro yex-sc5; do
  elf=$work/usr/bin/$p
  # Built for the package's architecture (a cross build's for ARM).
  if [ -n "${machine[$arch]:-}" ]; then
    readelf -hW "$elf" | grep -qE "Machine: .*${machine[$arch]}\$" ||
      fail "/usr/bin/$p is not built for $arch: $(readelf -hW "$elf" | grep Machine)"
  fi
  # Not through a pipe, where readelf, cut off by grep -q, would end on
  # SIGPIPE and pipefail would take the section as not found.
  grep -q '\.debug_info' <(readelf -S "$elf") && fail "/usr/bin/$p is not stripped"
  # Hardened as dpkg-buildflags' hardening=+all builds: relocations read-only
  # and bound at start, the checking variants of the C library's functions.
  # (Read whole first: grep -q would stop readelf with SIGPIPE.)
  headers=$(readelf -lW "$elf") dynamic=$(readelf -dW "$elf") symbols=$(readelf --dyn-syms -W "$elf")
  grep -q 'GNU_RELRO' <<<"$headers" || fail "/usr/bin/$p has no read-only relocations (-z relro)"
  grep -qE '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' <<<"$dynamic" || fail "/usr/bin/$p is not bound at start (-z now)"
  grep -qE ' __[a-z0-9_]+_chk(@|$)' <<<"$symbols" || fail "/usr/bin/$p calls no fortified functions (_FORTIFY_SOURCE)"
  grep -q ' __stack_chk_fail' <<<"$symbols" || fail "/usr/bin/$p has no stack protector"
done
# The site `yexintro make` copies, as it finds it beside the program.
for f in index.html yex.js yex.wasm page.js; do
  [ -f "$work/usr/share/yexintro/site/$f" ] || fail "the package lacks /usr/share/yexintro/site/$f (the web site for yexintro make)"
done

# Errors and warnings fail; pedantic and informational notes are printed.
if ! lintian --display-info --fail-on error,warning --info "$deb" >"$out/lintian.txt" 2>&1; then
  grep -E '^[EW]:' "$out/lintian.txt" || cat "$out/lintian.txt"
  fail "lintian reports errors or warnings"
fi
if grep -E '^.: yexintro.*hardening-' "$out/lintian.txt"; then
  fail "lintian finds the programs not hardened"
fi

if [ "$failures" -gt 0 ]; then
  echo "deb: $failures checks failed"
  exit 1
fi
echo "deb: $(basename "$deb") ($(stat -c %s "$deb") bytes), Depends: $(field Depends); Suggests: ffmpeg; lintian clean"

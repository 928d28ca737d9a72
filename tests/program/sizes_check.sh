#!/usr/bin/env bash
# scripts/sizes.sh --check on a small tree of its own (a page, an EXE, a
# site and the libraries' source records), so that no build is needed: the
# compiled files' figures count only between builds of the same versions,
# the page's own files always.
# Usage: sizes_check.sh SOURCE_DIR
set -euo pipefail
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

dsc() {  # source version
  printf 'Format: 3.0 (quilt)\nSource: %s\nVersion: %s\n' "$1" "$2" >"$work/build/web/web-libs/src/$1_$2.dsc"
}
dsc_swap() {  # source version: that source, in another version
  rm -f "$work/build/web/web-libs/src/$1_"*.dsc
  dsc "$1" "$2"
}
sized() {  # file bytes
  mkdir -p "$(dirname "$1")"
  head -c "$2" /dev/zero | tr '\0' x >"$1"
}
fresh() {  # the tree as the page's figures were taken
  rm -rf "$work/scripts" "$work/build" "$work/docs"
  mkdir -p "$work/scripts" "$work/docs" "$work/build/dos" "$work/build/web/site" "$work/build/web/web-libs/src"
  cp "$src/scripts/sizes.sh" "$work/scripts/"
  printf '# t\n\n<!-- sizes:dos:begin -->\n<!-- sizes:dos:end -->\n\n<!-- sizes:web:begin -->\n<!-- sizes:web:end -->\n\n<!-- sizes:pages:begin -->\n<!-- sizes:pages:end -->\n' \
    >"$work/docs/MEASUREMENTS.md"
  sized "$work/build/dos/YEXINTRO.EXE" 1000
  sized "$work/build/web/site/yex.wasm" 3000
  sized "$work/build/web/site/yex.js" 2000
  sized "$work/build/web/site/page.js" 500
  sized "$work/build/web/site/index.html" 100
  # The rest of what the pages load, which their figures sum.
  local f
  for f in style.css effects.js sw.js fonts/DejaVuSansMono-ASCII.woff2 make.html make.css make.js site-files.js zip.js \
    maker.js maker.wasm gif_worker.js gif.js gif.wasm; do
    sized "$work/build/web/site/$f" 50
  done
  rm -f "$work"/build/web/web-libs/src/*.dsc
  dsc libpng1.6 1.6.39-2+deb12u6
  dsc zlib 1:1.2.13.dfsg-1
  "$work/scripts/sizes.sh" --update 2>/dev/null
}

failures=0
# name | what changes after the figures were taken | --check's exit code
while IFS='|' read -r name change want; do
  fresh
  (cd "$work" && eval "$change")
  got=0
  "$work/scripts/sizes.sh" --check >"$work/out.txt" 2>&1 || got=$?
  if [ "$got" -ne "$want" ]; then
    echo "sizes_check: $name: --check exited $got, not $want"
    sed 's/^/  /' "$work/out.txt"
    failures=$((failures + 1))
  fi
done <<'CASES'
nothing|:|0
the wasm from the same sources|sized build/web/site/yex.wasm 3001|1
the wasm from a newer libpng|dsc_swap libpng1.6 1.6.39-2+deb12u7; sized build/web/site/yex.wasm 3041; sized build/web/site/yex.js 2001|0
the page, with a newer libpng|dsc_swap libpng1.6 1.6.39-2+deb12u7; sized build/web/site/page.js 501|1
a file more in the site, with a newer libpng|dsc_swap libpng1.6 1.6.39-2+deb12u7; sized build/web/site/new.css 5|1
the EXE|sized build/dos/YEXINTRO.EXE 1002|1
the maker's wasm from the same sources|sized build/web/site/maker.wasm 4000|1
CASES

[ "$failures" -eq 0 ] || exit 1
echo "sizes_check: every case as it should be"

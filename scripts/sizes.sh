#!/usr/bin/env bash
# The sizes docs/MEASUREMENTS.md gives for what the dos and web presets build: the
# EXE's size, and the site's files with their bytes and gzipped bytes
# (gzip -9), and what each page of the site sends, gzipped. Builds nothing;
# reads build/dos/YEXINTRO.EXE and build/web/site/.
#
#   scripts/sizes.sh            print both blocks
#   scripts/sizes.sh --update   rewrite them in docs/MEASUREMENTS.md
#   scripts/sizes.sh --check    exit 1 when that page differs (77 when the
#                               built files are not there)
#
# There each block sits between `<!-- sizes:NAME:begin -->` and
# `<!-- sizes:NAME:end -->`, NAME being dos, web or pages.
#
# What the compilers make depends on which Debian packages built it: each
# block names them (the compiler's, and for the web the sources of libpng
# and zlib it built), and --check compares the compiled files' figures only
# where this machine has those same versions; the files that are our own
# (the page, its style, its fonts) are compared always.
set -euo pipefail
cd "$(dirname "$0")/.."

doc=docs/MEASUREMENTS.md
exe=build/dos/YEXINTRO.EXE
site=build/web/site

fail() { echo "sizes: $*" >&2; exit "${code:-2}"; }

# "name version" of Debian packages, comma-separated.
versions_of() {
  local p out=""
  for p in "$@"; do
    out+="${out:+, }$p $(dpkg-query -W -f='${Version}' "$p" 2>/dev/null || echo unknown)"
  done
  echo "$out"
}

# The package of the program a command runs (g++ -> g++-12).
package_of() {
  local file
  file=$(readlink -f "$(command -v "$1")") || return 0
  dpkg-query -S "$file" 2>/dev/null | sed -n '1s/:.*//p'
}

# The Debian source package versions web-libs.sh built the libraries from.
web_sources() {
  local dsc out=""
  for dsc in "$site"/../web-libs/src/*.dsc; do
    [ -f "$dsc" ] || continue
    out+="${out:+ and }$(sed -n 's/^Source: //p' "$dsc") $(sed -n 's/^Version: //p' "$dsc")"
  done
  echo "${out:-unknown}"
}

built_with_dos() {
  echo "Built with $(versions_of $(package_of g++) binutils)."
}

# Emscripten and every package it runs (clang, lld, binaryen, node) but Python.
built_with_web() {
  local deps
  deps=$(dpkg-query -W -f='${Depends}' emscripten 2>/dev/null | tr ',' '\n' |
    sed -E 's/^ *//; s/[ :].*//' | grep -vx 'python3' | LC_ALL=C sort | tr '\n' ' ')
  echo "Built with $(versions_of emscripten $deps), from the sources of $(web_sources):"
}

# The lines of a block that the compilers decide (with their "Built with"):
# compared only between builds of the same versions.
compiled_lines='^Built with |^`YEXINTRO\.EXE` is |^\| `(yex|maker|gif)\.(wasm|js)` \||^\| all \||^\| `(index|make)\.html` \|'

commas() { sed -e ':a' -e 's/\B[0-9]\{3\}\>/,&/' -e 'ta' <<<"$1"; }

block_dos() {
  echo "\`YEXINTRO.EXE\` is $(commas "$(stat -c %s "$exe")") bytes."
  built_with_dos
}

# Largest first; paths as they are under the site folder.
block_web() {
  local path bytes packed total=0 total_packed=0
  built_with_web
  echo
  echo "| file | bytes | gzipped |"
  echo "|---|---|---|"
  while IFS=$'\t' read -r bytes path; do
    packed=$(gzip -9 -n -c "$site/$path" | wc -c)
    total=$((total + bytes)) total_packed=$((total_packed + packed))
    echo "| \`$path\` | $(commas "$bytes") | $(commas "$packed") |"
  done < <(cd "$site" && find . -type f -printf '%s\t%P\n' | LC_ALL=C sort -t$'\t' -k1,1nr -k2,2)
  echo "| all | $(commas "$total") | $(commas "$total_packed") |"
}

# The files each page loads: to open and play; the maker's GIF besides
# (its worker and module, fetched for a download); and the whole site, which
# the maker keeps for offline use and puts in the download.
page_index="index.html style.css page.js effects.js yex.js yex.wasm fonts/DejaVuSansMono-ASCII.woff2 sw.js"
page_make="make.html style.css make.css make.js page.js effects.js site-files.js zip.js maker.js maker.wasm
  yex.js yex.wasm index.html fonts/DejaVuSansMono-ASCII.woff2 sw.js"
page_gif="gif_worker.js gif.js gif.wasm"

gzipped() {  # the site's FILES, each gzipped, in all
  local f n=0
  for f in "$@"; do n=$((n + $(gzip -9 -n -c "$site/$f" | wc -c))); done
  echo "$n"
}

block_pages() {
  local all
  all=$(cd "$site" && find . -type f -printf '%P\n' | LC_ALL=C sort)
  built_with_web
  echo
  echo "| page | to open and play | with the GIF made | with the whole site kept for offline use |"
  echo "|---|---|---|---|"
  # shellcheck disable=SC2086
  echo "| \`index.html\` | $(commas "$(gzipped $page_index)") | | |"
  # shellcheck disable=SC2086
  echo "| \`make.html\` | $(commas "$(gzipped $page_make)") | $(commas "$(gzipped $page_make $page_gif)") |" \
    "$(commas "$(gzipped $all)") |"
}

built_with_pages() { built_with_web; }

# The page with every block replaced by what the files say now.
updated_doc() {
  local name
  local -A blocks=()
  for name in dos web pages; do
    grep -qx "<!-- sizes:$name:begin -->" "$doc" || fail "$doc has no '<!-- sizes:$name:begin -->' line"
    grep -qx "<!-- sizes:$name:end -->" "$doc" || fail "$doc has no '<!-- sizes:$name:end -->' line"
    blocks[$name]=$("block_$name")
  done
  BLOCK_DOS=${blocks[dos]} BLOCK_WEB=${blocks[web]} BLOCK_PAGES=${blocks[pages]} awk '
    match($0, /^<!-- sizes:[a-z]+:begin -->$/) {
      name = substr($0, 12, RLENGTH - 21)
      print
      print ENVIRON["BLOCK_" toupper(name)]
      skipping = 1
      next
    }
    /^<!-- sizes:[a-z]+:end -->$/ { skipping = 0 }
    !skipping' "$doc"
}

need_built() {
  [ -f "$exe" ] || code=${1:-2} fail "$exe is not built (cmake --preset dos && cmake --build --preset dos)"
  [ -d "$site" ] || code=${1:-2} fail "$site is not built (cmake --preset web && cmake --build --preset web)"
}

case "${1:-}" in
  "")
    need_built
    block_dos
    echo
    block_web
    echo
    block_pages
    ;;
  --update | --check)
    [ "$1" = --check ] && need_built 77 || need_built
    tmp=$(mktemp "$doc.XXXXXX")
    trap 'rm -f "$tmp"' EXIT
    updated_doc >"$tmp"
    if [ "$1" = --check ]; then
      # A block whose "Built with" differs was made by other versions: its
      # compiled files are not compared.
      skip=""
      for name in dos web pages; do
        said=$(sed -n "/^<!-- sizes:$name:begin -->\$/,/^<!-- sizes:$name:end -->\$/p" "$doc" | grep '^Built with ' || true)
        now=$("built_with_$name")
        if [ "$said" != "$now" ]; then
          echo "sizes: the $name block's compiled files are not compared: $doc's are from" >&2
          echo "  ${said:-(no versions)}" >&2
          echo "  this build is from" >&2
          echo "  $now" >&2
          skip+=" $name"
        fi
      done
      only_comparable() {  # file: its lines, less the compiled ones of the skipped blocks
        awk -v skip="$skip" -v compiled="$compiled_lines" '
          match($0, /^<!-- sizes:[a-z]+:begin -->$/) { name = substr($0, 12, RLENGTH - 21) }
          /^<!-- sizes:[a-z]+:end -->$/ { name = "" }
          name != "" && index(skip " ", " " name " ") && $0 ~ compiled { next }
          { print }' "$1"
      }
      if ! diff -u --label "$doc" --label "the built files" <(only_comparable "$doc") <(only_comparable "$tmp"); then
        code=1 fail "$doc gives other sizes than the built files; scripts/sizes.sh --update rewrites them"
      fi
      echo "sizes: $doc matches $exe and $site/${skip:+ (but the compiled files of:$skip)}"
    elif cmp -s "$tmp" "$doc"; then
      echo "sizes: $doc is up to date" >&2
    else
      chmod --reference="$doc" "$tmp"
      mv "$tmp" "$doc"
      echo "sizes: $doc updated" >&2
    fi
    ;;
  *)
    fail "unknown argument '$1' (--update, --check, or none)"
    ;;
esac

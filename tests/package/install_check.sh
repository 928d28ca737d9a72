#!/usr/bin/env bash
# `cmake --install` into a fresh prefix, checked as the desktop and the
# shell will use it: every file where it belongs, the menu entry and the
# AppStream metadata valid, the icons at their sizes, the installed programs
# runnable and their man pages found.
#   install_check.sh BUILD_DIR VERSION WORKDIR
set -euo pipefail
build=$1
version=$2
prefix=$3/prefix
for tool in desktop-file-validate appstreamcli identify man; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed (scripts/install-deps.sh installs it)"; exit 77; }
done
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

failures=0
fail() { echo "install: $*"; failures=$((failures + 1)); }

id=org.yexintro.YexIntro
sizes=(16 22 24 32 48 64 128 256)
expected=(
  bin/yexintro bin/yex-sc5
  share/man/man1/yexintro.1.gz share/man/man1/yex-sc5.1.gz
  share/applications/$id.desktop share/metainfo/$id.metainfo.xml
  share/bash-completion/completions/yexintro share/bash-completion/completions/yex-sc5
  share/doc/yexintro/README.md share/doc/yexintro/FIDELITY.md share/doc/yexintro/copyright
  share/doc/yexintro/examples/intro.sc5)
for size in "${sizes[@]}"; do expected+=("share/icons/hicolor/${size}x${size}/apps/yexintro.png"); done
# Every picture and page the README and the pages of docs/ link to is beside
# them (a link into the sources would not be: none may).
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
links() {  # page: its relative links, as paths from the top of the tree
  grep -Eo '\]\([^):#]+(#[^)]*)?\)' "$1" | sed -E 's/^\]\(//; s/\)$//; s/#.*//' |
    while read -r link; do realpath -m --relative-to="$source_dir" "$(dirname "$1")/$link"; done
}
while read -r linked; do expected+=("share/doc/yexintro/$linked"); done \
  < <(for page in "$source_dir"/README.md "$source_dir"/FIDELITY.md "$source_dir"/docs/*.md; do links "$page"; done | sort -u)
for f in "${expected[@]}"; do [ -f "$prefix/$f" ] || fail "$f is not installed"; done

for f in "$prefix"/bin/*; do [ -x "$f" ] || fail "$f is not executable"; done

# Nothing of the build's own: no test program, tool or benchmark.
extra=$(cd "$prefix/bin" && ls | grep -vxE 'yexintro|yex-sc5' || true)
[ -z "$extra" ] || fail "bin/ holds more than the two programs: $extra"

desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "desktop-file-validate rejects the menu entry"
grep -qx 'Exec=yexintro' "$prefix/share/applications/$id.desktop" || fail "the menu entry does not start yexintro"
grep -qx 'Terminal=false' "$prefix/share/applications/$id.desktop" || fail "the menu entry asks for a terminal"
appstreamcli validate-tree --no-net "$prefix" >/dev/null || {
  appstreamcli validate-tree --no-net "$prefix"
  fail "appstreamcli rejects the metadata"
}
grep -q "<release version=\"$version\"" "$prefix/share/metainfo/$id.metainfo.xml" ||
  fail "the metadata does not name release $version"

for size in "${sizes[@]}"; do
  got=$(identify -format '%wx%h' "$prefix/share/icons/hicolor/${size}x${size}/apps/yexintro.png" 2>/dev/null || echo none)
  [ "$got" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $got"
done

got=$("$prefix/bin/yexintro" --version)
[ "$got" = "yexintro $version" ] || fail "the installed yexintro --version says '$got'"
"$prefix/bin/yex-sc5" info "$prefix/share/doc/yexintro/examples/intro.sc5" >/dev/null || fail "yex-sc5 info fails on the installed picture"
for page in yexintro yex-sc5; do
  found=$(man -M "$prefix/share/man" -w "$page" 2>/dev/null || true)
  [ "$found" = "$prefix/share/man/man1/$page.1.gz" ] || fail "man -w $page finds '$found'"
  # Not through a pipe: grep -q leaves at the line, and zcat, still writing,
  # would end on SIGPIPE, which pipefail counts as the check failing.
  grep -q "^\.TH .*\"yexintro $version\"" <(zcat "$prefix/share/man/man1/$page.1.gz") ||
    fail "the $page page does not name version $version"
  zgrep -q '@[A-Z_]*@' "$prefix/share/man/man1/$page.1.gz" && fail "the $page page has a placeholder left"
done

if [ "$failures" -gt 0 ]; then
  echo "install: $failures checks failed"
  exit 1
fi
echo "install: ${#expected[@]} files in place under $prefix; the menu entry, the metadata, the icons, the programs and the man pages are as they should be"

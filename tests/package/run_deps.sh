#!/usr/bin/env bash
# scripts/run.sh's packages are enough: on a clean Debian 12 that mmdebstrap
# makes from this machine's Debian mirror, `scripts/install-deps.sh run`
# installs them, and the source tree (as git has it, with what is not yet
# committed) configures with the default preset and builds yexintro, which
# then records a GIF, makes a DOS program with `make`, and says, with no display and no terminal, what to do.
# How long the install and the build took is printed.
# Skips (77) as clean_system.sh does.
# With ARCH (arm64, armhf) the system is of that architecture, run under
# qemu-user-static (foreign_arch.sh), as an ARM board builds from source:
# g++ makes no 16-bit code there, so `make` says there is no DOS program
# until the build is configured again with YEX_DOS_EXE naming DOS_EXE (an
# x86 build's), which `make` then fills. Not in CI: it takes about ten
# minutes, the compiler running under qemu.
#   run_deps.sh SOURCE_DIR WORKDIR [ARCH DOS_EXE]
set -euo pipefail
src=$1
work=$2
arch=${3:-}
dos_exe=${4:-}

# shellcheck source=bookworm_sources.sh
. "$(dirname "$0")/bookworm_sources.sh"
command -v git >/dev/null || skip "git is not installed"

rm -rf "$work"
mkdir -p "$work"
# The files git knows or would take, not the build folders.
(cd "$src" && git ls-files -z --cached --others --exclude-standard |
  xargs -0 -r sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
  tar --null -T - -czf "$work/source.tar.gz")

cat >"$work/checks.sh" <<'CHECKS'
set -eu
fail() { echo "run deps: $*" >&2; exit 1; }
mkdir /src && tar -xzf /tmp/source.tar.gz -C /src && cd /src
started=$(date +%s)
scripts/install-deps.sh run
installed=$(date +%s)
echo "run deps: scripts/install-deps.sh run took $((installed - started)) s, $(du -sm /usr | cut -f1) MB in /usr"
cmake --preset default >/tmp/configure.log 2>&1 || { cat /tmp/configure.log; fail "cmake --preset default failed"; }
CMAKE_BUILD_PARALLEL_LEVEL=4 cmake --build --preset default --target yexintro >/tmp/build.log 2>&1 ||
  { tail -n 40 /tmp/build.log; fail "building yexintro failed"; }
echo "run deps: configure and build of yexintro took $(( $(date +%s) - installed )) s (4 jobs)"
build/default/yexintro record --effect trail --key-at 1 --hold-text 0.5 --out /tmp/run.gif
[ -s /tmp/run.gif ] || fail "yexintro record wrote no GIF"
printf 'YEX BBS\r\n' >/tmp/info.txt
if [ -f /tmp/YEXINTRO.EXE ]; then
  # No 16-bit compiler here: no DOS program until one built elsewhere is named.
  status=0
  build/default/yexintro make --no-site --info /tmp/info.txt --out /tmp/none >/dev/null 2>/tmp/err.txt || status=$?
  [ "$status" -eq 2 ] && grep -q "no DOS program" /tmp/err.txt || fail "make without a DOS program: exit $status, $(cat /tmp/err.txt)"
  cmake --preset default -DYEX_DOS_EXE=/tmp/YEXINTRO.EXE >/tmp/configure.log 2>&1 || { cat /tmp/configure.log; fail "YEX_DOS_EXE"; }
  CMAKE_BUILD_PARALLEL_LEVEL=4 cmake --build --preset default --target yexintro >/tmp/build.log 2>&1 ||
    { tail -n 40 /tmp/build.log; fail "building yexintro with YEX_DOS_EXE failed"; }
  build/default/yexintro make --no-site --info /tmp/info.txt --out /tmp/made >/dev/null
  [ -s /tmp/made/INTRO.EXE ] || fail "yexintro make wrote no INTRO.EXE"
  echo "run deps: with YEX_DOS_EXE, make wrote INTRO.EXE"
else
  # The DOS program is embedded (g++ -m16 needs nothing more): make writes it.
  build/default/yexintro make --no-site --info /tmp/info.txt --out /tmp/made >/dev/null
  [ -s /tmp/made/INTRO.EXE ] || fail "yexintro make wrote no INTRO.EXE"
fi
status=0
env -i PATH=/usr/bin:/bin build/default/yexintro </dev/null >/tmp/out.txt 2>/tmp/err.txt || status=$?
[ "$status" -eq 2 ] || fail "yexintro with no display and no terminal exited with $status, not 2"
grep -q "^yexintro: " /tmp/err.txt || fail "no display, no terminal: no message"
echo "run deps: yexintro built and ran with only the run packages"
CHECKS

strap=(mmdebstrap)
copy=("$work/source.tar.gz" "$work/checks.sh")
if [ -n "$arch" ] && [ "$arch" != "$(dpkg --print-architecture)" ]; then
  "$(dirname "$0")/foreign_arch.sh" "$arch" true || exit $?  # skipped, saying why
  strap=("$(dirname "$0")/foreign_arch.sh" "$arch" mmdebstrap "--arch=$arch")
  cp "$dos_exe" "$work/YEXINTRO.EXE"
  copy+=("$work/YEXINTRO.EXE")
fi
log="$work/mmdebstrap.log"
if ! "${strap[@]}" --variant=apt --mode=root --quiet \
    --customize-hook="copy-in ${copy[*]} /tmp" \
    --customize-hook="chroot \"\$1\" sh /tmp/checks.sh" \
    bookworm /dev/null "${sources[@]}" >"$log" 2>&1; then
  tail -n 40 "$log"
  echo "run deps: failed (whole log in $log)"
  exit 1
fi
grep -E '^run deps:' "$log"

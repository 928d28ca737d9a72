#!/usr/bin/env bash
# An ARM build (the arm64 or armhf preset) run here under qemu-user-static,
# against this machine's build: builds the preset, then checks recordings of
# both effects, a user's picture (SC5 and PNG) and information screen, and
# `make`'s folder byte for byte against this build's programs; yex-sc5's
# round trip; the door over 127.0.0.1 with the telnet test's caller (this
# build's yex_door_live_tests, the ARM program as the door); the terminal
# front end in tmux (yex_terminal_tests, the ARM program in the pane); and,
# with --unit, the preset's unit tests under qemu (ctest --preset ARCH: all
# but the two death tests, which gtest runs by starting the test program
# again, as the kernel here may not).
# Usage: arm_qemu.sh ARCH SOURCE_DIR HOST_BUILD_DIR OUT [--unit]
# Exits 77 (skipped) where qemu-user-static, the cross compiler or the
# architecture's libraries are not installed (scripts/arm-deps.sh).
set -uo pipefail
arch=$1
src=$(realpath "$2") host_build=$(realpath "$3") out=$(realpath -m "$4")
unit=${5:-}
case $arch in
  arm64) triple=aarch64-linux-gnu qemu=qemu-aarch64-static ;;
  armhf) triple=arm-linux-gnueabihf qemu=qemu-arm-static ;;
  *) echo "arm_qemu.sh: '$arch' is neither arm64 nor armhf"; exit 2 ;;
esac
skip() { echo "SKIPPED: $* (scripts/arm-deps.sh installs it)"; exit 77; }
command -v $qemu >/dev/null || skip "$qemu is not installed"
command -v "$triple-g++" >/dev/null || skip "$triple-g++ is not installed"
dpkg-query -W -f='${Status}' "libpng-dev:$arch" 2>/dev/null | grep -q "install ok installed" ||
  skip "the $arch libraries are not installed"
host=$host_build/yexintro sc5=$host_build/yex-sc5

rm -rf "$out" && mkdir -p "$out" && cd "$out" || exit 1
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 4 ] && jobs=4
# What is proved and packaged, and the unit tests where they are run (the
# other test programs are this machine's).
targets=(--target yexintro yex-sc5 yex_man yex_icons)
[ "$unit" = --unit ] && targets+=(yex_unit_tests yex_door_tests)
started=$(date +%s)
if ! (cd "$src" && cmake --preset "$arch" && cmake --build --preset "$arch" -j "$jobs" "${targets[@]}") \
    >build.log 2>&1; then
  tail -30 build.log
  echo "FAILED: the $arch preset does not build (log: $out/build.log)"
  exit 1
fi
echo "built the $arch preset in $(($(date +%s) - started)) s"
build=$src/build/$arch

# The ARM programs as this machine runs them: the build's wrappers, which
# start them through qemu (it finds the loader and the libraries in their
# multiarch folders).
arm=$build/qemu/yexintro arm_sc5=$build/qemu/yex-sc5

failures=0
check() {  # what, then the command that must succeed
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
same() { cmp -s "$1" "$2"; }
check "the program is built for $arch" bash -c "file -L '$build/yexintro' | grep -q 'ARM'"
check "it runs here under qemu" bash -c "'$arm' --version | grep -q '^yexintro '"

# --- recordings -------------------------------------------------------------
mkdir -p rec
for effect in trail wave; do
  "$host" record --effect $effect --seed 7 --out "host-$effect.gif" >/dev/null
  "$host" record --effect $effect --seed 7 --format raw --out "host-$effect.raw" >/dev/null
  "$arm" record --effect $effect --seed 7 --out "rec/$effect.gif" >/dev/null
  "$arm" record --effect $effect --seed 7 --format raw --out - >"rec/$effect.raw"
  check "$effect: the GIF is this machine's, byte for byte" same "host-$effect.gif" "rec/$effect.gif"
  check "$effect: the raw records are this machine's" same "host-$effect.raw" "rec/$effect.raw"
done
"$host" record --effect trail --seed 7 --duration 0.5 --format rgb24 --out host.rgb >/dev/null
"$arm" record --effect trail --seed 7 --duration 0.5 --format rgb24 --out rec/trail.rgb >/dev/null
check "rgb24 frames (the presentation's pixels) are this machine's" same host.rgb rec/trail.rgb

# A user's picture, both kinds (an SC5 file, and an indexed PNG: the
# asset's first 200 rows), and an information screen of their own.
"$sc5" to-png "$src/assets/intro.sc5" asset.png
convert asset.png -crop 256x200+0+0 +repage PNG8:user.png
cp "$src/assets/intro.sc5" user.sc5
printf 'Greetings from a small board\r\nwith a big heart.\r\n' >info.txt
for picture in user.sc5 user.png; do
  "$host" record --picture $picture --info info.txt --effect wave --seed 3 --format raw --out host-user.raw >/dev/null
  "$arm" record --picture $picture --info info.txt --effect wave --seed 3 --format raw --out rec/user.raw >/dev/null
  check "--picture $picture and --info give this machine's records" same host-user.raw rec/user.raw
done
"$host" record --info info.txt --effect trail --seed 3 --key-at 1 --hold-text 1 --out host-info.gif >/dev/null
"$arm" record --info info.txt --effect trail --seed 3 --key-at 1 --hold-text 1 --out rec/info.gif >/dev/null
check "--info's screen in a GIF is this machine's" same host-info.gif rec/info.gif

# `make`: the DOS program it carries is the one an x86 g++ built.
"$host" make --no-site --picture user.sc5 --info info.txt --out host-made >/dev/null
"$arm" make --no-site --picture user.sc5 --info info.txt --out rec/made >/dev/null
check "make's folder (INTRO.EXE, the GIF) is this machine's" diff -r host-made rec/made

# --- yex-sc5 ----------------------------------------------------------------
"$arm_sc5" to-png "$src/assets/intro.sc5" rec/asset.png
check "yex-sc5 to-png writes this machine's PNG" same asset.png rec/asset.png
"$arm_sc5" from-png rec/asset.png rec/asset.sc5
check "yex-sc5 from-png gives the asset back" same "$src/assets/intro.sc5" rec/asset.sc5

# --- the door and the terminal ---------------------------------------------
# This build's live tests with the ARM program in its place: a board on
# 127.0.0.1, a telnet client through luit in tmux as the caller; the pane as
# a user sees the terminal front end. Under emulation a frame takes longer,
# but their deadlines are generous. (The door's load test measures the
# door's CPU, which says nothing under qemu.)
gtest() {  # what, program, filter
  if YEX_TESTED_PROGRAM=$arm "$host_build/$2" --gtest_filter="$3" --gtest_brief=1 >"$2.log" 2>&1; then
    grep -q '^\[  SKIPPED' "$2.log" && grep -A1 '^\[  SKIPPED' "$2.log" | head -4
    echo "ok: $1"
  else
    tail -30 "$2.log"
    echo "FAILED: $1 (log: $out/$2.log)"
    failures=$((failures + 1))
  fi
}
gtest "the door over telnet on 127.0.0.1" yex_door_live_tests 'DoorTelnetTest.*'
gtest "the terminal front end in tmux" yex_terminal_tests \
  '*/TerminalRun.*:*/TerminalSignal.*:Terminal.CtrlCIsCtrlBreak:Terminal.EscapeAloneEndsTheEffect:Terminal.FollowsResizes:Terminal.CtrlZSuspendsAndFgResumes:Terminal.WithoutUtf8*'

# --- the unit tests ---------------------------------------------------------
if [ "$unit" = --unit ]; then
  started=$(date +%s)
  if (cd "$src" && ctest --preset "$arch" -j "$jobs") >unit.log 2>&1; then
    echo "ok: the unit tests under qemu: $(grep -E 'tests passed' unit.log) ($(($(date +%s) - started)) s)"
  else
    grep -E '^ *[0-9]+/[0-9]+ Test.*(Failed|Timeout|Exception)|tests passed' unit.log | tail -20
    echo "FAILED: the unit tests under qemu (log: $out/unit.log)"
    failures=$((failures + 1))
  fi
fi

if [ "$failures" -gt 0 ]; then
  echo "$arch under qemu: $failures checks failed"
  exit 1
fi
echo "$arch under qemu: every check passed"

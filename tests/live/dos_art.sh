#!/usr/bin/env bash
# The DOS program with a user's art in DOSBox, without a display: INTRO.EXE
# from `yexintro make` runs to its end, and the test build YEXTEST.EXE with
# the same art in its area (filled by yex-art-fill) draws the picture as the
# host does (effect dumps byte for byte) and leaves the screen for
# tests/live/dos_art_test.cpp to check against the file.
# Usage: dos_art.sh HOST_YEXINTRO ART_FILL DOS_OUT OUT (DOS_OUT from
# dos_run.sh). Exits 77 (skipped) when DOSBox or the DOS build is missing.
set -uo pipefail
host=$1 fill=$2 dos=$3 out=$4

source "$(dirname "$0")/dos_checks.sh"
need_dos
[ -f "$dos/YEXTEST.EXE" ] || { echo "no DOS build in $dos (dos_dosbox skipped or failed): skipped"; exit 77; }

set -e
rm -rf "$out" && mkdir -p "$out"
"$fill" fixtures "$out"
"$host" make --picture "$out/picture.png" --info "$out/info.ans" --no-site --out "$out/made"
cp "$out/made/INTRO.EXE" "$out/"
"$fill" fill "$dos/YEXTEST.EXE" "$out/picture.png" "$out/info.ans" "$out/ARTTEST.EXE"
cp "$dos/ERRCODE.BAT" "$dos/KEY.COM" "$out/"

frames=200 blue=7
dosbox_run 300 <<EOC
KEY
INTRO > INTRO.TXT
CALL ERRCODE INTRO.RC
ARTTEST run > RUN.TXT
CALL ERRCODE RUN.RC
REN SCREEN.BIN ART.SCR
ARTTEST dump wave $frames 0 $blue > DUMP.TXT
CALL ERRCODE DUMP.RC
REN DUMP.BIN ARTWAVE.BIN
EOC

"$host" dump --effect wave --blue $blue --frames $frames --picture "$out/picture.png" --out "$out/host_wave.bin"
"$host" dump --effect wave --blue $blue --frames 1 --out "$out/host_own.bin"
check "INTRO.EXE exits with 0 ($(code INTRO.RC))" "$([ "$(code INTRO.RC)" = 0 ] && echo ok)"
check "INTRO.EXE writes nothing to standard output" "$([ ! -s "$out/INTRO.TXT" ] && echo ok)"
check "the test build with the art exits with 0 ($(code RUN.RC)$(code DUMP.RC))" \
  "$([ "$(code RUN.RC)$(code DUMP.RC)" = 00 ] && echo ok)"
check "wave frames 1..$frames with the picture equal the host's" \
  "$(cmp -s "$out/host_wave.bin" "$out/ARTWAVE.BIN" && echo ok)"
check "and differ from those with the intro's own picture" \
  "$(cmp -s -n 64768 "$out/host_own.bin" "$out/ARTWAVE.BIN" || echo ok)"
[ $failures -eq 0 ] || { echo "$failures DOS art checks failed; the files are in $out"; exit 1; }
rm -f "$out"/host_*.bin "$out"/ARTWAVE.BIN

#!/usr/bin/env bash
# Builds YEXINTRO.EXE and YEXTEST.EXE (the dos preset), runs them in DOSBox
# without a display, and checks what they leave behind against the host
# build: effect dumps byte for byte, exit codes, the out-of-memory report.
# The text screens stay in OUT for tests/live/dos_screen_test.cpp.
# Usage: dos_run.sh SOURCE_DIR HOST_YEXINTRO OUT
# Exits 77 (skipped) only when DOSBox or the 16-bit compiler is missing.
set -uo pipefail
src=$1 host=$2 out=$3

source "$src/tests/live/dos_checks.sh"
need_dos build

set -e
(cd "$src" && cmake --preset dos >/dev/null && cmake --build --preset dos >/dev/null)
rm -rf "$out" && mkdir -p "$out"
cp "$src/build/dos/YEXINTRO.EXE" "$src/build/dos/YEXTEST.EXE" "$out/"
"$src/dos/errorlevel.sh" "$out/ERRCODE.BAT"
write_key_com "$out"

frames=300 extra=7500 blue=7
dosbox_run 600 <<EOC
YEXTEST flat
CALL ERRCODE FLAT.RC
YEXTEST dump trail $frames $extra 0 > TRAILDMP.TXT
CALL ERRCODE TRAILDMP.RC
REN DUMP.BIN TRAIL.BIN
YEXTEST dump wave $frames 0 $blue > WAVEDMP.TXT
CALL ERRCODE WAVEDMP.RC
REN DUMP.BIN WAVE.BIN
KEY
YEXINTRO > NORMAL.TXT
CALL ERRCODE NORMAL.RC
YEXTEST run > RUN.TXT
CALL ERRCODE RUN.RC
REN SCREEN.BIN RUN.SCR
YEXTEST break > BREAK.TXT
CALL ERRCODE BREAK.RC
REN SCREEN.BIN BREAK.SCR
YEXTEST tall > TALL.TXT
CALL ERRCODE TALL.RC
REN SCREEN.BIN TALL.SCR
YEXTEST lowmem > LOWMEM.TXT
CALL ERRCODE LOWMEM.RC
EOC

same() { cmp -s "$1" "$2" && echo ok || echo no; }

"$host" dump --effect trail --frames $frames --out "$out/host_trail.bin"
"$host" dump --effect trail --frames $extra --out - | tail -c 64768 >> "$out/host_trail.bin"
"$host" dump --effect wave --blue $blue --frames $frames --out "$out/host_wave.bin"
check "trail frames 1..$frames and $extra equal the host's" "$(same "$out/host_trail.bin" "$out/TRAIL.BIN")"
check "wave frames 1..$frames equal the host's" "$(same "$out/host_wave.bin" "$out/WAVE.BIN")"
check "plain pointers reach display memory and DOS blocks as segments do" "$([ "$(code FLAT.RC)" = 0 ] && echo ok)"
check "dumps exit with 0" "$([ "$(code TRAILDMP.RC)$(code WAVEDMP.RC)" = 00 ] && echo ok)"
check "YEXINTRO.EXE exits with 0 ($(code NORMAL.RC))" "$([ "$(code NORMAL.RC)" = 0 ] && echo ok)"
check "YEXINTRO.EXE writes nothing to standard output" "$([ ! -s "$out/NORMAL.TXT" ] && echo ok)"
check "test run exits with 0 ($(code RUN.RC))" "$([ "$(code RUN.RC)" = 0 ] && echo ok)"
check "a run from 80x50 text exits with 0 ($(code TALL.RC))" "$([ "$(code TALL.RC)" = 0 ] && echo ok)"
check "too little memory exits with 203 ($(code LOWMEM.RC))" "$([ "$(code LOWMEM.RC)" = 203 ] && echo ok)"
check "too little memory reports on standard output" \
  "$([ "$(cat "$out/LOWMEM.TXT")" = "$(printf 'Runtime error 203 at 0002:FA00.\r')" ] && echo ok)"
check "Ctrl-Break exits with 255 ($(code BREAK.RC))" "$([ "$(code BREAK.RC)" = 255 ] && echo ok)"
[ $failures -eq 0 ] || { echo "$failures DOS checks failed; the files are in $out"; exit 1; }
rm -f "$out"/host_*.bin "$out"/TRAIL.BIN "$out"/WAVE.BIN

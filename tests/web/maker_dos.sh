#!/usr/bin/env bash
# The maker page's INTRO.EXE in DOSBox, as tests/live/dos_art.sh holds
# make's: the zip's INTRO.EXE (left in DIR by maker_page.test.mjs with the
# zip's site/picture.png and site/info.ans) runs to its end with exit code 0
# and is the DOS program filled with those files as make fills it; the test
# build filled with them leaves B800h cell for cell as the file says
# (yex_dos_art_tests, on this run's ART.SCR).
# Usage: maker_dos.sh SOURCE_DIR ART_FILL DOS_ART_TESTS DIR
# Exits 77 (skipped) when DOSBox or the 16-bit compiler is missing.
set -uo pipefail
src=$1 fill=$2 tests=$3 out=$4

source "$src/tests/live/dos_checks.sh"
need_dos build
[ -f "$out/INTRO.EXE" ] || { echo "no INTRO.EXE from the maker page in $out"; exit 1; }

set -e
(cd "$src" && cmake --preset dos >/dev/null && cmake --build --preset dos >/dev/null)
"$fill" fill "$src/build/dos/YEXINTRO.EXE" "$out/picture.png" "$out/info.ans" "$out/FILLED.EXE"
"$fill" fill "$src/build/dos/YEXTEST.EXE" "$out/picture.png" "$out/info.ans" "$out/ARTTEST.EXE"
"$src/dos/errorlevel.sh" "$out/ERRCODE.BAT"
write_key_com "$out"
dosbox_run 300 <<EOC
KEY
INTRO > INTRO.TXT
CALL ERRCODE INTRO.RC
ARTTEST run > RUN.TXT
CALL ERRCODE RUN.RC
REN SCREEN.BIN ART.SCR
EOC

check "the zip's INTRO.EXE is the DOS program with its art, as make fills it" \
  "$(cmp -s "$out/INTRO.EXE" "$out/FILLED.EXE" && echo ok)"
check "the zip's INTRO.EXE exits with 0 ($(code INTRO.RC))" "$([ "$(code INTRO.RC)" = 0 ] && echo ok)"
check "and writes nothing to standard output" "$([ ! -s "$out/INTRO.TXT" ] && echo ok)"
check "the test build with the art exits with 0 ($(code RUN.RC))" "$([ "$(code RUN.RC)" = 0 ] && echo ok)"
[ $failures -eq 0 ] || { echo "$failures checks of the maker's INTRO.EXE failed; the files are in $out"; exit 1; }
YEX_DOS_ART_OUT=$out "$tests" --gtest_filter='DosArt.TheScreenInB800hIsTheFilesCellForCell'

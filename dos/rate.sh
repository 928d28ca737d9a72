#!/usr/bin/env bash
# Runs the test build's rate command in DOSBox without a display, at a fixed
# number of cycles on one of DOSBox's cores, and prints its report
# (RATE.TXT), then one line of DOSBox's own cost:
#   dosbox: U user s, S system s, W wall s
# Usage: rate.sh EXE_FOLDER CORE CYCLES EFFECT FRAMES WORK_FOLDER
#   CORE dynamic or normal; EFFECT trail or wave; FRAMES the paced frames,
#   or "PACED UNPACED"; WORK_FOLDER is made anew.
set -euo pipefail
exes=$1 core=$2 cycles=$3 effect=$4 frames=$5 work=$6
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work"
cp "$exes/YEXTEST.EXE" "$work/"
sed -e "s/^core=.*/core=$core/" -e "s/^cycles=.*/cycles=fixed $cycles/" \
  "$here/test.conf" > "$work/rate.conf"
printf '[autoexec]\nmount c "%s"\nc:\nYEXTEST rate %s %s\nexit\n' "$work" "$effect" "$frames" >> "$work/rate.conf"
TIMEFORMAT='%U %S %R'
{ time SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 900 \
    dosbox -conf "$work/rate.conf" -exit >"$work/dosbox.log" 2>&1; } 2>"$work/time.txt" ||
  { echo "rate.sh: dosbox failed; see $work/dosbox.log" >&2; exit 1; }
[ -s "$work/RATE.TXT" ] || { echo "rate.sh: no RATE.TXT in $work" >&2; exit 1; }
tr -d '\r' < "$work/RATE.TXT"
read -r user sys wall < "$work/time.txt"
echo "dosbox: $user user s, $sys system s, $wall wall s"

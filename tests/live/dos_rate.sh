#!/usr/bin/env bash
# The test build's rate command in DOSBox (dos/rate.sh) at two fixed cycle
# counts: its report is complete, its timer agrees with the BIOS clock and
# counts emulated time (the back-to-back rates scale with the cycles), no
# frame is timed shorter than the average or absurdly long, and each paced
# frame holds its wait. How fast the effects run is measured, not tested
# here: scripts/dos-rates.sh.
# Usage: dos_rate.sh SOURCE_DIR OUT (OUT holds YEXTEST.EXE from dos_run.sh).
# Exits 77 (skipped) when DOSBox or the DOS build is missing.
set -uo pipefail
src=$1 out=$2
command -v dosbox >/dev/null || { echo "dosbox is not installed: skipped"; exit 77; }
[ -f "$out/YEXTEST.EXE" ] || { echo "no DOS build in $out: skipped"; exit 77; }
set -e

low=6000 high=26800
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for cycles in $low $high; do
  "$src/dos/rate.sh" "$out" dynamic $cycles wave 40 "$work/run" > "$work/wave-$cycles.txt"
  "$src/dos/rate.sh" "$out" dynamic $cycles trail 300 "$work/run" > "$work/trail-$cycles.txt"
done

source "$src/tests/live/dos_checks.sh"
source "$src/dos/rate_fields.sh"
holds() { awk "BEGIN { exit !($1) }" && echo ok || echo no; }

for f in "$work"/*.txt; do
  name=$(basename "$f" .txt)
  effect=${name%-*}
  pattern_paced="^paced: [0-9]+ frames in [0-9.]+ s, [0-9.]+ a second; longest [0-9.]+ ms \(frame [0-9]+\)"
  [ "$effect" = wave ] && pattern_paced="$pattern_paced; retraces missed [0-9]+"
  pattern_paced="$pattern_paced; [0-9]+ BIOS ticks$"
  pattern_unpaced="^unpaced: [0-9]+ frames in [0-9.]+ s, [0-9.]+ a second; longest [0-9.]+ ms \(frame [0-9]+\)$"
  pattern_wall=" wall: (too short to tell|[0-9]+ s by the real-time clock against [0-9.]+ s by the timer: [0-9.]+ timer s a wall s)$"
  complete=ok
  [ "$(head -1 "$f")" = "$effect" ] || complete=no
  grep -Eq "$pattern_paced" "$f" || complete=no
  grep -Eq "$pattern_unpaced" "$f" || complete=no
  [ "$(grep -Ec "^(paced|unpaced)$pattern_wall" "$f")" = 2 ] || complete=no
  grep -Eq "^dosbox: [0-9.]+ user s, [0-9.]+ system s, [0-9.]+ wall s$" "$f" || complete=no
  check "$name: the report is complete" $complete
  [ $complete = ok ] || { sed 's/^/  /' "$f"; continue; }

  seconds=$(rate_field "$f" paced seconds) ticks=$(rate_field "$f" paced ticks)
  check "$name: the timer's $seconds s agree with $ticks BIOS ticks" \
    "$(holds "$seconds * 18.2065 - $ticks <= 1.5 && $ticks - $seconds * 18.2065 <= 1.5")"
  for pass in paced unpaced; do
    frames=$(rate_field "$f" $pass frames) rate=$(rate_field "$f" $pass rate) longest=$(rate_field "$f" $pass longest)
    check "$name, $pass: $frames frames, the longest ($longest ms) no shorter than the average ($rate a second) and under a second" \
      "$(holds "$frames > 0 && $longest * $rate >= 999 && $longest < 1000")"
  done
  check "$name: back to back no slower than paced" \
    "$(holds "$(rate_field "$f" unpaced rate) >= $(rate_field "$f" paced rate)")"
  if [ "$effect" = trail ]; then
    check "$name: each paced frame holds its 2 ms wait" "$(holds "$(rate_field "$f" paced rate) <= 500.5")"
  else
    check "$name: no more paced frames than retraces" "$(holds "$(rate_field "$f" paced rate) <= 70.1")"
  fi
done

for effect in wave trail; do
  a=$(rate_field "$work/$effect-$low.txt" unpaced rate) b=$(rate_field "$work/$effect-$high.txt" unpaced rate)
  [ -n "$a" ] && [ -n "$b" ] || continue
  check "$effect: back-to-back rates scale with the cycles ($a at $low, $b at $high)" \
    "$(holds "$b / $a > 0.9 * $high / $low && $b / $a < 1.1 * $high / $low")"
done
[ $failures -eq 0 ] || { echo "$failures rate checks failed"; exit 1; }

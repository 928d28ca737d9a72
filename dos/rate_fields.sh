# shellcheck shell=bash
# Sourced by the scripts that read the rate command's report (dos/rate.sh):
# rate_field FILE PASS NAME prints one number of a pass's lines; PASS is
# paced or unpaced, NAME one of frames, seconds, rate, longest (ms), missed
# (retraces, wave-lines only), ticks (BIOS ticks, paced only), wall (timer
# seconds a wall second; empty when the pass was too short to tell).
rate_field() {
  local line
  case $3 in
    wall) line=$(grep "^$2 wall: " "$1" | head -1) ;;
    *) line=$(grep "^$2: " "$1" | head -1) ;;
  esac
  case $3 in
    frames) sed -E -n 's/^[a-z]+: ([0-9]+) frames.*/\1/p' <<<"$line" ;;
    seconds) sed -E -n 's/.* frames in ([0-9.]+) s,.*/\1/p' <<<"$line" ;;
    rate) sed -E -n 's/.* s, ([0-9.]+) a second;.*/\1/p' <<<"$line" ;;
    longest) sed -E -n 's/.*; longest ([0-9.]+) ms.*/\1/p' <<<"$line" ;;
    missed) sed -E -n 's/.*; retraces missed ([0-9]+).*/\1/p' <<<"$line" ;;
    ticks) sed -E -n 's/.*; ([0-9]+) BIOS ticks$/\1/p' <<<"$line" ;;
    wall) sed -E -n 's/.*: ([0-9.]+) timer s a wall s$/\1/p' <<<"$line" ;;
  esac
}

#!/usr/bin/env bash
# CPU seconds per wall second of the intro's window, each effect, against a
# bare SDL loop that streams a 320x200 texture to a window of the same size
# at the retrace rate. Runs under Xvfb unless DISPLAY is set already.
#
#   scripts/measure-window-cpu.sh [SECONDS] [SCALE]
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then
  exec "$(dirname "$0")/../tests/live/xvfb.sh" 1600x1200x24 "$0" "$@"
fi
cd "$(dirname "$0")/.."
secs=${1:-10} scale=${2:-4}
build=build/default
tck=$(getconf CLK_TCK)

# CPU seconds (user + system) of a process so far.
cpu() { awk -v t="$tck" '{ print ($14 + $15) / t }' "/proc/$1/stat"; }
measure() {  # PID: CPU per wall second over $secs seconds
  local a b t0 t1
  a=$(cpu "$1"); t0=$(date +%s.%N)
  sleep "$secs"
  b=$(cpu "$1"); t1=$(date +%s.%N)
  awk -v a="$a" -v b="$b" -v t0="$t0" -v t1="$t1" 'BEGIN { printf "%.3f", (b - a) / (t1 - t0) }'
}

"$build/yex-bare-window" --seconds $((secs + 2)) --scale "$scale" > /tmp/yex-bare.$$ &
pid=$!
sleep 1
bare=$(measure $pid)
wait $pid
echo "bare loop:  $bare CPU s/s ($(cat /tmp/yex-bare.$$))"
rm -f /tmp/yex-bare.$$

for effect in trail wave; do
  "$build/yexintro" --effect "$effect" --scale "$scale" > /dev/null 2>&1 &
  pid=$!
  sleep 2  # past the fade in
  used=$(measure $pid)
  wid=$(xdotool search --onlyvisible --name "YEX BBS #1 Intro" | head -1)
  xdotool key --window "$wid" space
  sleep 3
  xdotool key --window "$wid" space 2>/dev/null || true
  wait $pid || true
  ratio=$(awk -v u="$used" -v b="$bare" 'BEGIN { printf "%.2f", u / b }')
  echo "$effect:  $used CPU s/s, ${ratio}x the bare loop"
done

#!/usr/bin/env bash
# CPU seconds per wall second of the intro's window, each effect, against a
# bare SDL loop that streams a 320x200 texture to a window of the same size
# at the retrace rate. The three are run ROUNDS times, each round in a
# random order of its own, so that a change in the machine's load falls on
# all of them; each effect's ratio is taken within a round, and the median
# is given with the least and the most. Always on an Xvfb of its own, larger
# than the window: on another display (a shared one, or xvfb-run's 640x480)
# the intro shrinks its window to fit, as it does on a small desktop, and
# draws a fraction of the bare loop's pixels.
#
#   scripts/measure-window-cpu.sh [--rows] [SECONDS] [SCALE] [ROUNDS]
#
# SECONDS (default 10) is how long each run is measured, from when its
# window shows at the size asked for and (the intro) is past the fade in;
# SCALE (default 4) the window's; ROUNDS (default 5). A run whose window
# does not show at that size, or that ends before its measurement does,
# stops the script with a message rather than giving a figure.
# --rows prints one line a program instead of the table, for perf-table.sh:
# NAME MEDIAN_CPU RATIO_MEDIAN RATIO_MIN RATIO_MAX (the bare loop's ratios 1).
set -euo pipefail
if [ -z "${YEX_MEASURE_WINDOW_XVFB:-}" ]; then
  export YEX_MEASURE_WINDOW_XVFB=1
  exec "$(dirname "$0")/../tests/live/xvfb.sh" 1600x1200x24 "$0" "$@"
fi
rows=false
if [ "${1:-}" = --rows ]; then
  rows=true
  shift
fi
cd "$(dirname "$0")/.."
secs=${1:-10} scale=${2:-4} rounds=${3:-5}
build=build/default
tck=$(getconf CLK_TCK)
for tool in xdotool shuf; do
  command -v "$tool" >/dev/null || { echo "measure-window-cpu: $tool is needed" >&2; exit 2; }
done
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}

fail() { echo "measure-window-cpu: $*" >&2; exit 2; }

# CPU seconds (user + system, all threads) of a process so far.
cpu() { awk -v t="$tck" '{ print ($14 + $15) / t }' "/proc/$1/stat"; }

# The window a process shows, once it shows (within a generous deadline).
window_of() { timeout 60 xdotool search --sync --onlyvisible --pid "$1" 2>/dev/null | head -1; }
want=$((320 * scale))x$((240 * scale))

# One run of a program: its CPU per wall second over $secs seconds, from
# when its window shows, at the size asked for, and has settled: past the
# intro's fade in (913 ms), and as long for the bare loop.
run() {
  local pid win size a b t0 t1
  if [ "$1" = bare ]; then
    "$build/yex-bare-window" --seconds 100000 --scale "$scale" >/dev/null 2>&1 &
  else
    "$build/yexintro" --effect "$1" --scale "$scale" >/dev/null 2>&1 &
  fi
  pid=$!
  win=$(window_of "$pid")
  [ -n "$win" ] || { kill "$pid" 2>/dev/null; fail "the $1 run's window did not show"; }
  sleep 1.5
  size=$(xdotool getwindowgeometry "$win" | awk '/Geometry:/ { print $2 }')
  [ "$size" = "$want" ] || { kill "$pid" 2>/dev/null; fail "the $1 run's window is $size, not $want"; }
  a=$(cpu "$pid"); t0=$(date +%s.%N)
  sleep "$secs"
  b=$(cpu "$pid" 2>/dev/null) || fail "the $1 run ended before its measurement did"
  t1=$(date +%s.%N)
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  awk -v a="$a" -v b="$b" -v t0="$t0" -v t1="$t1" 'BEGIN { printf "%.4f\n", (b - a) / (t1 - t0) }'
}

declare -A used
programs=(bare trail wave)
for ((r = 0; r < rounds; r++)); do
  for p in $(printf '%s\n' "${programs[@]}" | shuf); do
    used[$p]+="$(run "$p") "
  done
done

# The median, least and most of numbers one a line.
stats() {
  sort -g | awk '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.3f %.3f %.3f\n", m, v[1], v[NR] }'
}
# A program's median CPU, and the median, least and most of its ratios to
# the bare loop's run of the same round.
summary() {
  local c r
  c=$(tr ' ' '\n' <<<"${used[$1]}" | grep . | stats | cut -d' ' -f1)
  r=$(paste -d' ' <(tr ' ' '\n' <<<"${used[$1]}" | grep .) <(tr ' ' '\n' <<<"${used[bare]}" | grep .) |
    awk '{ print $1 / $2 }' | stats)
  echo "$c $r"
}

if $rows; then
  for p in "${programs[@]}"; do echo "$p $(summary "$p")"; done
  exit 0
fi
echo "$rounds rounds of $secs s each, in random order, at --scale $scale:"
for p in "${programs[@]}"; do
  read -r c m lo hi <<<"$(summary "$p")"
  if [ "$p" = bare ]; then
    echo "bare loop:  $c CPU s/s (runs: ${used[bare]})"
  else
    echo "$p:  $c CPU s/s, ${m}x the bare loop (rounds ${lo}x-${hi}x)"
  fi
done

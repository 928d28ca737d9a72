#!/usr/bin/env bash
# CPU seconds per wall second of the intro's window, each effect, against a
# bare SDL loop that streams a 320x200 texture to a window of the same size
# at the retrace rate. The three are run ROUNDS times, each round in a
# random order of its own, so that a change in the machine's load falls on
# all of them; each effect's ratio is taken within a round, and the median
# is given with the least and the most. Runs under Xvfb unless DISPLAY is
# set already.
#
#   scripts/measure-window-cpu.sh [--rows] [SECONDS] [SCALE] [ROUNDS]
#
# SECONDS (default 10) is how long each run is measured, after its start
# and the fade in; SCALE (default 4) the window's; ROUNDS (default 5).
# --rows prints one line a program instead of the table, for perf-table.sh:
# NAME MEDIAN_CPU RATIO_MEDIAN RATIO_MIN RATIO_MAX (the bare loop's ratios 1).
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then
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

# CPU seconds (user + system, all threads) of a process so far.
cpu() { awk -v t="$tck" '{ print ($14 + $15) / t }' "/proc/$1/stat"; }
measure() {  # PID: CPU per wall second over $secs seconds
  local a b t0 t1
  a=$(cpu "$1"); t0=$(date +%s.%N)
  sleep "$secs"
  b=$(cpu "$1"); t1=$(date +%s.%N)
  awk -v a="$a" -v b="$b" -v t0="$t0" -v t1="$t1" 'BEGIN { printf "%.4f", (b - a) / (t1 - t0) }'
}

# One run of a program: its CPU per wall second.
run() {
  local pid used
  if [ "$1" = bare ]; then
    "$build/yex-bare-window" --seconds $((secs + 2)) --scale "$scale" >/dev/null &
    pid=$!
    sleep 1
    used=$(measure $pid)
    wait $pid
  else
    "$build/yexintro" --effect "$1" --scale "$scale" >/dev/null 2>&1 &
    pid=$!
    sleep 2  # past the fade in
    used=$(measure $pid)
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  echo "$used"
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

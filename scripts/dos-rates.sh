#!/usr/bin/env bash
# How fast the DOS program runs in DOSBox, measured with the test build's
# rate command (dos/rate.sh, headless): each effect as the intro runs it and
# back to back, at fixed cycle counts on both of DOSBox's cores. Frame rates
# and frame times are emulated time (the timer chip), so the load of the
# machine does not move them; how closely DOSBox keeps up with the wall
# clock is the column "timer s a wall s", which it does move.
#   scripts/dos-rates.sh [--update]   the table; --update writes it into
#                                     docs/MEASUREMENTS.md between its markers
#   scripts/dos-rates.sh --lowest     the lowest cycle count (in steps of 500,
#                                     dynamic core) at which no wave-lines
#                                     frame misses its retrace, over the
#                                     1,000 frames around the slowest
#   scripts/dos-rates.sh --dumps      the test build's dumps of the trail's
#                                     and the wave-lines' whole cycles (15,001
#                                     and 8,200 frames) against the host's
#                                     (build/default/yexintro), by SHA-256
#   scripts/dos-rates.sh --cpu CYCLES [SECONDS]
#                                     DOSBox's own CPU time (user + system) a
#                                     wall second with the wave-lines paced,
#                                     headless and in a window on Xvfb
set -euo pipefail
cd "$(dirname "$0")/.."
source dos/rate_fields.sh
cmake --preset dos >/dev/null
cmake --build --preset dos >/dev/null
exes=build/dos
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cores=(dynamic normal)
cycle_counts=(3000 12000 26800 60000 100000)

# Frames a pass: about 15 s of emulated time at most for the wave-lines and
# 7 s for the trail, so that a row takes under a minute. The wave-lines'
# frames are those around frame 8,169, the slowest of its 16,384-frame
# cycle (where the phase wraps).
slowest_wave=8169
wave_frames() {
  local c=$1 n
  if [ "$c" -ge 26800 ]; then n=1000; else n=$((c / 30)); fi
  echo "$n $n $((slowest_wave - n / 2))"
}
trail_frames() { echo 3000; }

run() {  # core cycles effect frames -> report file
  local out="$work/$1-$2-$3.txt"
  dos/rate.sh "$exes" "$1" "$2" "$3" "$4" "$work/run" > "$out"
  echo "$out"
}

# 70.087 -> "70.09", 457.74 -> "457.7", 5840.6 -> "5,841"; whole numbers
# keep no decimals: 400 -> "400"
figure() {
  awk -v v="$1" 'function commas(n,  s, r) {
      s = sprintf("%d", n); r = ""
      while (length(s) > 3) { r = "," substr(s, length(s) - 2) r; s = substr(s, 1, length(s) - 3) }
      return s r
    }
    BEGIN {
      if (v >= 1000 || v !~ /\./) print commas(v + 0.5)
      else if (v >= 100) printf "%.1f\n", v
      else printf "%.2f\n", v
    }'
}
wall_pair() { echo "$(rate_field "$1" paced wall) / $(rate_field "$1" unpaced wall)" | sed 's/^ \//– \//; s/\/ $/\/ –/'; }

table() {
  echo "| core | cycles | wave-lines as run | retraces missed | back to back | slowest | trail as run | back to back | slowest | timer s a wall s (wave-lines as run / back to back) |"
  echo "|---|---|---|---|---|---|---|---|---|---|"
  local core cycles w t
  for core in "${cores[@]}"; do
    for cycles in "${cycle_counts[@]}"; do
      w=$(run $core $cycles wave "$(wave_frames $cycles)")
      t=$(run $core $cycles trail "$(trail_frames $cycles)")
      echo "| $core | $(figure $cycles) | $(figure "$(rate_field $w paced rate)") | $(rate_field $w paced missed) over $(figure "$(rate_field $w paced frames)") frames" \
        "| $(figure "$(rate_field $w unpaced rate)") | $(rate_field $w unpaced longest) ms" \
        "| $(figure "$(rate_field $t paced rate)") | $(figure "$(rate_field $t unpaced rate)") | $(rate_field $t unpaced longest) ms" \
        "| $(wall_pair $w) |"
    done
  done
}

update() {  # table file -> docs/MEASUREMENTS.md
  local doc=docs/MEASUREMENTS.md
  grep -q '^<!-- dos-rates:begin -->$' $doc && grep -q '^<!-- dos-rates:end -->$' $doc ||
    { echo "dos-rates.sh: no dos-rates markers in $doc" >&2; exit 1; }
  awk -v table="$1" '
    /^<!-- dos-rates:begin -->$/ { print; while ((getline line < table) > 0) print line; skip = 1; next }
    /^<!-- dos-rates:end -->$/ { skip = 0 }
    !skip' $doc > "$work/doc" && cat "$work/doc" > $doc
  echo "updated $doc"
}

# The retraces that the wave-lines miss at these cycles (dynamic core).
missed_at() {
  local f
  f=$(run dynamic "$1" wave "1000 0 $((slowest_wave - 500))")
  rate_field "$f" paced missed
}

lowest() {
  local low=3000 high=100000 mid missed
  [ "$(missed_at $high)" = 0 ] || { echo "misses retraces even at $high cycles"; exit 1; }
  while [ $((high - low)) -gt 500 ]; do
    mid=$(( (low + high) / 2 / 500 * 500 ))
    missed=$(missed_at $mid)
    echo "  cycles=fixed $mid: $missed retraces missed" >&2
    if [ "$missed" = 0 ]; then high=$mid; else low=$mid; fi
  done
  echo "lowest: cycles=fixed $high keeps 70 frames a second over the 1,000 wave-lines frames around the slowest"
}

# CPU seconds of the DOSBox process over the middle of a paced wave run.
cpu_of() {  # pid seconds
  local a b
  sleep 4
  a=$(awk '{ print $14 + $15 }' /proc/$1/stat)
  sleep "$2"
  b=$(awk '{ print $14 + $15 }' /proc/$1/stat)
  awk -v a="$a" -v b="$b" -v s="$2" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.2f\n", (b - a) / hz / s }'
}

cpu_run() {  # cycles seconds display(headless|window)
  local dir="$work/cpu-$3" frames=$(( ($2 + 10) * 70 )) pid
  rm -rf "$dir" && mkdir -p "$dir" && cp $exes/YEXTEST.EXE "$dir/"
  sed -e "s/^cycles=.*/cycles=fixed $1/" -e "s/^YEXINTRO\r\?\$/YEXTEST rate wave $frames 0/" dos/dosbox.conf > "$dir/dosbox.conf"
  if [ "$3" = headless ]; then
    (cd "$dir" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy exec dosbox -conf dosbox.conf -exit >dosbox.log 2>&1) &
  else
    (cd "$dir" && SDL_AUDIODRIVER=dummy exec dosbox -conf dosbox.conf -exit >dosbox.log 2>&1) &
  fi
  pid=$!
  echo "$3, cycles=fixed $1: $(cpu_of $pid "$2") CPU s a wall s"
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
}

# Frame rates are worth nothing if the frames change: the flags that make
# them faster must leave every frame as the host draws it.
dumps() {
  local host=build/default/yexintro dir="$work/dumps" failures=0
  [ -x $host ] || { echo "dos-rates.sh: no $host (cmake --build --preset default)" >&2; exit 2; }
  mkdir -p "$dir" && cp $exes/YEXTEST.EXE "$dir/"
  { cat dos/test.conf
    printf '[autoexec]\nmount c "%s"\nc:\n' "$dir"
    printf 'YEXTEST dump wave 8200 0 7\nREN DUMP.BIN WAVE.BIN\nYEXTEST dump trail 15001\nREN DUMP.BIN TRAIL.BIN\nexit\n'
  } > "$dir/dumps.conf"
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy dosbox -conf "$dir/dumps.conf" -exit >"$dir/dosbox.log" 2>&1
  compare() {  # what, DOS file, host options
    local what=$1 file=$2 a b
    shift 2
    a=$(sha256sum < "$file" | cut -d' ' -f1) b=$($host dump "$@" --out - | sha256sum | cut -d' ' -f1)
    rm -f "$file"
    if [ "$a" = "$b" ]; then echo "same: $what ($a)"; else echo "DIFFERENT: $what (DOS $a, host $b)"; failures=1; fi
  }
  compare "wave-lines, 8,200 frames" "$dir/WAVE.BIN" --effect wave --blue 7 --frames 8200
  compare "trail, 15,001 frames" "$dir/TRAIL.BIN" --effect trail --frames 15001
  return $failures
}

case ${1:-} in
  --dumps) dumps ;;
  --lowest) lowest ;;
  --cpu)
    cycles=${2:?--cpu needs the cycle count} seconds=${3:-20}
    cpu_run "$cycles" "$seconds" headless
    if command -v Xvfb >/dev/null; then
      export -f cpu_run cpu_of; export exes work
      tests/live/xvfb.sh 1024x768x24 bash -c "cpu_run $cycles $seconds window"
    fi ;;
  --update) table > "$work/table.md"; cat "$work/table.md"; update "$work/table.md" ;;
  "") table ;;
  *) echo "usage: scripts/dos-rates.sh [--update | --lowest | --dumps | --cpu CYCLES [SECONDS]]" >&2; exit 2 ;;
esac

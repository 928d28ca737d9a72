#!/usr/bin/env bash
# The performance table of docs/MEASUREMENTS.md, measured again: each frame
# routine against its limit (yex-bench, medians, one core, the routines in
# random order so that a change in the machine's load falls on all of
# them), and a raw recording against dd writing the same bytes to the same
# place, a GIF against real time and an MP4 against ffmpeg encoding the same
# frames from a file, alternately, medians. Builds the default preset's
# yex-bench and yexintro first.
#
#   scripts/perf-table.sh            print the block
#   scripts/perf-table.sh --update   rewrite it in docs/MEASUREMENTS.md
#
# There the block sits between `<!-- perf:begin -->` and
# `<!-- perf:end -->`. YEX_BENCH_CPU (default 2) is the core the routines
# run on, YEX_RECORD_CPUS (default 2-6) the cores of the recordings and what
# they are measured against (a recording shares its work with helper
# threads), YEX_BENCH_REPETITIONS (default 9) the benchmark's repetitions
# and YEX_RECORD_RUNS (default 5) the recordings' runs; YEX_PERF_DIR
# (default build/default/perf) is where the recordings and the copies go.
set -euo pipefail
cd "$(dirname "$0")/.."

doc=docs/MEASUREMENTS.md
cpu=${YEX_BENCH_CPU:-2}
cpus=${YEX_RECORD_CPUS:-2-6}
repetitions=${YEX_BENCH_REPETITIONS:-9}
runs=${YEX_RECORD_RUNS:-5}
dir=${YEX_PERF_DIR:-build/default/perf}
bench=build/default/yex-bench
intro=build/default/yexintro

fail() { echo "perf-table: $*" >&2; exit 2; }

# name|what it is|goal; a routine's limit is its name with Limit added
# (BM_Present/PATH: BM_PresentLimit/PATH).
routines=(
  "BM_WaveFrame|one wave-lines frame|2x"
  "BM_TrailFrame|one trail frame without its 2 ms wait|2x"
  "BM_Present|a frame's 64,000 indices into 32-bit pixels, by the path this processor takes|3x"
  "BM_Present/avx512vbmi|the same by AVX-512 VBMI byte permutes|3x"
  "BM_Present/avx2|the same by AVX2, for a processor without AVX-512|4x"
  "BM_Present/plain|the same in plain C++, for a processor without either|4x"
  "BM_TerminalFrame/trail|one terminal frame of the trail, 160x50 half blocks in 24-bit colour|2x"
  "BM_TerminalFrame/wave|the same of the wave-lines|2x"
)
limits=(
  "BM_WaveFrameLimit|the two 64,000-byte copies, the frame's points painted from a list, its 8 new sines"
  "BM_TrailFrameLimit|the path's three sines and the 768 increments, 16 bytes at a time"
  "BM_PresentLimit|the 64,000 indices read and 256,000 bytes written, nothing looked up"
  "BM_TerminalFrameLimit|the half-block encoding alone of the same frames, already at the terminal's size"
)
# name|what it is|the counter given instead of the time
parts=(
  "BM_TrailPath|the trail's path alone|"
  "BM_TrailIncrements|the trail's increments alone|"
  "BM_DrawLine/length:40/rise:0|\`DrawLine\`, per point, 40 points in a row|per_pixel"
  "BM_DrawLine/length:40/rise:39|\`DrawLine\`, per point, 40 points rising 39 rows|per_pixel"
  "BM_DrawLine/length:1/rise:0|\`DrawLine\`, a single point|"
  "BM_PresentFading/avx2|\`BM_Present/avx2\` while the colour table changes every frame, as in a fade|"
  "BM_PresentFading/plain|the same of \`BM_Present/plain\`|"
  "BM_FadeStep|one fade step, 256 entries through the adapter's ports|"
  "BM_RetraceWait|a retrace wait on the virtual clock, per status read|per_read"
)

# Medians from the benchmark's JSON, one line each: name, real time in ns,
# and the counters and label as name=value.
medians() {
  awk '
    function flush() {
      if (name != "" && aggregate == "median") {
        scale = unit == "us" ? 1e3 : unit == "ms" ? 1e6 : unit == "s" ? 1e9 : 1
        printf "%s %.6g%s\n", name, time * scale, counters
      }
      name = ""; aggregate = ""; counters = ""
    }
    /^    \{/ { flush() }
    /"run_name":/ { name = $2; gsub(/[",]/, "", name) }
    /"aggregate_name":/ { aggregate = $2; gsub(/[",]/, "", aggregate) }
    /"real_time":/ { time = $2; gsub(/,/, "", time) }
    /"time_unit":/ { unit = $2; gsub(/[",]/, "", unit) }
    /"(per_read|per_pixel|points)":/ { c = $1; gsub(/[":]/, "", c); v = $2; gsub(/,/, "", v); counters = counters " " c "=" v }
    /"label":/ { v = $2; gsub(/[",]/, "", v); counters = counters " label=" v }
    END { flush() }'
}

# 3 significant digits in ns, us or ms.
duration() {
  awk -v t="$1" 'BEGIN {
    if (t < 1e3) printf "%.3g ns", t
    else if (t < 1e6) printf "%.3g us", t / 1e3
    else printf "%.3g ms", t / 1e6
  }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2fx", a / b }'; }

median_of() { tr ' ' '\n' <<<"$*" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# The recordings: each effect for 30 s, the key at 25 s.
record_options=(--blue 10 --seed 0 --key-at 25 --duration 30)

pinned() { taskset -c "$cpus" "$@"; }

# Milliseconds that a command (a function) takes; the function NAME_ready,
# where there is one, clears the way first, untimed.
time_ms() {
  local start
  if declare -F "$1_ready" >/dev/null; then "$1_ready"; fi
  start=$(now_ms)
  "$1" >/dev/null
  echo $(($(now_ms) - start))
}

# The median time of `runs` runs of one command, or of two taken in turn
# (each a function that runs its work pinned): "median" or "median_a median_b".
alternately() {
  local i ta=() tb=()
  for ((i = 0; i < runs; i++)); do
    ta+=($(time_ms "$1"))
    [ $# -lt 2 ] || tb+=($(time_ms "$2"))
  done
  echo "$(median_of "${ta[@]}")${2:+ $(median_of "${tb[@]}")}"
}

mb() { awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.1f MB", b / 1e6 }'; }

label_of() { [ "$1" = wave ] && echo wave-lines || echo trail; }

# A raw recording, each the same bytes as the first; dd copying the first to
# the same folder, the file new and written through to the disk (the
# recording's output is synced before it is renamed into place).
raw_run_ready() {
  if [ -f "$dir/run.raw" ]; then
    cmp -s "$dir/run.raw" "$dir/first.raw" || fail "two raw recordings of the $effect differ"
  fi
  rm -f "$dir/run.raw"
}
raw_run() { pinned "$intro" record --format raw --out "$dir/run.raw" --effect "$effect" "${record_options[@]}"; }
dd_run_ready() { rm -f "$dir/copy.raw"; }
dd_run() { pinned dd if="$dir/first.raw" of="$dir/copy.raw" bs=1M conv=fsync status=none; }

# A GIF; against real time: the time its frames show, as ffprobe adds it up.
gif_run_ready() { rm -f "$dir/run.gif"; }
gif_run() { pinned "$intro" record --out "$dir/run.gif" --effect "$effect" "${record_options[@]}"; }
gif_seconds() { ffprobe -v error -show_entries format=duration -of csv=p=0 "$1" | awk '{ printf "%.1f", $1 }'; }

# An MP4; against ffmpeg reading the frames it was given from a file, with
# the same arguments. A stand-in ffmpeg on PATH keeps them.
mp4_run_ready() { rm -f "$dir/run.mp4"; }
mp4_run() { pinned "$intro" record --out "$dir/run.mp4" --effect "$effect" "${record_options[@]}"; }
ffmpeg_run_ready() { rm -f "$dir/alone.mp4"; }
ffmpeg_run() { pinned "${ffmpeg_alone[@]}"; }
capture_frames() {
  mkdir -p "$dir/stand-in"
  cat >"$dir/stand-in/ffmpeg" <<EOF
#!/bin/sh
printf '%s\\n' "\$@" >"$dir/frames.args"
exec cat >"$dir/frames.rgb"
EOF
  chmod +x "$dir/stand-in/ffmpeg"
  PATH="$(realpath "$dir/stand-in"):$PATH" "$intro" record --out "$dir/stand-in.mp4" --effect "$effect" \
    "${record_options[@]}" >/dev/null
  local args=() a
  while IFS= read -r a; do args+=("$a"); done <"$dir/frames.args"
  [ "${args[-1]}" = /dev/fd/3 ] || fail "ffmpeg was not given /dev/fd/3 as its output"
  args[-1]=$dir/alone.mp4
  ffmpeg_alone=(ffmpeg)
  for a in "${args[@]}"; do ffmpeg_alone+=("${a/#pipe:0/$dir/frames.rgb}"); done
}

recordings() {
  local effect r rec other times
  mkdir -p "$dir"
  echo "Recordings (\`record --effect E ${record_options[*]}\`) against what"
  echo "bounds them, taken in turn on the same cores (\`taskset -c $cpus\`), medians of $runs:"
  echo "raw against \`dd bs=1M conv=fsync\` of the same bytes into the same folder,"
  echo "a GIF against the time it shows, an MP4 against ffmpeg encoding the same"
  echo "frames from a file with the same arguments."
  echo
  echo "| recording | size | made in | against | its time | ratio | goal |"
  echo "|---|---|---|---|---|---|---|"
  for effect in wave trail; do
    rm -f "$dir/first.raw"
    pinned "$intro" record --format raw --out "$dir/first.raw" --effect "$effect" "${record_options[@]}" >/dev/null
    times=$(alternately raw_run dd_run) || exit 2
    read -r rec other <<<"$times"
    raw_run_ready
    r=$(ratio "$rec" "$other")
    echo "| raw, $(label_of "$effect") | $(mb "$dir/first.raw") | $rec ms | dd | $other ms | $r | at most 1.5x |"
    rm -f "$dir/first.raw" "$dir/run.raw" "$dir/copy.raw"
  done
  for effect in wave trail; do
    rec=$(alternately gif_run) || exit 2
    local shown
    shown=$(gif_seconds "$dir/run.gif")
    r=$(awk -v s="$shown" -v t="$rec" 'BEGIN { printf "%.0fx", s * 1000 / t }')
    echo "| GIF, $(label_of "$effect") | $(mb "$dir/run.gif") | $rec ms | real time | $shown s | $r | at least 30x |"
    rm -f "$dir/run.gif"
  done
  effect=wave
  capture_frames
  times=$(alternately mp4_run ffmpeg_run) || exit 2
  read -r rec other <<<"$times"
  cmp -s "$dir/run.mp4" "$dir/alone.mp4" || fail "ffmpeg alone made another MP4 from the same frames"
  r=$(ratio "$rec" "$other")
  echo "| MP4, $(label_of "$effect") | $(mb "$dir/run.mp4") | $rec ms | ffmpeg alone | $other ms | $r | at most 1.3x |"
  rm -rf "$dir/stand-in" "$dir/stand-in.mp4" "$dir/frames.rgb" "$dir/frames.args" "$dir/run.mp4" "$dir/alone.mp4"
}

block() {
  local json times line name what goal limit_name limit_what counter t lt
  json=$(taskset -c "$cpu" "$bench" --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_format=json \
    --benchmark_filter='^BM_(WaveFrame|TrailFrame|Present|TrailPath|TrailIncrements|DrawLine|FadeStep|RetraceWait|TerminalFrame)' 2>/dev/null)
  times=$(medians <<<"$json")
  get() { awk -v n="$1" '$1 == n { print $2 }' <<<"$times"; }
  counter() { awk -v n="$1" -v c="$2" '$1 == n { for (i = 3; i <= NF; i++) if (index($i, c "=") == 1) print substr($i, length(c) + 2) }' <<<"$times"; }
  local model load path
  model=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
  load=$(cut -d' ' -f1-3 /proc/loadavg)
  path=$(counter BM_Present label)
  echo "Measured by \`scripts/perf-table.sh\` on $(date -u +%Y-%m-%d): $model, $(nproc) cores,"
  echo "load average $load; one core (\`taskset -c $cpu\`), medians of $repetitions repetitions"
  echo "in random order. Presentation takes the $path path here."
  echo
  echo "| routine | median | its limit | median | ratio | goal |"
  echo "|---|---|---|---|---|---|"
  for line in "${routines[@]}"; do
    IFS='|' read -r name what goal <<<"$line"
    t=$(get "$name")
    [ -n "$t" ] || continue  # a path this processor does not have
    limit_name=${name%%/*}Limit
    [[ $name == */* ]] && limit_name+=/${name#*/}
    lt=$(get "$limit_name")
    limit_what=$(printf '%s\n' "${limits[@]}" | awk -F'|' -v n="${limit_name%%/*}" '$1 == n { print $2 }')
    [[ $name == BM_Present/* ]] && limit_what="the same, in the widest vectors of a processor with that path"
    echo "| \`$name\`: $what | $(duration "$t") | \`$limit_name\`: $limit_what | $(duration "$lt") | $(ratio "$t" "$lt") | $goal |"
  done
  echo
  echo "| part | median |"
  echo "|---|---|"
  for line in "${parts[@]}"; do
    IFS='|' read -r name what counter <<<"$line"
    t=$(get "$name")
    [ -n "$counter" ] && t=$(awk -v v="$(counter "$name" "$counter")" 'BEGIN { print v * 1e9 }')
    echo "| \`$name\`: $what | $(duration "$t") |"
  done
  echo
  recordings
}

# The document with the block replaced.
updated_doc() {
  grep -qx '<!-- perf:begin -->' "$doc" || fail "$doc has no '<!-- perf:begin -->' line"
  grep -qx '<!-- perf:end -->' "$doc" || fail "$doc has no '<!-- perf:end -->' line"
  BLOCK=$1 awk '
    /^<!-- perf:begin -->$/ { print; print ENVIRON["BLOCK"]; skipping = 1; next }
    /^<!-- perf:end -->$/ { skipping = 0 }
    !skipping' "$doc"
}

case "${1:-}" in
  "" | --update) ;;
  *) fail "unknown argument '$1' (--update or none)" ;;
esac
command -v taskset >/dev/null || fail "taskset (util-linux) is needed to pin the runs to one core"
command -v ffprobe >/dev/null || fail "ffmpeg and ffprobe are needed for the GIF's length and the MP4"
cmake --preset default >/dev/null
cmake --build --preset default --target yex-bench yexintro >/dev/null
out=$(block)
if [ "${1:-}" = --update ]; then
  tmp=$(mktemp "$doc.XXXXXX")
  trap 'rm -f "$tmp"' EXIT
  updated_doc "$out" >"$tmp"
  chmod --reference="$doc" "$tmp"
  mv "$tmp" "$doc"
  echo "perf-table: $doc updated" >&2
else
  echo "$out"
fi

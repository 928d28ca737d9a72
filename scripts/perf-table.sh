#!/usr/bin/env bash
# The performance table of docs/MEASUREMENTS.md, measured again in one run,
# every ratio from runs taken in turn in a random order (so that a change in
# the machine's load falls on both sides), as the median with the least and
# the most beside it:
# - each frame routine against its limit (yex-bench on one core, its
#   repetitions interleaved at random; a ratio per repetition);
# - a raw recording against dd writing the same bytes to the same place;
# - a GIF against real time and against its peers on the same frames:
#   ffmpeg's palettegen/paletteuse from the rgb24 frames we hand ffmpeg for
#   an MP4, and gifsicle -O3 on our GIF (its time, its bytes, and whether
#   its frames decode to ours);
# - an MP4 against ffmpeg encoding the same frames from a file;
# - the window's CPU against a bare SDL loop (scripts/measure-window-cpu.sh).
# Builds the default preset's yex-bench, yexintro and yex-bare-window first.
# Everything in the block is measured here, on the processor it names.
#
#   scripts/perf-table.sh [--quick]            print the block
#   scripts/perf-table.sh [--quick] --update   rewrite it in docs/MEASUREMENTS.md
#
# There the block sits between `<!-- perf:begin -->` and
# `<!-- perf:end -->`. The whole run takes about 10 minutes; --quick (3
# repetitions and rounds, the window 5 s a run) about 5, with a wider
# spread. YEX_BENCH_CPU (default 2) is the core the routines run on,
# YEX_RECORD_CPUS (default 2-6) the cores of the recordings and their peers
# (a recording shares its work with helper threads), YEX_BENCH_REPETITIONS
# (default 9) the benchmark's repetitions, YEX_RECORD_RUNS (default 5) the
# rounds of the recordings and of the window; YEX_PERF_DIR (default
# build/default/perf) is where the recordings and the copies go (some 2 GB
# at a time).
set -euo pipefail
cd "$(dirname "$0")/.."

fail() { echo "perf-table: $*" >&2; exit 2; }

update=false quick=false
for a in "$@"; do
  case "$a" in
    --update) update=true ;;
    --quick) quick=true ;;
    *) fail "unknown argument '$a' (--update, --quick or none)" ;;
  esac
done

doc=docs/MEASUREMENTS.md
cpu=${YEX_BENCH_CPU:-2}
cpus=${YEX_RECORD_CPUS:-2-6}
repetitions=${YEX_BENCH_REPETITIONS:-$($quick && echo 3 || echo 9)}
runs=${YEX_RECORD_RUNS:-$($quick && echo 3 || echo 5)}
window_seconds=$($quick && echo 5 || echo 10)
min_time=$($quick && echo 0.1 || echo 0.2)
dir=${YEX_PERF_DIR:-build/default/perf}
bench=build/default/yex-bench
intro=build/default/yexintro

# --- The frame routines ------------------------------------------------------

# The routines' table from the benchmark's JSON (every repetition): for
# each routine and its limit, the medians, their ratio, and the least and
# most of the ratios repetition by repetition.
routine_tables() {
  python3 -c '
import json, re, statistics, sys

runs = {}
for b in json.load(sys.stdin)["benchmarks"]:
    if b.get("run_type") != "iteration" or b.get("error_occurred"):
        continue
    name = re.sub(r"/(manual_time|min_time:[0-9.]+)", "", b["run_name"])
    scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]
    r = runs.setdefault(name, {"times": {}, "counters": {}, "label": b.get("label", "")})
    r["times"][b.get("repetition_index", 0)] = b["real_time"] * scale
    for c in ("per_pixel", "per_read", "points"):
        if c in b:
            r["counters"].setdefault(c, []).append(b[c])

def median(name):
    return statistics.median(runs[name]["times"].values())

def duration(t):
    if t < 1e3: return "%.3g ns" % t
    if t < 1e6: return "%.3g us" % (t / 1e3)
    return "%.3g ms" % (t / 1e6)

def ratio_cells(name, limit):
    a, b = runs[name]["times"], runs[limit]["times"]
    each = sorted(a[k] / b[k] for k in a if k in b)
    return "%.2fx" % (median(name) / median(limit)), "%.2f-%.2fx" % (each[0], each[-1])

# Each path of presenting: the kernel it takes on a held table and on a
# fading one, and the processor whose widest vectors its held limit has.
ways = {
    "plain": ("pair table", "plain kernel", "baseline x86-64"),
    "avx2": ("pair table, AVX2 stores", "AVX2 kernel", "AVX2"),
    "avx512vbmi": ("AVX-512 VBMI kernel", "AVX-512 VBMI kernel", "AVX-512"),
}
frames = {"ramp": "synthetic ramp", "trail": "64 trail frames", "wave": "64 wave-lines frames"}

print("| routine | path | median | its limit | median | ratio | least-most | goal |")
print("|---|---|---|---|---|---|---|---|")
points = runs.get("BM_WaveFrameLimit", {"counters": {}})["counters"].get("points")
rows = [
    ("BM_WaveFrame", "one wave-lines frame, from the frame before it, on 1,024 frames spread over the "
     "phase\u2019s cycle" + (" (%s points a frame)" % "{:,.0f}".format(statistics.median(points)) if points else ""),
     "BM_WaveFrameLimit", "the background copied in, the same frames\u2019 points painted from a list, their 8 new sines, the copy to the screen", "1.5x"),
    ("BM_TrailFrame", "one trail frame without its 2 ms wait", "BM_TrailFrameLimit",
     "the path\u2019s three sines, the block\u2019s 24 rows of 28 bytes in 16-byte operations", "1.5x"),
    ("BM_TerminalFrame/trail", "one terminal frame of the trail, 160x50 half blocks in 24-bit colour",
     "BM_TerminalFrameLimit/trail", "the cells of the same frames encoded from their scaled pixels where they lie", "2x"),
    ("BM_TerminalFrame/wave", "the same of the wave-lines", "BM_TerminalFrameLimit/wave", "the same", "2x"),
]
for name, what, limit, limit_what, goal in rows:
    if name in runs and limit in runs:
        r, spread = ratio_cells(name, limit)
        print("| `%s`: %s | as built | %s | `%s`: %s | %s | %s | %s | %s |" % (
            name, what, duration(median(name)), limit, limit_what, duration(median(limit)), r, spread, goal))
for way, (held_path, fading_path, vectors) in ways.items():
    for palette in ("held", "fading"):
        for f in ("trail", "wave", "ramp"):
            name = "BM_Present/%s/%s/%s" % (way, palette, f)
            limit = "BM_PresentLimit/%s/%s/%s" % (way, palette, f)
            if name not in runs or limit not in runs:
                continue
            r, spread = ratio_cells(name, limit)
            if palette == "held":
                table, path = "table held", held_path
                limit_what = "the indices read and widened, in %s vectors" % vectors
            else:
                table, path = "a new table every frame", fading_path
                limit_what = "the new table made, every pixel looked up in it"
            print("| `%s`: 64,000 indices into pixels, %s, %s | %s | %s | `%s`: %s | %s | %s | %s | %s |" % (
                name, table, frames[f], path, duration(median(name)), limit, limit_what,
                duration(median(limit)), r, spread, "3x" if f != "ramp" else ""))

print()
print("| part | median |")
print("|---|---|")
parts = [
    ("BM_TrailPath", "the trail\u2019s path alone", None),
    ("BM_TrailIncrements", "the trail\u2019s increments alone", None),
    ("BM_DrawLine/length:40/rise:0", "`DrawLine`, per point, 40 points in a row", "per_pixel"),
    ("BM_DrawLine/length:40/rise:39", "`DrawLine`, per point, 40 points rising 39 rows", "per_pixel"),
    ("BM_DrawLine/length:1/rise:0", "`DrawLine`, a single point", None),
    ("BM_FadeStep", "one fade step, 256 entries through the adapter\u2019s ports", None),
    ("BM_RetraceWait", "a retrace wait on the virtual clock, per status read", "per_read"),
]
for name, what, counter in parts:
    if name not in runs:
        continue
    t = statistics.median(runs[name]["counters"][counter]) * 1e9 if counter else median(name)
    print("| `%s`: %s | %s |" % (name, what, duration(t)))
'
}

# The processor, and which of the ways of presenting it has.
processor() {
  local model flags has=()
  model=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
  flags=" $(awk -F': ' '/^flags/ { print $2; exit }' /proc/cpuinfo) "
  [[ $flags == *" avx2 "* ]] && has+=(AVX2) || has+=("no AVX2")
  if [[ $flags == *" avx512vbmi "* && $flags == *" avx512bw "* ]]; then has+=("AVX-512 VBMI"); else has+=("no AVX-512 VBMI"); fi
  echo "${model:-$(uname -m)} ($(IFS=,; echo "${has[*]}" | sed 's/,/, /g')), $(nproc) cores"
}

routines() {
  local json chosen
  json=$(taskset -c "$cpu" "$bench" --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
    --benchmark_min_time="$min_time" --benchmark_format=json \
    --benchmark_filter='^BM_(WaveFrame|TrailFrame|Present|TrailPath|TrailIncrements|DrawLine|FadeStep|RetraceWait|TerminalFrame)' \
    2>/dev/null)
  chosen=$(grep -q '"BM_Present/avx512vbmi/' <<<"$json" && echo "AVX-512 VBMI kernel" ||
    { grep -q '"BM_Present/avx2/' <<<"$json" && echo "AVX2 path (the pair table on a held table, the AVX2 kernel on a new one)" ||
      echo "plain path (the pair table on a held table, the plain kernel on a new one)"; })
  echo "Measured by \`scripts/perf-table.sh$($quick && echo ' --quick')\` on $(date -u +%Y-%m-%d): $(processor),"
  echo "load average $(cut -d' ' -f1-3 /proc/loadavg) at the start. The routines on one core (\`taskset -c $cpu\`),"
  echo "$repetitions repetitions of each, all in one random order; a ratio is that of the medians, with the"
  echo "least and the most of the ratios repetition by repetition beside it. The program presents here"
  echo "by the $chosen; the rows of the other paths are what a processor that takes them"
  echo "would run, timed on this one."
  echo
  routine_tables <<<"$json"
}

# --- Recordings --------------------------------------------------------------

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

# `runs` rounds of the commands given (functions that run their work
# pinned), each round in a random order of its own; the times of each go
# to times[NAME], one a round, in the rounds' order.
declare -A times
in_rounds() {
  local r c
  for c in "$@"; do times[$c]=""; done
  for ((r = 0; r < runs; r++)); do
    for c in $(printf '%s\n' "$@" | shuf); do
      times[$c]+="$(time_ms "$c") "
    done
  done
}

# The median, least and most of numbers one a line.
stats() {
  sort -g | awk '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    print m, v[1], v[NR] }'
}
lines() { tr ' ' '\n' <<<"$1" | grep .; }
median_ms() { lines "${times[$1]}" | stats | cut -d' ' -f1; }
# "median | least-most" of A's time over B's, round by round (to the
# given decimals, 2 by default).
ratio_of() {
  local m lo hi
  read -r m lo hi <<<"$(paste -d' ' <(lines "${times[$1]}") <(lines "${times[$2]}") | awk '{ print $1 / $2 }' | stats)"
  awk -v m="$m" -v lo="$lo" -v hi="$hi" -v d="${3:-2}" 'BEGIN { printf "%.*fx | %.*f-%.*fx", d, m, d, lo, d, hi }'
}
seconds_of() { awk -v t="$1" 'BEGIN { if (t < 10000) printf "%d ms", t; else printf "%.1f s", t / 1000 }'; }

mb() { awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.2f MB", b / 1e6 }'; }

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

# The frames an MP4 hands ffmpeg, caught by a stand-in ffmpeg on PATH with
# its arguments: frames.rgb, and ffmpeg_alone, the same ffmpeg command
# reading them from that file.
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
  frames_size=$(awk 'p { print; exit } $0 == "-video_size" { p = 1 }' "$dir/frames.args")
  frames_rate=$(awk 'p { print; exit } $0 == "-framerate" { p = 1 }' "$dir/frames.args")
  [ -n "$frames_size" ] && [ -n "$frames_rate" ] || fail "ffmpeg was given no frame size or rate"
  rm -rf "$dir/stand-in" "$dir/stand-in.mp4" "$dir/frames.args"
}
raw_input=()
set_raw_input() { raw_input=(-f rawvideo -pixel_format rgb24 -video_size "$frames_size" -framerate "$frames_rate" -i "$dir/frames.rgb"); }

# An MP4; ffmpeg alone, from the frames in a file, with the same arguments.
mp4_run_ready() { rm -f "$dir/run.mp4"; }
mp4_run() { pinned "$intro" record --out "$dir/run.mp4" --effect "$effect" "${record_options[@]}"; }
ffmpeg_run_ready() { rm -f "$dir/alone.mp4"; }
ffmpeg_run() { pinned "${ffmpeg_alone[@]}"; }

# Our GIF; ffmpeg's palette filters on the same frames as rgb24; gifsicle
# -O3 on our GIF.
gif_run_ready() { rm -f "$dir/run.gif"; }
gif_run() { pinned "$intro" record --out "$dir/run.gif" --effect "$effect" "${record_options[@]}"; }
palette_run_ready() { rm -f "$dir/palette.gif"; }
palette_run() {
  pinned ffmpeg -nostdin -v error -y "${raw_input[@]}" \
    -filter_complex '[0:v]split[a][b];[a]palettegen[p];[b][p]paletteuse' "$dir/palette.gif"
}
gifsicle_run_ready() { rm -f "$dir/gifsicle.gif"; }
gifsicle_run() { pinned gifsicle -w -O3 "$dir/first.gif" -o "$dir/gifsicle.gif"; }
# Our bytes over a peer's.
size_of() { awk -v a="$ours" -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.2fx", a / b }'; }
gif_seconds() { ffprobe -v error -show_entries format=duration -of csv=p=0 "$1" | awk '{ printf "%.1f", $1 }'; }

# Each decoded frame's digest, one a line.
frame_digests() { ffmpeg -nostdin -v error "$@" -f framemd5 - | grep -v '^#' | awk -F', *' '{ print $5, $6 }'; }
# Whether gifsicle's GIF shows our frames for as long: "yes", or how not.
gifsicle_lossless() {
  if ! cmp -s <(frame_digests -i "$dir/first.gif" -pix_fmt rgb24) <(frame_digests -i "$dir/gifsicle.gif" -pix_fmt rgb24); then
    echo "no: other frames"
  elif [ "$(gif_seconds "$dir/first.gif")" != "$(gif_seconds "$dir/gifsicle.gif")" ]; then
    echo "no: another length"
  else
    echo yes
  fi
}
# Whether our GIF shows the frames we hand ffmpeg for an MP4 (every retrace
# at 640x400): "yes", or how many of its frames differ. GIF frame j (2/100 s
# each, decoded by ffmpeg, those that change nothing played for their
# length) is the retrace j x 503,500 / 359,200 ticks in, at 640x480: output
# row y is row y x 5/6 of the 640x400 frame, as the recorder scales both
# screens (the graphics' row y x 5/12 of 200 is that row's own halved).
ours_lossless() {
  ffmpeg -nostdin -v error -i "$dir/first.gif" -vf fps=50 -f rawvideo -pix_fmt rgb24 pipe:1 |
    python3 -c '
import os, sys
given = open(sys.argv[1], "rb")
row, size, out_size = 640 * 3, 640 * 400 * 3, 640 * 480 * 3
count = os.path.getsize(sys.argv[1]) // size
expected = 0
while expected * 503500 // 359200 < count:
    expected += 1
shown = differ = 0
while True:
    frame = sys.stdin.buffer.read(out_size)
    if len(frame) < out_size:
        break
    k = shown * 503500 // 359200
    shown += 1
    if k >= count:
        continue
    given.seek(k * size)
    g = given.read(size)
    if frame != b"".join(g[(y * 5 // 6) * row:(y * 5 // 6 + 1) * row] for y in range(480)):
        differ += 1
if differ:
    print("no: %d of %d frames differ" % (differ, expected))
elif abs(shown - expected) > 1:
    print("no: %d frames, not %d" % (shown, expected))
else:
    print("yes")
' "$dir/frames.rgb"
}
# How many of the frames ffmpeg was given its GIF shows otherwise.
palette_lossless() {
  local given shown n d
  given=$(frame_digests "${raw_input[@]}" | cut -d' ' -f2)
  shown=$(frame_digests -i "$dir/palette.gif" -fps_mode passthrough -pix_fmt rgb24 | cut -d' ' -f2)
  n=$(wc -l <<<"$given")
  d=$(paste -d' ' <(echo "$given") <(echo "$shown") | awk '$1 != $2' | wc -l)
  [ "$d" -eq 0 ] && echo yes || echo "no: $d of $n frames differ"
}

recordings() {
  local effect rec
  mkdir -p "$dir"
  echo "Recordings (\`record --effect E ${record_options[*]}\`) against what bounds them and against"
  echo "their peers, $runs rounds on the same cores (\`taskset -c $cpus\`), each round in a random order"
  echo "of its own; a ratio is the median of the rounds' own, with their least and most."
  echo "Raw against \`dd bs=1M conv=fsync\` of the same bytes into the same folder; an MP4 against"
  echo "ffmpeg encoding the same frames from a file with the same arguments."
  echo
  echo "| recording | size | made in | against | its time | ratio | least-most | goal |"
  echo "|---|---|---|---|---|---|---|---|"
  for effect in wave trail; do
    rm -f "$dir/first.raw"
    pinned "$intro" record --format raw --out "$dir/first.raw" --effect "$effect" "${record_options[@]}" >/dev/null
    in_rounds raw_run dd_run
    raw_run_ready
    echo "| raw, $(label_of "$effect") | $(mb "$dir/first.raw") | $(median_ms raw_run) ms | dd | $(median_ms dd_run) ms | $(ratio_of raw_run dd_run) | at most 1.5x |"
    rm -f "$dir/first.raw" "$dir/run.raw" "$dir/copy.raw"
  done
  effect=wave
  capture_frames
  in_rounds mp4_run ffmpeg_run
  cmp -s "$dir/run.mp4" "$dir/alone.mp4" || fail "ffmpeg alone made another MP4 from the same frames"
  echo "| MP4, $(label_of "$effect") | $(mb "$dir/run.mp4") | $(median_ms mp4_run) ms | ffmpeg alone | $(median_ms ffmpeg_run) ms | $(ratio_of mp4_run ffmpeg_run) | at most 1.1x |"
  rm -f "$dir/run.mp4" "$dir/alone.mp4" "$dir/frames.rgb"

  echo
  echo "GIFs of the same runs, $runs rounds of the three in a random order each on the same cores: ours; ffmpeg's"
  echo "\`palettegen\`/\`paletteuse\` on the rgb24 frames we hand ffmpeg for an MP4 (at their size and"
  echo "rate: before the 4:3 stretch, so fewer pixels than ours); \`gifsicle -w -O3\` on"
  echo "our GIF. A peer's time over ours is taken round by round; bytes are ours over its. Lossless:"
  echo "our GIF decodes (by ffmpeg) to the rgb24 frames, sampled at its 50 a second and stretched to"
  echo "4:3 as the recorder does; ffmpeg's to the frames it was given; gifsicle's to our GIF's frames,"
  echo "each shown as long."
  echo
  echo "| GIF | coder | size | time | its time over ours | least-most | our bytes over its | lossless | goal |"
  echo "|---|---|---|---|---|---|---|---|---|"
  local shown
  for effect in wave trail; do
    capture_frames
    set_raw_input
    rm -f "$dir/first.gif"
    pinned "$intro" record --out "$dir/first.gif" --effect "$effect" "${record_options[@]}" >/dev/null
    in_rounds gif_run palette_run gifsicle_run
    cmp -s "$dir/run.gif" "$dir/first.gif" || fail "two GIFs of the $effect differ"
    shown=$(gif_seconds "$dir/first.gif")
    ours=$(stat -c %s "$dir/first.gif")
    rec=$(median_ms gif_run)
    echo "| $(label_of "$effect"), $shown s | ours | $(mb "$dir/first.gif") | $(seconds_of "$rec") | $(awk -v s="$shown" -v t="$rec" 'BEGIN { printf "%.0fx real time", s * 1000 / t }') | | | $(ours_lossless) | at least 30x real time |"
    echo "| | ffmpeg palettegen/paletteuse ($frames_size) | $(mb "$dir/palette.gif") | $(seconds_of "$(median_ms palette_run)") | $(ratio_of palette_run gif_run 1) | $(size_of "$dir/palette.gif") | $(palette_lossless) | |"
    echo "| | gifsicle -O3 on ours | $(mb "$dir/gifsicle.gif") | $(seconds_of "$(median_ms gifsicle_run)") | $(ratio_of gifsicle_run gif_run 1) | $(size_of "$dir/gifsicle.gif") | $(gifsicle_lossless) | bytes at most 1.00x |"
    rm -f "$dir/first.gif" "$dir/run.gif" "$dir/palette.gif" "$dir/gifsicle.gif" "$dir/frames.rgb"
  done
}

# --- The window --------------------------------------------------------------

window() {
  local rows name c m lo hi bare
  echo
  if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
    echo "The window: not measured (Xvfb and xdotool are needed)."
    return
  fi
  rows=$(scripts/measure-window-cpu.sh --rows "$window_seconds" 4 "$runs") || {
    echo "The window: not measured (\`scripts/measure-window-cpu.sh\` failed)."
    return
  }
  echo "The window's CPU (user and system seconds of the whole process a wall second, the effect"
  echo "running after its fade in; 1280x960 under Xvfb, Mesa's software renderer) against"
  echo "\`yex-bare-window\`, a bare SDL loop streaming a 320x200 texture at the retrace rate:"
  echo "\`scripts/measure-window-cpu.sh\`, $runs rounds of the three in a random order each, $window_seconds s a run;"
  echo "a ratio is the median of the rounds' own."
  echo
  echo "| window | CPU s/s | against the bare loop | least-most | goal |"
  echo "|---|---|---|---|---|"
  while read -r name c m lo hi; do
    case "$name" in
      bare) echo "| bare loop | $c | | | |" ;;
      *) echo "| $(label_of "$name") | $c | ${m}x | $lo-${hi}x | at most 1.1x |" ;;
    esac
  done <<<"$rows"
}

block() {
  routines
  echo
  recordings
  window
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

for tool in taskset python3 shuf ffmpeg ffprobe gifsicle; do
  command -v "$tool" >/dev/null || fail "$tool is needed (scripts/install-deps.sh installs it)"
done
cmake --preset default >/dev/null
cmake --build --preset default --target yex-bench yexintro yex-bare-window >/dev/null
out=$(block)
if $update; then
  tmp=$(mktemp "$doc.XXXXXX")
  trap 'rm -f "$tmp"' EXIT
  updated_doc "$out" >"$tmp"
  chmod --reference="$doc" "$tmp"
  mv "$tmp" "$doc"
  echo "perf-table: $doc updated" >&2
else
  echo "$out"
fi

#!/usr/bin/env bash
# Our GIFs against `gifsicle -O3`, the best lossless GIF optimiser, run on
# them: both effects for 30 s on the built-in picture and on a picture of
# the user's own (ImageMagick's rose, made into 16 colours with
# --quantize). For each, the bytes of ours and of gifsicle's, whether
# gifsicle's shows every frame as ours does (ffmpeg's decoding of both,
# frame by frame), and how long ours took on one core (processor time) and
# with the helper threads (time gone by), medians of three, and gifsicle.
#
#   scripts/gif-vs-gifsicle.sh [BINARY]   (default build/default/yexintro)
#
# Exits 1 when one of ours is larger than gifsicle's, 77 when gifsicle,
# ImageMagick or ffmpeg is missing (scripts/install-deps.sh installs them). Sizes are
# compared here, not in ctest: they depend on gifsicle's version.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/default/yexintro}
[ -x "$bin" ] || { echo "gif-vs-gifsicle: no $bin (build it first)" >&2; exit 2; }
for tool in gifsicle convert ffmpeg; do
  command -v "$tool" >/dev/null || { echo "gif-vs-gifsicle: $tool is not installed: skipped"; exit 77; }
done

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
convert rose: -resize 256x "$dir/rose.png"
run=(--blue 10 --seed 0 --key-at 25 --duration 30)
cpu=$(taskset -pc $$ | sed 's/.*[-,]//')  # the last core this may use

median3() { sort -n | sed -n 2p; }
seconds() { /usr/bin/time -f %e "$@" 2>&1 >/dev/null | tail -1; }
# On one core, the processor time it took: on a busy machine the time that
# goes by also counts what others ran on that core.
cpu_seconds() { /usr/bin/time -f '%U %S' "$@" 2>&1 >/dev/null | tail -1 | awk '{ printf "%.2f\n", $1 + $2 }'; }

worse=0
echo "| GIF | ours | gifsicle -O3 | ours/gifsicle | same frames | ours, 1 core | ours, helpers | gifsicle |"
echo "|---|---|---|---|---|---|---|---|"
for picture in built-in rose; do
  pic=()
  [ "$picture" = rose ] && pic=(--picture "$dir/rose.png" --quantize)
  for effect in trail wave; do
    gif="$dir/$effect-$picture.gif"
    one=$(for i in 1 2 3; do cpu_seconds taskset -c "$cpu" "$bin" "${pic[@]}" record --out "$gif" --effect "$effect" "${run[@]}"; done | median3)
    many=$(for i in 1 2 3; do seconds "$bin" "${pic[@]}" record --out "$gif" --effect "$effect" "${run[@]}"; done | median3)
    opt=$(seconds gifsicle -O3 "$gif" -o "$dir/opt.gif")
    ours=$(stat -c %s "$gif") theirs=$(stat -c %s "$dir/opt.gif")
    same=yes
    frames() { ffmpeg -v error -i "$1" -fps_mode passthrough -f rawvideo -pix_fmt rgb24 - | md5sum; }
    [ "$(frames "$gif")" = "$(frames "$dir/opt.gif")" ] || same=no
    shown=$(gifsicle --info "$gif" | awk '/delay/ { t += $NF } END { printf "%.1f", t }')
    echo "| $effect, $picture picture | $ours | $theirs | $(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.3f", a / b }') | $same |" \
      "$one s ($(awk -v s="$shown" -v t="$one" 'BEGIN { printf "%.0f", s / t }')x) | $many s | $opt s |"
    [ "$ours" -le "$theirs" ] || worse=1
  done
done
exit $worse

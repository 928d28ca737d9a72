#!/usr/bin/env bash
# YEXINTRO.EXE in a DOSBox window on a virtual X display: the picture
# with the effect (either one) while it runs, then (after a key typed with
# xdotool) the information screen. Checks the colours each screenshot holds.
# Usage: dos_window.sh SOURCE_DIR OUT (OUT holds the .EXE files from
# dos_run.sh). Exits 77 (skipped) when a tool is missing.
set -uo pipefail
src=$1 out=$2
for tool in dosbox Xvfb xdotool import convert; do
  command -v $tool >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done
[ -f "$out/YEXINTRO.EXE" ] || { echo "no DOS build in $out: skipped"; exit 77; }
set -e
"$src/tests/live/xvfb.sh" 1024x768x24 "$src/dos/screenshots.sh" "$out" \
  "$out/window-picture.png" "$out/window-text.png"

colours() { convert "$1" -format %c histogram:info: | grep -o '#[0-9A-F]\{6\}' | sort -u; }
failures=0
has() {  # image, colour, what
  if colours "$1" | grep -q "^$2$"; then echo "ok: $3"; else echo "FAILED: $3"; failures=$((failures + 1)); fi
}
count=$(colours "$out/window-picture.png" | wc -l)
if [ "$count" -ge 8 ]; then echo "ok: the picture is on the screen ($count colours)"
else echo "FAILED: the picture is on the screen ($count colours)"; failures=$((failures + 1)); fi
has "$out/window-picture.png" "#0000[1-9A-F][0-9A-F]" "the effect's blue is on the screen"
has "$out/window-text.png" "#55FF55" "the title's light green is on the text screen"
has "$out/window-text.png" "#FFFFFF" "the last line's white is on the text screen"
if colours "$out/window-text.png" | grep -q "^#0000[1-9A-F][0-9A-F]$"; then
  echo "FAILED: the text screen still shows the effect"; failures=$((failures + 1))
fi
[ $failures -eq 0 ]

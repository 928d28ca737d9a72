#!/usr/bin/env bash
# Runs YEXINTRO.EXE in DOSBox with the shipped dosbox.conf on an X display
# (run it under xvfb-run), takes a screenshot of the DOSBox window while the
# effect runs, types a key with xdotool, and takes a second one of the
# information screen.
# Usage: screenshots.sh EXE_FOLDER PICTURE.PNG TEXT.PNG [DOS COMMAND...]
# The command (YEXINTRO unless given) is run in place of the one in
# dosbox.conf; "YEXTEST show wave" runs the same program with the effect
# fixed.
set -euo pipefail
exes=$1 picture=$2 text=$3
shift 3
command=${*:-YEXINTRO}
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$dir"' EXIT
cp "$exes"/*.EXE "$dir/"
sed "s/^YEXINTRO\r\?\$/$command/" "$here/dosbox.conf" > "$dir/dosbox.conf"
(cd "$dir" && SDL_AUDIODRIVER=dummy exec dosbox -conf dosbox.conf >dosbox.log 2>&1) &
pid=$!

window=""
for _ in $(seq 1 100); do
  window=$(xdotool search --pid "$pid" 2>/dev/null | tail -1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "no DOSBox window"; exit 1; }
# Start-up, the fade in from white (64 retraces) and a while of the effect.
sleep 6
import -window "$window" "$picture"
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus "$window" || true
xdotool key --window "$window" Return
# Fade to black, the information screen, then DOSBox's prompt below it.
sleep 4
import -window "$window" "$text"

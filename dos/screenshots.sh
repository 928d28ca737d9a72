#!/usr/bin/env bash
# Runs YEXINTRO.EXE in DOSBox with the shipped dosbox.conf on an X display
# (tests/live/xvfb.sh gives it one of its own), takes a screenshot of the DOSBox
# window while the effect runs, types a key with xdotool, and takes a second
# one of the information screen.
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
for _ in $(seq 1 300); do
  window=$(xdotool search --pid "$pid" 2>/dev/null | tail -1 || true)
  [ -n "$window" ] || window=$(xdotool search --name DOSBox 2>/dev/null | tail -1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "no DOSBox window"; cat "$dir/dosbox.log"; exit 1; }
colours() { convert "$1" -format %c histogram:info: 2>/dev/null | grep -o '#[0-9A-F]\{6\}' | sort -u; }
# import waits for a click when the window is not there, hence the limit.
shot() { timeout 10 import -window "$window" "$1" 2>/dev/null; }

# Start-up and the fade in from white: wait until the screen holds the
# picture's colours, then let the effect run a while.
for _ in $(seq 1 60); do
  sleep 0.5
  shot "$picture" && [ "$(colours "$picture" | wc -l)" -ge 8 ] && break
done
sleep 3
shot "$picture"

# The key that ends the effect; then the fade to black and the information
# screen (its title is light green). A key lost on the way is typed again.
for attempt in 1 2 3; do
  xdotool windowfocus "$window" 2>/dev/null || true
  xdotool key --window "$window" Return
  for _ in $(seq 1 20); do
    sleep 0.5
    shot "$text" && colours "$text" | grep -q '^#55FF55$' && break 2
  done
done
sleep 1
shot "$text"

#!/usr/bin/env bash
# The door's palette fade in a real xterm under Xvfb: xterm answers the
# colour question, so the door sets its 16 colours and fades them, and the
# screen must show the fade (xterm draws nothing for colour changes alone).
# Screenshots of the window as fast as they come while the picture fades in
# from white: a pixel of the black below the picture must be seen in between
# white and black, not only at either end.
#
#   door_fade_xterm.sh YEXINTRO WORKDIR
set -euo pipefail
for tool in xterm xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done
if [ -z "${YEX_IN_XVFB:-}" ]; then
  exec env YEX_IN_XVFB=1 "$(dirname "$0")/xvfb.sh" 800x600x24 "$0" "$@"
fi
bin=$1 work=$2
rm -rf "$work" && mkdir -p "$work" && cd "$work"

# The door on xterm's own terminal, code page 437 (xterm shows its upper half
# as Latin-1, which leaves the colours as they are).
env -u TMUX -u STY -u COLORTERM LANG=C TERM=xterm xterm -bg black -fg white -geometry 80x25 \
  -e "$bin" door --palette auto --effect wave --blue 10 --seed 1 --idle 4 2>xterm.err &
xterm_pid=$!
trap 'kill "$xterm_pid" 2>/dev/null || true; wait "$xterm_pid" 2>/dev/null || true' EXIT
id=""
for _ in $(seq 200); do
  id=$(xdotool search --onlyvisible --pid "$xterm_pid" 2>/dev/null | head -1 || true)
  [ -n "$id" ] && break
  sleep 0.05
done
[ -n "$id" ] || { echo "FAIL: no xterm window"; cat xterm.err; exit 1; }

# Shots of the window as fast as they come for 4 seconds (the fade takes
# about one), read after: on a loaded machine reading each as it is taken
# would leave seconds between them.
# Each shot is of one pixel near the bottom left, where the window's
# height puts it.
h=$(xdotool getwindowgeometry "$id" | sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p')
n=0
end=$((SECONDS + 4))
while [ "$SECONDS" -lt "$end" ] && kill -0 "$xterm_pid" 2>/dev/null; do
  import -window "$id" -crop "1x1+8+$((h - 24))" "shot-$((n + 1)).ppm" 2>/dev/null && n=$((n + 1))
done
# Its grey, in percent of white.
for i in $(seq "$n"); do
  convert "shot-$i.ppm" -format "%[fx:int(100*p{0,0}.r)]\n" info: >> greys
done
echo "greys of the pixel below the picture, shot after shot: $(tr '\n' ' ' < greys)"
# From white (or, on a loaded machine, whose first shot may come a third of
# the way into the fade, from a light grey), through greys, to black, never
# brighter again on the way.
between=$(awk '$1 > 15 && $1 < 85' greys | wc -l)
bright=$(awk '$1 >= 60' greys | wc -l)
rises=$(awk 'seen && $1 > last + 5 { n++ } $1 >= 60 { seen = 1 } { last = $1 } END { print n + 0 }' greys)
[ "$bright" -ge 1 ] || { echo "FAIL: the fade's white start (or a light grey near it) was never seen"; exit 1; }
[ "$between" -ge 2 ] || { echo "FAIL: the screen went from white to black with no fade between"; exit 1; }
[ "$rises" -eq 0 ] || { echo "FAIL: the fade grew brighter again on its way to black"; exit 1; }
echo "the fade showed in $between shots of $n"

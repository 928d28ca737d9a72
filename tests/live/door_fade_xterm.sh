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

# The grey of one pixel near the bottom left, in percent of white, a shot
# at a time for 4 seconds (the fade takes about one).
n=0
end=$((SECONDS + 4))
while [ "$SECONDS" -lt "$end" ] && kill -0 "$xterm_pid" 2>/dev/null; do
  n=$((n + 1))
  import -window "$id" "shot-$n.png" 2>/dev/null || continue
  h=$(convert "shot-$n.png" -format '%h' info:)
  convert "shot-$n.png" -format "%[fx:int(100*p{8,$((h - 24))}.r)]\n" info: >> greys
done
echo "greys of the pixel below the picture, shot after shot: $(tr '\n' ' ' < greys)"
between=$(awk '$1 > 15 && $1 < 85' greys | wc -l)
white=$(awk '$1 >= 95' greys | wc -l)
[ "$white" -ge 1 ] || { echo "FAIL: the fade's white start was never seen"; exit 1; }
[ "$between" -ge 2 ] || { echo "FAIL: the screen went from white to black with no fade between"; exit 1; }
echo "the fade showed in $between shots"

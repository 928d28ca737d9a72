#!/usr/bin/env bash
# The intro in a real window under Xvfb, started from a terminal (a tmux
# pane): screenshots of each effect, a key, the exit code, the information
# screen left in the pane, the timing of the fades; then Ctrl+C in the
# window, SIGTERM, and the text screen in the window when there is no
# terminal (also in a window made for --scale 1); a frame log that cannot be
# written, and displays that cannot be reached.
#
#   window_live.sh YEXINTRO YEX-WINDOW-CHECK WORKDIR
set -euo pipefail
if [ -z "${YEX_IN_XVFB:-}" ]; then
  exec env YEX_IN_XVFB=1 "$(dirname "$0")/xvfb.sh" 1600x1200x24 "$0" "$@"
fi
bin=$1 check=$2 work=$3
rm -rf "$work" && mkdir -p "$work" && cd "$work"
sock="yexwin$$"
tm() { tmux -L "$sock" "$@"; }
trap 'for s in trail wave brk close sigint nodisp nodisplog; do tmux -L "yexwin$$$s" kill-server 2>/dev/null || true; done' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# The intro's window (of process $1 when given).
window_id() {
  local by=()
  [ -n "${1:-}" ] && by=(--pid "$1")
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible "${by[@]}" --name "YEX BBS #1 Intro" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.05
  done
  return 1
}
# Until the last run's window is gone, so that its id is not taken for the next.
no_window() {
  for _ in $(seq 100); do
    xdotool search --name "YEX BBS #1 Intro" >/dev/null 2>&1 || return 0
    sleep 0.05
  done
  fail "a window stayed open"
}
# Standard error ($2) is one line, and says $3 (a grep pattern).
one_line_about() {
  [ "$(wc -l < "$2")" = 1 ] && grep -q "^yexintro: .*$3" "$2" || fail "$1: not one line about $3: $(cat "$2")"
}
# Waits for background job $1 and sets status to its exit status; one that
# has not ended in 20 s is killed, so that a lost key fails the test rather
# than hanging it.
ended() {
  for _ in $(seq 400); do kill -0 "$1" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$1" 2>/dev/null && { fail "pid $1 did not end: killed"; kill -9 "$1"; }
  status=0
  wait "$1" || status=$?
}
wait_file() { for _ in $(seq 300); do [ -s "$1" ] && return 0; sleep 0.05; done; return 1; }
# import waits for a click when the window is not there, hence the limit.
shot() { timeout 10 import -window "$1" "$2"; }
# A key that ends the run: the window may be gone before xdotool sends the
# key's release, which it reports as an error. Whether the key acted is
# checked by what the program does next.
press_last() { xdotool key --window "$1" "$2" 2>/dev/null || true; }
# The key that ends the information screen, sent again while process $3
# lives: a key sent as the bare server moves the focus can be lost on its
# way (xdotool sends to a window without the focus, not as typed), and
# any key ends that screen.
press_to_end() {
  for _ in 1 2 3 4; do
    press_last "$1" "$2"
    for _ in $(seq 50); do kill -0 "$3" 2>/dev/null || return 0; sleep 0.05; done
    echo "a key sent to the window did not reach it: sent again"
  done
}

# Starts the intro in a fresh 100x30 pane; what it exits with goes to
# NAME.exit, and a line typed ahead to NAME.typed.
start_in_pane() {
  local name=$1; shift
  tm kill-server 2>/dev/null || true
  no_window
  sock="yexwin$$$name"
  tm new-session -d -x 100 -y 30 -e COLORTERM="${COLORTERM_FOR_TEST:-}" \
    "$bin $* --frame-log $work/$name.log 2> $work/$name.err; echo \$? > $work/$name.exit; read -r -t 5 line; echo \"\$line\" > $work/$name.typed; sleep 60"
}

for effect in trail wave; do
  echo "== $effect"
  if [ "$effect" = trail ]; then export COLORTERM_FOR_TEST=truecolor; else export COLORTERM_FOR_TEST=; fi
  start_in_pane "$effect" --effect "$effect" --blue 10
  wid=$(window_id) || { fail "$effect: no window: $(cat "$effect.err" 2>/dev/null)"; continue; }
  t0=$(date +%s.%N)
  sleep 1.6
  shot "$wid" "$effect-running1.png"
  sleep 0.4
  shot "$wid" "$effect-running2.png"
  if [ "$effect" = trail ]; then
    "$check" trail-running "$effect-running1.png" || fail "trail not running"
  else
    "$check" picture wave "$effect-running1.png" 10 || fail "wave: picture or lines wrong"
  fi
  "$check" differ "$effect-running1.png" "$effect-running2.png" || fail "$effect: nothing moves"
  if [ "$effect" = wave ]; then
    # Modifiers and locks alone give no keystroke: the effect runs on.
    xdotool key --window "$wid" shift ctrl alt super Caps_Lock Caps_Lock Num_Lock Num_Lock
    sleep 0.3
    shot "$wid" wave-running3.png
    "$check" picture wave wave-running3.png 10 || fail "wave: a modifier key ended the effect"
  fi
  # Typed in the terminal while the intro runs: the shell's, not ours.
  tm send-keys "typed ahead" Enter
  xdotool key --window "$wid" x
  if [ "$effect" = trail ]; then
    # After the trail: white, the fade back (0.91 s), the picture a second.
    ok=0
    sleep 0.95
    for i in $(seq 8); do
      shot "$wid" "trail-after.png" 2>/dev/null || break
      if "$check" picture trail trail-after.png >/dev/null; then ok=1; cp trail-after.png trail-picture.png; break; fi
      sleep 0.05
    done
    [ $ok = 1 ] || { "$check" picture trail trail-after.png || true; fail "trail: the picture is not back after the effect"; }
  fi
  wait_file "$effect.exit" || { fail "$effect: did not end"; continue; }
  code=$(cat "$effect.exit")
  [ "$code" = 0 ] || fail "$effect: exit code $code"
  wait_file "$effect.typed" || true
  [ "$(cat "$effect.typed" 2>/dev/null)" = "typed ahead" ] || fail "$effect: the line typed ahead did not reach the shell"
  xdotool search --name "YEX BBS #1 Intro" >/dev/null 2>&1 && fail "$effect: the window stayed open"
  "$check" log "$effect" "$effect.log" || fail "$effect: timing"

  # The information screen in the pane: the text as the console wrote it,
  # the colours, the cursor after row 23's last character.
  tm capture-pane -p -t 0 > "$effect.pane"
  tm capture-pane -p -e -t 0 > "$effect.pane-sgr"
  cursor=$(tm display -p -t 0 '#{cursor_x},#{cursor_y}')
  "$bin" record --format raw --out "$work/record.raw" --effect "$effect" --key-at 3 | sed 's/\x1b\[[0-9;]*m//g; s/\x1b\[2J\x1b\[H//; s/\r$//' > "$effect.expected"
  echo >> "$effect.expected"
  rm -f "$work/record.raw"
  head -23 "$effect.pane" | sed 's/ *$//' > "$effect.pane23"
  sed 's/ *$//' "$effect.expected" > "$effect.expected23"
  diff "$effect.expected23" "$effect.pane23" || fail "$effect: information screen text"
  [ "$cursor" = "58,22" ] || fail "$effect: cursor at $cursor, not 58,22"
  if [ "$effect" = trail ]; then
    grep -qE $'38;2;85;255;85m(\e\\[48;2;0;0;0m)? *YEX BBS #1 Intro' "$effect.pane-sgr" || fail "trail: row 1 not light green on black in 24-bit colour"
    grep -q $'38;2;170;85;0m *Sysop: Tovan Ekkerlis' "$effect.pane-sgr" || fail "trail: Sysop not DOS brown"
  else
    grep -qE $'\e\\[1m\e\\[32m(\e\\[40m)? *YEX BBS #1 Intro' "$effect.pane-sgr" || fail "wave: row 1 not bold green (light green)"
    grep -q $'\e\[33m *Sysop: Tovan Ekkerlis' "$effect.pane-sgr" || fail "wave: Sysop not ANSI yellow (brown)"
    grep -q $'\e\[1m\e\[37m *Also major support' "$effect.pane-sgr" || fail "wave: row 23 not bold white (white)"
  fi
done

# A run in pane NAME that Ctrl-Break ended: exit code 255, the information
# screen's first row and then "^C".
ended_by_break() {
  local name=$1 label=$2
  wait_file "$name.exit" || { fail "$label: did not end"; return; }
  [ "$(cat "$name.exit")" = 255 ] || fail "$label: exit code $(cat "$name.exit")"
  tm capture-pane -p -t 0 | head -2 | sed 's/ *$//' > "$name.pane"
  printf '                              YEX BBS #1 Intro\n^C\n' | diff - "$name.pane" || fail "$label: not row 1 then ^C"
}

echo "== Ctrl+C in the window"
start_in_pane brk --effect wave
wid=$(window_id) || fail "no window"
sleep 1.2
press_last "$wid" ctrl+c
ended_by_break brk "Ctrl+C"

echo "== closing the window"
start_in_pane close --effect trail
wid=$(window_id) || fail "no window"
sleep 1.2
"$check" close "$wid"
ended_by_break close "close"

echo "== Ctrl+C in the terminal (SIGINT)"
start_in_pane sigint --effect trail
window_id >/dev/null || fail "no window"
sleep 1.2
tm send-keys -t 0 C-c
ended_by_break sigint "SIGINT"

for sig in TERM HUP; do
  echo "== SIG$sig"
  no_window
  "$bin" --effect trail > term.out 2>&1 &
  pid=$!
  window_id $pid >/dev/null || fail "no window"
  sleep 0.5
  start=$(date +%s%N)
  kill -$sig $pid
  ended $pid
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  echo "ended ${ms} ms after SIG$sig with status $status"
  [ "$status" = $((128 + $(kill -l $sig))) ] || fail "SIG$sig: status $status"
  [ "$ms" -lt 1000 ] || fail "SIG$sig: took $ms ms"
  sleep 0.3
done

echo "== no terminal: the text screen in the window"
no_window
"$bin" --effect wave > notty.out 2> notty.err &
pid=$!
wid=$(window_id $pid) || fail "no window"
sleep 1.5
xdotool key --window "$wid" space
sleep 2.5
shot "$wid" notty-text.png
"$check" text wave notty-text.png || fail "no terminal: text screen in the window"
kill -0 $pid 2>/dev/null || fail "no terminal: ended before a key"
# Look the window up again: an id found while the window was being made can
# name one that SDL has replaced since.
wid=$(window_id $pid) || fail "no terminal: the window closed before a key"
press_to_end "$wid" Return $pid
for _ in $(seq 200); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done
kill -0 $pid 2>/dev/null && { fail "no terminal: the window stayed open after a key"; kill $pid; }
ended $pid
[ "$status" = 0 ] || fail "no terminal: status $status"
[ ! -s notty.out ] || fail "no terminal: wrote to standard output"

echo "== no terminal, --scale 1: the window grows for the text screen"
no_window
"$bin" --effect wave --scale 1 > scale1.out 2> scale1.err &
pid=$!
wid=$(window_id $pid) || fail "--scale 1: no window"
sleep 1.5
xdotool key --window "$wid" space
sleep 2.5
wid=$(window_id $pid) || fail "--scale 1: the window closed before a key"
shot "$wid" scale1-text.png
"$check" text wave scale1-text.png 640x480 || fail "--scale 1: the text screen not shown whole at 640x480"
press_to_end "$wid" Return $pid
ended $pid
[ "$status" = 0 ] || fail "--scale 1: status $status"

echo "== a frame log that cannot be written"
# One line naming the file; none made. A folder that is not there is found
# before the window opens, a full device when the run ends.
status=0
timeout 10 "$bin" --effect wave --frame-log "$work/none/frames.log" > nolog.out 2> nolog.err || status=$?
[ "$status" = 1 ] || fail "frame log in a missing folder: status $status"
one_line_about "frame log in a missing folder" nolog.err "'$work/none/frames.log'"
no_window
"$bin" --effect wave --frame-log /dev/full > full.out 2> full.err &
pid=$!
wid=$(window_id $pid) || fail "frame log into /dev/full: no window"
sleep 1
"$check" close "$wid"
ended $pid
[ "$status" = 1 ] || fail "frame log into /dev/full: status $status"
one_line_about "frame log into /dev/full" full.err "'/dev/full': No space left"
# The terminal keeps no frame log: refused before anything starts.
status=0
"$bin" --terminal --frame-log "$work/term.log" < /dev/null > term-log.out 2> term-log.err || status=$?
[ "$status" = 2 ] || fail "--terminal --frame-log: status $status"
one_line_about "--terminal --frame-log" term-log.err "--frame-log"
[ ! -e "$work/term.log" ] || fail "--terminal --frame-log: made the file"

echo "== a display that cannot be reached"
# One line: the display, why it cannot be opened, what happens instead.
status=0
env -u WAYLAND_DISPLAY DISPLAY=:999 "$bin" --effect wave < /dev/null > x999.out 2> x999.err || status=$?
[ "$status" = 2 ] || fail "DISPLAY=:999: status $status"
one_line_about "DISPLAY=:999" x999.err "cannot open the X display ':999' (no X server at /tmp/.X11-unix/X999), and this is not a terminal"
status=0
env -u DISPLAY -u XDG_RUNTIME_DIR WAYLAND_DISPLAY=nowhere-0 "$bin" --effect wave < /dev/null > wl.out 2> wl.err || status=$?
[ "$status" = 2 ] || fail "WAYLAND_DISPLAY=nowhere-0: status $status"
one_line_about "WAYLAND_DISPLAY=nowhere-0" wl.err "cannot open the Wayland display 'nowhere-0' (XDG_RUNTIME_DIR"
# From a terminal, the intro goes there instead, without its frame log.
in_pane_without_display() {
  tm kill-server 2>/dev/null || true
  sock="yexwin$$$1"; shift
  tm new-session -d -x 100 -y 30 \
    "env -u WAYLAND_DISPLAY DISPLAY=:999 $bin $* 2> $work/$sock.err; echo \$? > $work/$sock.exit; sleep 60"
}
in_pane_without_display nodisp --effect wave
sleep 1.5
tm send-keys -t 0 x
wait_file "$work/$sock.exit" || fail "no display, in a terminal: did not end"
[ "$(cat "$work/$sock.exit")" = 0 ] || fail "no display, in a terminal: exit code $(cat "$work/$sock.exit")"
one_line_about "no display, in a terminal" "$work/$sock.err" "':999' (no X server at /tmp/.X11-unix/X999); showing the intro in the terminal"
in_pane_without_display nodisplog --effect wave --frame-log "$work/nodisp.log"
wait_file "$work/$sock.exit" || fail "no display, --frame-log: did not end"
[ "$(cat "$work/$sock.exit")" = 2 ] || fail "no display, --frame-log: exit code $(cat "$work/$sock.exit")"
one_line_about "no display, --frame-log" "$work/$sock.err" "':999' (no X server at /tmp/.X11-unix/X999); --frame-log"
[ ! -e "$work/nodisp.log" ] || fail "no display, --frame-log: made the file"

[ $failed = 0 ] && echo "all window checks passed"
exit $failed

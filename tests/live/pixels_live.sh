#!/usr/bin/env bash
# The pixel modes in real terminals under Xvfb: xterm started as a VT340
# with 256 colour registers (sixel), and kitty on Mesa's software OpenGL
# (the kitty graphics protocol). In each, with --terminal-graphics auto:
# what the terminal was found to draw with; the picture the trail leaves
# standing, compared with the recording's frame (4:3 within 1%, each colour
# within 2 levels); then the end, and the terminal as it was found: nothing
# left on the screen after `clear`, no image in the terminal, the cursor
# shown, the same modes (stty -g), xterm's colour registers mode as it was.
# Then Ctrl-Z: the terminal given back while stopped, and `fg` draws the
# picture again; and Ctrl-C, which is Ctrl-Break.
#
#   pixels_live.sh YEXINTRO YEX-PIXELS-CHECK WORKDIR
set -uo pipefail
if [ -z "${YEX_IN_XVFB:-}" ]; then
  exec env YEX_IN_XVFB=1 "$(dirname "$0")/xvfb.sh" 1600x1200x24 "$0" "$@"
fi
bin=$(realpath "$1") check=$(realpath "$2") work=$(realpath -m "$3")
for tool in xterm kitty xdotool import; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done
rm -rf "$work" && mkdir -p "$work"
failed=0
fail() { echo "FAIL: $*"; failed=1; }
terminal_pid=""
trap '[ -n "$terminal_pid" ] && kill "$terminal_pid" 2>/dev/null || true' EXIT

wait_file() { for _ in $(seq "${2:-200}"); do [ -s "$1" ] && return 0; sleep 0.05; done; return 1; }
# The terminal's window, looked up each time: a window found while the
# terminal starts may be one it replaces.
window() {
  local id
  for _ in $(seq 200); do
    id=$(xdotool search --onlyvisible --pid "$terminal_pid" 2>/dev/null | tail -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.05
  done
  return 1
}
shot() { local id; id=$(window) && timeout 10 import -window "$id" "$1"; }

# What runs in the terminal: the intro between two looks at the terminal's
# state; with "suspend", a job that Ctrl-Z stops and `fg` continues once the
# test says so.
cat > "$work/run.sh" <<'EOF'
#!/bin/bash
cd "$1"
bin=$2 check=$3 effect=$4
stty -g > stty-before
"$check" probe > probe-before
[ "$5" = suspend ] && set -m
"$bin" --terminal --verbose --effect "$effect" --seed 1 2> err
echo $? > rc
if [ "$5" = suspend ]; then
  "$check" probe > probe-stopped
  while [ ! -e go-on ]; do sleep 0.05; done
  rm rc
  fg
  echo $? > rc
fi
stty -g > stty-after
"$check" probe > probe-after
clear
echo > cleared
sleep 60
EOF
chmod +x "$work/run.sh"

# Starts terminal $1 running run.sh in $work/$2 (effect $3, scenario $4).
start() {
  local terminal=$1 dir="$work/$2"
  mkdir -p "$dir"
  local run=("$work/run.sh" "$dir" "$bin" "$check" "$3" "${4:-}")
  # Whatever multiplexer runs the tests, the terminal is not inside it.
  local env=(env -u TMUX -u STY -u COLORTERM LANG=C.UTF-8)
  if [ "$terminal" = xterm ]; then
    # Colour registers shared between images, as a VT340's are, unless a
    # program asks for its own (which the intro does, and puts back).
    "${env[@]}" xterm -ti vt340 -xrm 'XTerm*decTerminalID: vt340' -xrm 'XTerm*numColorRegisters: 256' \
      -xrm 'XTerm*privateColorRegisters: false' -bg black -fg white -geometry 120x40 \
      -e "${run[@]}" 2> "$dir/terminal.err" &
  else
    "${env[@]}" LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE -o remember_window_size=no -o initial_window_width=1000 \
      -o initial_window_height=700 "${run[@]}" 2> "$dir/terminal.err" &
  fi
  terminal_pid=$!
  window > /dev/null || { fail "$terminal: no window"; return 1; }
}
stop() {
  kill "$terminal_pid" 2>/dev/null || true
  wait "$terminal_pid" 2>/dev/null || true
  terminal_pid=""
}
# A key, as typed: terminals ignore keys sent to their window by others.
key() { xdotool windowfocus --sync "$(window)" 2>/dev/null || true; xdotool key "$1"; }
# A key, typed again while the file it brings is not there: a terminal busy
# on a loaded machine can miss one.
key_until() {  # key file
  for _ in 1 2 3; do
    key "$1"
    wait_file "$2" 200 && return 0
  done
  return 1
}

# The terminal as the run found it ($1: the run's folder, $2: the terminal).
left_as_found() {
  local dir=$1 terminal=$2 label=$1
  label=${label##*/}
  cmp -s "$dir/stty-before" "$dir/stty-after" || fail "$label: stty -g $(cat "$dir/stty-before") became $(cat "$dir/stty-after")"
  grep -q 'cursor=1 ' "$dir/probe-after" || fail "$label: the cursor is not shown: $(cat "$dir/probe-after")"
  if [ "$terminal" = xterm ]; then
    local before after
    before=$(grep -o 'private=[-0-9]*' "$dir/probe-before") after=$(grep -o 'private=[-0-9]*' "$dir/probe-after")
    [ "$before" = private=2 ] || fail "$label: xterm did not start with shared colour registers: $before"
    [ "$before" = "$after" ] || fail "$label: colour registers mode $before became $after"
  else
    grep -q 'image=absent' "$dir/probe-after" || fail "$label: the image is left: $(cat "$dir/probe-after")"
  fi
}

for terminal in xterm kitty; do
  echo "== $terminal: the trail, and the picture it leaves standing"
  name=$terminal-trail dir="$work/$terminal-trail"
  "$bin" record --format raw --effect trail --seed 1 --key-at 3 --out "$dir.raw" > /dev/null
  start "$terminal" "$terminal-trail" trail || continue
  wait_file "$dir/err" || { fail "$name: nothing said: $(cat "$dir/terminal.err")"; stop; continue; }
  cat "$dir/err"
  want=$([ "$terminal" = xterm ] && echo "sixel, in transparent bands" || echo "kitty graphics, edited in place")
  grep -q "^yexintro: the terminal answered in " "$dir/err" || fail "$name: nothing said of the answers"
  grep -q "^yexintro: $want" "$dir/err" || fail "$name: auto did not choose $want"
  sleep 2
  shot "$dir/running.png"
  key x
  # White, the fade back (0.91 s), then the picture a second. The shots go
  # on through that second and are compared after it: under the sanitizers
  # one comparison takes about as long as the picture stands.
  sleep 0.7
  shots=() deadline=$(($(date +%s%N) + 2000000000))
  while [ "$(date +%s%N)" -lt $deadline ]; do
    shot "$dir/after-${#shots[@]}.png" 2>/dev/null || break
    shots+=("$dir/after-${#shots[@]}.png")
  done
  ok=0 after=""
  for after in "${shots[@]}"; do
    if "$check" compare "$after" "$dir.raw" > "$dir/compare.txt"; then ok=1; break; fi
  done
  cat "$dir/compare.txt"
  echo "${#shots[@]} shots taken"
  [ $ok = 1 ] || fail "$name: the picture is not shown as recorded"
  cp "$after" "$work/$terminal-picture.png" 2>/dev/null || true
  wait_file "$dir/rc" 300 || fail "$name: did not end"
  [ "$(cat "$dir/rc" 2>/dev/null)" = 0 ] || fail "$name: exit code $(cat "$dir/rc" 2>/dev/null)"
  wait_file "$dir/cleared" || fail "$name: the shell did not go on"
  sleep 0.3
  shot "$dir/cleared.png"
  "$check" blank "$dir/cleared.png" || fail "$name: something is left on the screen after clear"
  left_as_found "$dir" "$terminal"
  stop

  echo "== $terminal: Ctrl-Z, then fg"
  name=$terminal-suspend dir="$work/$terminal-suspend"
  start "$terminal" "$terminal-suspend" wave suspend || continue
  wait_file "$dir/err" || { fail "$name: nothing said"; stop; continue; }
  sleep 2
  key_until ctrl+z "$dir/probe-stopped" || { fail "$name: Ctrl-Z did not stop it"; stop; continue; }
  grep -q 'cursor=1 ' "$dir/probe-stopped" || fail "$name: stopped, the cursor is not shown: $(cat "$dir/probe-stopped")"
  [ "$terminal" = xterm ] || grep -q 'image=absent' "$dir/probe-stopped" ||
    fail "$name: stopped, the image is left: $(cat "$dir/probe-stopped")"
  sleep 0.3
  shot "$dir/stopped.png"
  "$check" blank "$dir/stopped.png" || fail "$name: stopped, the picture stays on the screen"
  touch "$dir/go-on"
  # Drawn again within 15 s of fg, however slow the machine is.
  drawn=0
  for _ in $(seq 30); do
    sleep 0.5
    shot "$dir/continued.png" && ! "$check" blank "$dir/continued.png" >/dev/null && { drawn=1; break; }
  done
  [ $drawn = 1 ] || fail "$name: after fg, nothing drawn"
  key_until x "$dir/rc" || fail "$name: did not end"
  [ "$(cat "$dir/rc" 2>/dev/null)" = 0 ] || fail "$name: exit code $(cat "$dir/rc" 2>/dev/null)"
  wait_file "$dir/cleared" || fail "$name: the shell did not go on"
  left_as_found "$dir" "$terminal"
  stop

  echo "== $terminal: Ctrl-C"
  name=$terminal-break dir="$work/$terminal-break"
  start "$terminal" "$terminal-break" trail || continue
  wait_file "$dir/err" || { fail "$name: nothing said"; stop; continue; }
  sleep 2
  key_until ctrl+c "$dir/rc" || fail "$name: did not end"
  [ "$(cat "$dir/rc" 2>/dev/null)" = 255 ] || fail "$name: exit code $(cat "$dir/rc" 2>/dev/null), not Ctrl-Break's 255"
  wait_file "$dir/cleared" || fail "$name: the shell did not go on"
  left_as_found "$dir" "$terminal"
  stop
done

[ $failed = 0 ] && echo "all pixel checks passed"
exit $failed

#!/usr/bin/env bash
# One row of the table of terminals in docs/terminal.md, in a real window
# under Xvfb: the intro with --terminal-graphics auto, and
#   - what auto chose, against the row's "drawn with";
#   - two moments of the trail: they differ, and each looks like one of the
#     recording's frames (not frozen, not black, not bands on black);
#   - the picture the trail leaves standing against the recording's frame:
#     for sixel and kitty graphics scaled, 4:3 within 1%, every pixel within
#     2 levels; for half blocks, 4:3 within 3% (whole cells) and its blocks
#     of 10x10 VGA pixels within 16 levels;
#   - after the run: nothing on the screen after `clear`, no kitty image left
#     (where the terminal has them: the image answered absent; in a terminal
#     that keeps a deleted image's data, a placement of it after the run
#     shows nothing), the cursor shown, `stty -g` as before.
# A row whose terminal is not installed, or cannot start here, is skipped
# (77) with the reason; one that starts and draws wrongly fails.
#
#   terminals_live.sh YEXINTRO YEX-PIXELS-CHECK TABLE.md WORKDIR ROW
#   terminals_live.sh --rows TABLE.md      the rows' names
set -uo pipefail

# The table's rows: | `name` | terminal | version | drawn with | checked |
rows() { sed -n 's/^| `\([a-z0-9-]*\)` |.*/\1/p' "$1"; }
# Its "drawn with": the mode, and the form where it names one.
modes='kitty graphics|sixel|half blocks'
forms='opaque bands|transparent bands|edited in place|replaced whole'
drawn_with() { awk -F'|' -v row="$2" '{ gsub(/[ `]/, "", $2) } $2 == row { print $5 }' "$1"; }
if [ "${1:-}" = --rows ]; then rows "$2"; exit 0; fi

if [ -z "${YEX_IN_XVFB:-}" ]; then
  command -v Xvfb >/dev/null || { echo "SKIPPED: Xvfb is not installed"; exit 77; }
  exec env YEX_IN_XVFB=1 "$(dirname "$0")/xvfb.sh" 1600x1200x24 "$0" "$@"
fi
bin=$(realpath "$1") check=$(realpath "$2") table=$(realpath "$3") work=$(realpath -m "$4/$5") row=$5
cell=$(drawn_with "$table" "$row")
want=$(grep -oE "$modes" <<< "$cell" | head -1)
want_form=$(grep -oE "$forms" <<< "$cell" | head -1)
[ -n "$want" ] || { echo "FAIL: $row: no row of $table says what it is drawn with"; exit 1; }
skip() { echo "SKIPPED: $row: $*"; exit 77; }
for tool in xdotool import tmux; do command -v "$tool" >/dev/null || skip "$tool is not installed"; done
rm -rf "$work" && mkdir -p "$work/home" "$work/runtime" && chmod 700 "$work/runtime"
failed=0
fail() { echo "FAIL: $row: $*"; failed=1; }
pids=()
cleanup() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done; tmux -L "yex-$$" kill-server 2>/dev/null; }
trap cleanup EXIT

# What runs in the terminal: the intro between two looks at the terminal's
# state, then `clear` and a line, where the prompt would be.
cat > "$work/run.sh" <<'EOF'
#!/bin/bash
cd "$1"
stty -g > stty-before
"$3" probe > probe-before
"$2" --terminal --verbose --effect trail --seed 1 2> err
echo $? > rc
stty -g > stty-after
# The screen the run leaves is shot before the probe and after it: an image
# still answered for is placed where the cursor is, and left there till
# then (Konsole lets go of it at `clear`). The test may be comparing shots
# for a while first (long under the sanitizers): each wait is for the
# test's word, five minutes at most.
echo > ended
for _ in $(seq 6000); do [ -e shot-before ] && break; sleep 0.05; done
"$3" probe > probe-after
echo > probed
for _ in $(seq 6000); do [ -e shot-after ] && break; sleep 0.05; done
clear
echo > cleared
sleep 120
EOF
chmod +x "$work/run.sh"
run=("$work/run.sh" "$work" "$bin" "$check")

# Each terminal as a user starts it, in about 1000x700 pixels, on black,
# with a home of its own (no settings of the machine's user); whatever
# multiplexer runs the tests, the terminal is not inside it.
env=(env -u TMUX -u STY -u COLORTERM -u TERM_PROGRAM -u VTE_VERSION -u KONSOLE_VERSION -u MLTERM -u WAYLAND_DISPLAY
  HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/runtime" LANG=C.UTF-8)
need() { command -v "$1" >/dev/null || skip "$1 is not installed (scripts/install-deps.sh installs it)"; }
version=""
window_pid=""  # the process whose window the shots are of
window_name=""  # or the window's class, where it names no process
# The kitty image placed by its id after the run is looked for in a shot,
# where the terminal's answer does not tell: one that keeps a deleted
# image's data answers for it, and tmux passes no answer back.
look_placed=0
crop_top=0      # rows of the window above the terminal
start() {
  case $row in
    xterm-vt340 | xterm | tmux-xterm)
      need xterm
      version=$(xterm -version)
      local as=()
      [ "$row" = xterm ] || as=(-ti vt340 -xrm 'XTerm*decTerminalID: vt340' -xrm 'XTerm*numColorRegisters: 256')
      local command=("${run[@]}")
      if [ "$row" = tmux-xterm ]; then
        version="$version, $(tmux -V)"
        # tmux as it comes, but for the status line, which would be part of
        # the picture.
        command=(tmux -L "yex-$$" -f /dev/null new-session "${run[*]}" \; set-option status off)
      fi
      "${env[@]}" xterm "${as[@]}" -bg black -fg white -geometry 120x40 -e "${command[@]}" 2> "$work/terminal.err" &
      ;;
    mlterm)
      need mlterm
      version=$(mlterm --version | head -1)
      "${env[@]}" mlterm --geometry 120x40 --bg black --fg white --sb=false -e "${run[@]}" 2> "$work/terminal.err" &
      ;;
    konsole)
      need konsole
      version=$(konsole --version 2>/dev/null)
      mkdir -p "$work/home/.local/share/konsole"
      printf '[Appearance]\nColorScheme=WhiteOnBlack\n[General]\nName=yex\nParent=FALLBACK/\n[Scrolling]\nScrollBarPosition=2\n' \
        > "$work/home/.local/share/konsole/yex.profile"
      # Its tool bar (32 rows), which no option turns off, is cut off the shots.
      crop_top=32
      # Konsole 22.12 keeps a kitty image's data after it is deleted with
      # it (a=d,d=I), and answers a placement by its id: what the intro
      # leaves there must show nothing.
      look_placed=1
      "${env[@]}" QT_QPA_PLATFORM=xcb konsole --nofork --profile yex --hide-menubar --hide-tabbar -p TerminalColumns=120 \
        -p TerminalRows=40 -e "${run[@]}" > "$work/terminal.err" 2>&1 &
      ;;
    kitty | tmux-kitty)
      need kitty
      version=$(kitty --version)
      local command=("${run[@]}")
      if [ "$row" = tmux-kitty ]; then
        version="$version, $(tmux -V)"
        # tmux passing other programs' sequences on (allow-passthrough), set
        # before the intro asks it; no status line.
        printf 'set-option -g status off\nset-option -g allow-passthrough on\n' > "$work/tmux.conf"
        command=(tmux -L "yex-$$" -f "$work/tmux.conf" new-session "${run[*]}")
        look_placed=1
      fi
      "${env[@]}" LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE -o remember_window_size=no -o cursor_blink_interval=0 \
        -o initial_window_width=1000 -o initial_window_height=700 "${command[@]}" 2> "$work/terminal.err" &
      ;;
    foot)
      # foot is Wayland's own: weston draws it, in a window of this X
      # display, with its software renderer.
      need foot
      need weston
      version="$(foot --version), $(weston --version)"
      "${env[@]}" weston --backend=x11-backend.so --use-pixman --shell=kiosk-shell.so --width=1000 --height=700 \
        --socket=yex-wayland --idle-time=0 > "$work/weston.log" 2>&1 &
      pids+=($!)
      window_pid=$! window_name="Weston Compositor"
      for _ in $(seq 200); do [ -S "$work/runtime/yex-wayland" ] && break; sleep 0.05; done
      [ -S "$work/runtime/yex-wayland" ] || skip "weston did not start: $(tail -3 "$work/weston.log")"
      "${env[@]}" WAYLAND_DISPLAY=yex-wayland foot -o colors.background=000000 -o colors.foreground=ffffff \
        -o colors.regular0=000000 -o csd.preferred=none -o mouse.hide-when-typing=yes "${run[@]}" \
        > "$work/terminal.err" 2>&1 &
      ;;
    st)
      need st
      version=$(st -v 2>&1)
      "${env[@]}" st -g 120x40 -e "${run[@]}" 2> "$work/terminal.err" &
      ;;
    urxvt)
      need urxvt
      version=$(urxvt -help 2>&1 | head -1)
      "${env[@]}" urxvt -bg black -fg white +sb -geometry 120x40 -e "${run[@]}" 2> "$work/terminal.err" &
      ;;
    *) echo "FAIL: $row: this test knows no way to start it"; exit 1 ;;
  esac
  pids+=($!)
  [ -n "$window_pid" ] || window_pid=$!
}

wait_file() { for _ in $(seq "${2:-200}"); do [ -s "$1" ] && return 0; sleep 0.05; done; return 1; }
# The terminal's window, looked up each time: a window found while the
# terminal starts may be one it replaces.
window() {
  local id
  for _ in $(seq 200); do
    if [ -n "$window_name" ]; then
      id=$(xdotool search --onlyvisible --class "$window_name" 2>/dev/null | tail -1 || true)
    else
      id=$(xdotool search --onlyvisible --pid "$window_pid" 2>/dev/null | tail -1 || true)
    fi
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.05
  done
  return 1
}
shot() {
  local id
  id=$(window) && timeout 10 import -window "$id" "$1" || return 1
  [ "$crop_top" = 0 ] || mogrify -crop "+0+$crop_top" +repage "$1"
}
# A key, as typed: terminals ignore keys sent to their window by others.
key() { xdotool windowfocus --sync "$(window)" 2>/dev/null || true; xdotool key "$1"; }

started=$(date +%s%N)
start
echo "== $row: $version"
window > /dev/null || skip "no window: $(tail -3 "$work/terminal.err")"
# The pointer, which weston draws into its window, out of the way.
xdotool mousemove 1590 1190 2>/dev/null || true
wait_file "$work/err" 400 || { fail "nothing said: $(tail -3 "$work/terminal.err")"; exit 1; }
cat "$work/err"

# The mode: what the last --verbose line that names one says it is drawn
# with, at its start ("sixel, in opaque bands, as ...") or after its last
# colon ("...: half blocks"); and the form, the first that line names.
line=$(sed -n 's/^yexintro: //p' "$work/err" | grep -E "^($modes)([ ,].*)?\$|: ($modes)\$" | tail -1)
chose=$(sed -nE "s/^($modes)([ ,].*)?\$/\1/p; t; s/.*: ($modes)\$/\1/p" <<< "$line")
echo "auto chose: ${chose:-nothing}; the table says: $want"
[ "$chose" = "$want" ] || fail "auto chose '${chose:-nothing}', the table says '$want'"
if [ -n "$want_form" ]; then
  chose_form=$(grep -oE "$forms" <<< "$line" | head -1)
  echo "in the form: ${chose_form:-none said}; the table says: $want_form"
  [ "$chose_form" = "$want_form" ] || fail "drawn in the form '${chose_form:-none said}', the table says '$want_form'"
fi

# The trail, once the terminal draws (a terminal on a loaded machine may
# take seconds to show its first image): the fade in from white takes
# about a second.
deadline=$(($(date +%s%N) + 30000000000))
while [ "$(date +%s%N)" -lt $deadline ]; do
  shot "$work/first.png" 2>/dev/null && ! "$check" blank "$work/first.png" > /dev/null && break
  sleep 0.1
done
sleep 1.2
# Four shots at each moment, as a shot on a loaded machine (or under the
# sanitizers) may catch a frame half drawn: the moment is like a frame where
# one of them is.
for s in "" b c d; do shot "$work/trail-0$s.png"; done
sleep 0.4
for s in "" b c d; do shot "$work/trail-1$s.png"; done
key x
# The recording's key comes two seconds after the last shot of the trail,
# counted from before the terminal started, so that however long the shots
# took the trail they caught is in it.
key_at=$(( ($(date +%s%N) - started) / 1000000000 + 2 ))
# White, the fade back (0.91 s), then the picture a second: shots till the
# run ends (a key on a loaded machine may take a second to arrive), compared
# after (a comparison under the sanitizers takes about as long as the
# picture stands).
shots=() deadline=$(($(date +%s%N) + 20000000000))
while [ "$(date +%s%N)" -lt $deadline ] && [ ! -s "$work/rc" ]; do
  shot "$work/after-${#shots[@]}.png" 2>/dev/null || break
  shots+=("$work/after-${#shots[@]}.png")
done
"$bin" record --format raw --effect trail --seed 1 --key-at "$key_at" --out "$work/record.raw" > /dev/null
ok=0 picture=""
for picture in "${shots[@]}"; do
  if [ "$want" = "half blocks" ]; then
    "$check" like "$picture" "$picture" "$work/record.raw" held cube > "$work/picture.txt" && { ok=1; break; }
  else
    "$check" compare "$picture" "$work/record.raw" > "$work/picture.txt" && { ok=1; break; }
  fi
done
echo "-- the picture left standing (${#shots[@]} shots):"
cat "$work/picture.txt"
[ $ok = 1 ] || fail "the picture is not shown as recorded"
# The one that matched, else one from the middle, to look at.
[ $ok = 1 ] || picture=${shots[${#shots[@]} / 2]:-}
[ -n "$picture" ] && cp "$picture" "$work/picture.png"

echo "-- the trail:"
"$check" differ "$work/trail-0.png" "$work/trail-1d.png" || fail "the trail does not move"
palette=()
[ "$want" = "half blocks" ] && palette=(cube)
for i in 0 1; do
  if [ -s "$work/picture.png" ]; then
    like=0
    for s in "" b c d; do
      "$check" like "$work/trail-$i$s.png" "$work/picture.png" "$work/record.raw" "${palette[@]}" && { like=1; break; }
    done
    [ $like = 1 ] || fail "the trail's moment $i is not like the recording's"
  fi
done

wait_file "$work/rc" 300 || fail "did not end"
# The image: answered absent; or, where the answer does not tell, its
# placement by its id after the run changes nothing on the screen.
if [ $look_placed = 1 ] && wait_file "$work/ended"; then
  sleep 0.3
  shot "$work/ended.png"
fi
touch "$work/shot-before"
if wait_file "$work/probed" && [ $look_placed = 1 ]; then
  sleep 0.3
  shot "$work/placed.png"
  echo "-- the image placed after the run:"
  "$check" differ "$work/ended.png" "$work/placed.png"
  [ $? = 1 ] || fail "the intro's picture shows again where its image is placed after the run"
elif grep -q 'image=present' "$work/probe-after"; then
  fail "the image is left: $(cat "$work/probe-after")"
fi
touch "$work/shot-after"
[ "$(cat "$work/rc" 2>/dev/null)" = 0 ] || fail "exit code $(cat "$work/rc" 2>/dev/null)"
wait_file "$work/cleared" || fail "the shell did not go on"
sleep 0.3
shot "$work/cleared.png"
echo "-- after the run: $(cat "$work/probe-after" 2>/dev/null)"
"$check" blank "$work/cleared.png" || fail "something is left on the screen after clear"
cmp -s "$work/stty-before" "$work/stty-after" ||
  fail "stty -g $(cat "$work/stty-before") became $(cat "$work/stty-after")"
# The cursor: the terminal says (DECRQM 25) where it can, else it is seen.
if grep -q 'cursor=[12] ' "$work/probe-after"; then
  grep -q 'cursor=1 ' "$work/probe-after" || fail "the cursor is not shown: $(cat "$work/probe-after")"
else
  "$check" cursor "$work/cleared.png" || fail "no cursor is seen after the run"
fi

[ $failed = 0 ] && echo "$row: all checks passed"
exit $failed

#!/usr/bin/env bash
# The Windows programs under Wine, against this build's: builds the windows
# preset (its libraries once per build tree), then checks recordings of each
# effect byte for byte, files replaced whole, exit codes, a user's picture
# and information screen, the window on a virtual X display (its picture
# pixel for pixel against a PNG still, the text screen, a key, Ctrl+C) and
# the SC5 tool's round trip, --quantize, `make` against the Linux program's
# folder, and --help offering what is there; the door, started by a board
# of the test's own for a caller on this side, against the Linux door's
# same run. One Wine prefix for the run, in OUT.
# Usage: windows_run.sh SOURCE_DIR HOST_YEXINTRO HOST_YEX_SC5 OUT DOOR_CALLER
# Exits 77 (skipped) only when Wine, the cross compiler or an X tool is missing.
set -uo pipefail
for tool in wine x86_64-w64-mingw32-g++-posix cc Xvfb xdotool import convert python3 tmux; do
  command -v $tool >/dev/null || { echo "$tool is not installed (scripts/install-deps.sh): skipped"; exit 77; }
done
if [ -z "${YEX_IN_XVFB:-}" ]; then
  exec env YEX_IN_XVFB=1 "$(dirname "$0")/xvfb.sh" 1024x768x24 "$0" "$@"
fi
src=$(realpath "$1") host=$(realpath "$2") sc5=$(realpath "$3") out=$(realpath -m "$4") caller=$(realpath "$5")
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$out" && mkdir -p "$out" && cd "$out" || exit 1
if ! (cd "$src" && cmake --preset windows && cmake --build --preset windows) > build.log 2>&1; then
  tail -30 build.log
  echo "FAILED: the windows preset does not build (log: $out/build.log)"
  exit 1
fi
exe="$src/build/windows/yexintro.exe" tool="$src/build/windows/yex-sc5.exe"

# Mono and Gecko are not needed, and asking for them is most of a new
# prefix's start. The server stays up across the checks.
export WINEPREFIX="$out/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k 2>/dev/null || true' EXIT
wineboot -i >/dev/null 2>&1
wineserver -p 2>/dev/null || true

failures=0
check() {  # what, then the command that must succeed
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
same() { cmp -s "$1" "$2"; }
code_is() {  # expected, then the command
  local want=$1; shift
  "$@" >/dev/null 2>last.err
  local got=$?
  [ "$got" = "$want" ] || { echo "  exit code $got, not $want: $(cat last.err)"; return 1; }
}
no_leftovers() { [ -z "$(find "$1" -maxdepth 1 -name '.*.*' ! -name '.' -print -quit)" ]; }
win() { wine "$exe" "$@"; }

# --- recordings -------------------------------------------------------------
mkdir -p rec
echo "not a GIF" > rec/trail.gif   # replaced whole
for effect in trail wave; do
  "$host" record --effect $effect --seed 7 --out "host-$effect.gif" >/dev/null
  "$host" record --effect $effect --seed 7 --format raw --out "host-$effect.raw" >/dev/null
  win record --effect $effect --seed 7 --out "rec/$effect.gif" >/dev/null
  win record --effect $effect --seed 7 --format raw --out - > "rec/$effect.raw"
  check "$effect: the GIF is the Linux program's, byte for byte" same "host-$effect.gif" "rec/$effect.gif"
  check "$effect: raw records on standard output are the Linux program's" same "host-$effect.raw" "rec/$effect.raw"
done
"$host" record --effect wave --seed 7 --duration 0.1 --frames host-frames >/dev/null
win record --effect wave --seed 7 --duration 0.1 --frames rec/frames >/dev/null
check "frames into a new folder are the Linux program's" diff -r host-frames rec/frames
"$host" record --effect trail --seed 7 --duration 0.5 --format rgb24 --out host.rgb >/dev/null
win record --effect trail --seed 7 --duration 0.5 --format rgb24 --out rec/trail.rgb >/dev/null
check "rgb24 frames are the Linux program's" same host.rgb rec/trail.rgb
check "no temporary file is left beside the outputs" no_leftovers rec

# A user's picture and a text file with CR LF line ends as the information
# screen, as Windows editors write it.
# Both kinds of picture: an SC5 file, and an indexed PNG (the asset's first
# 200 rows).
"$sc5" to-png "$src/assets/intro.sc5" asset.png
convert asset.png -crop 256x200+0+0 +repage PNG8:user.png
cp "$src/assets/intro.sc5" user.sc5
printf 'Greetings from the other side\r\nof the modem.\r\n' > info.txt
for picture in user.sc5 user.png; do
  "$host" record --picture $picture --info info.txt --effect wave --seed 3 --format raw --out host-user.raw >/dev/null
  win record --picture $picture --info info.txt --effect wave --seed 3 --format raw --out rec/user.raw >/dev/null
  check "--picture $picture and --info give the Linux program's records" same host-user.raw rec/user.raw
done

# --quantize: ImageMagick's photograph of a rose made into 16 colours by
# the libimagequant cross-built from Debian's source, as Debian's own does
# for the Linux program.
convert rose: -resize 256x rose.png
"$host" --quantize --picture rose.png record --effect wave --seed 1 --format raw --out host-rose.raw >/dev/null
win --quantize --picture rose.png record --effect wave --seed 1 --format raw --out rec/rose.raw >/dev/null
check "--quantize of a photograph gives the Linux program's records" same host-rose.raw rec/rose.raw
"$sc5" from-png rose.png host-rose.sc5 --quantize
wine "$tool" from-png rose.png rec/rose.sc5 --quantize
check "yex-sc5 from-png --quantize writes the Linux tool's SC5" same host-rose.sc5 rec/rose.sc5

# Videos: a stand-in ffmpeg.exe on the PATH writes the arguments it got and
# the bytes of frames that came; the Linux program's stand-in does the same
# through the descriptor it is given. Both must have had the same; the
# Windows one wrote the temporary file by name (in a folder with a space),
# and it is in place whole.
mkdir -p bin linux-bin "rec/my videos"
x86_64-w64-mingw32-gcc-posix -O2 -o bin/ffmpeg.exe "$here/fake_ffmpeg.c"
cat > linux-bin/ffmpeg <<'EOS'
#!/bin/sh
i=1
for a in "$@"; do [ $i -lt $# ] && printf '%s\n' "$a"; i=$((i + 1)); done >&3
printf 'stdin %s\n' "$(wc -c | tr -d ' ')" >&3
EOS
chmod +x linux-bin/ffmpeg
PATH="$out/linux-bin:$PATH" "$host" record --effect trail --seed 7 --duration 0.3 --out host-video.mp4 >/dev/null
WINEPATH="$(winepath -w "$out/bin")" win record --effect trail --seed 7 --duration 0.3 --out "rec/my videos/intro 1.mp4" >/dev/null
check "ffmpeg.exe gets the Linux program's arguments and frames" same host-video.mp4 "rec/my videos/intro 1.mp4"
check "  (and something to compare)" grep -q "^stdin [1-9]" host-video.mp4
check "no temporary file is left beside the video" no_leftovers "rec/my videos"

# --- exit codes and messages ------------------------------------------------
check "a recording exits with 0" code_is 0 win record --effect trail --seed 7 --duration 0.2 --out rec/short.gif
check "the heap too small: 203, and nothing written" code_is 203 win record --heap 100 --format raw --out rec/heap.raw
check "  (no rec/heap.raw)" test ! -e rec/heap.raw
check "Ctrl-Break in the run: 255" code_is 255 win record --break-at 1 --format raw --out rec/break.raw
check "a picture that is not there: 2" code_is 2 win --picture missing.png record --out rec/missing.gif
check "  one line that says so" grep -q "^yexintro: .*missing.png" last.err
check "a folder that cannot be written: 1" code_is 1 win record --out 'Z:\no\such\folder\x.gif'
check "--terminal with standard output not a console: 2" code_is 2 win --terminal
check "  one line that says so" test "$(grep -c 'needs standard input and output to be' last.err)" = 1
check "no ffmpeg.exe on the PATH: 1, one line" code_is 1 win record --out rec/x.mp4
check "  (no rec/x.mp4)" test ! -e rec/x.mp4
# What is at the target decides: a table of exit codes, what is checked, and
# the arguments.
mkdir -p rec/empty rec/full && touch rec/full/x
echo keep > rec/ro.gif && chmod 444 rec/ro.gif
while IFS='|' read -r want what args; do
  # shellcheck disable=SC2086 # the arguments are words
  check "$what: $want" code_is "$want" win record --duration 0.1 $args
done <<'EOT'
1|a read-only file is refused|--out rec/ro.gif
0|NUL is written in place|--out NUL
2|a folder that is not empty is refused|--frames rec/full
0|an empty folder is filled|--frames rec/empty
1|a folder is not a file|--out rec
EOT
check "  the read-only file is as it was" grep -qx keep rec/ro.gif
check "  no file called NUL" test ! -e NUL
check "  the empty folder has the frames" test -n "$(ls rec/empty)"
check "no temporary file is left after the failures" no_leftovers rec

# --- the window -------------------------------------------------------------
window_id() {
  for _ in $(seq 300); do
    id=$(xdotool search --onlyvisible --name "YEX BBS #1 Intro" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
gone() { for _ in $(seq 100); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done; return 1; }
colours() { convert "$1" -format %c histogram:info: | grep -o '#[0-9A-F]\{6\}' | sort -u; }
has_colour() { colours "$1" | grep -q "^$2$"; }
# Until the window shows the information screen (its title's light green).
text_screen() {
  for _ in $(seq 40); do
    import -window "$1" "$2" 2>/dev/null && has_colour "$2" "#55FF55" && return 0
    sleep 0.25
  done
  return 1
}

"$host" record --effect wave --blue 10 --format png --out still.png >/dev/null
# No console (standard output is a file): the window shows the text screen.
win --effect wave --blue 10 --scale 2 > window.out 2> window.err &
pid=$!
if wid=$(window_id); then
  sleep 2.5   # the fade-in, and a little of the wave
  import -window "$wid" picture.png
  check "the window shows the picture, pixel for pixel" python3 "$here/windows_pixels.py" still.png picture.png
  xdotool windowfocus --sync "$wid" 2>/dev/null
  xdotool key ctrl+F5
  shot=""
  for _ in $(seq 50); do
    shot=$(find . -maxdepth 1 -name 'yexintro-*.png' -print -quit)
    [ -n "$shot" ] && break
    sleep 0.1
  done
  check "Ctrl+F5 saves a screenshot of the window's size" test "$(identify -format %wx%h "${shot:-none}" 2>/dev/null)" = 640x480
  check "  and says where" grep -q "^yexintro: screenshot saved to .*yexintro-.*\.png" window.err
  xdotool key --window "$wid" x 2>/dev/null
  check "a key ends the effect: the window shows the information screen" text_screen "$wid" text.png
  xdotool key --window "$wid" x 2>/dev/null || true
  check "a key closes the window" gone $pid
  wait $pid; status=$?
  check "the window's run exits with 0 ($status)" test "$status" = 0
else
  echo "FAILED: no window: $(cat window.err)"; failures=$((failures + 1)); kill $pid 2>/dev/null
fi

win --effect trail > window2.out 2> window2.err &
pid=$!
if wid=$(window_id); then
  sleep 1
  # Wine takes modifiers from the keyboard's state, not from a sent event:
  # the keys are typed into the focused window.
  xdotool windowfocus --sync "$wid" 2>/dev/null
  xdotool key ctrl+c
  # The break leaves the text screen with its ^C; a key then closes it.
  check "Ctrl+C in the window brings the text screen" text_screen "$wid" break.png
  xdotool key --window "$wid" x 2>/dev/null || true
  check "  and a key closes the window" gone $pid
  wait $pid; status=$?
  check "  the run exits with 255 ($status)" test "$status" = 255
else
  echo "FAILED: no window: $(cat window2.err)"; failures=$((failures + 1)); kill $pid 2>/dev/null
fi

# Alt+F4 asks Windows to close the window: Ctrl-Break, and it closes.
win --effect wave > window3.out 2> window3.err &
pid=$!
if wid=$(window_id); then
  sleep 1
  xdotool windowfocus --sync "$wid" 2>/dev/null
  xdotool key alt+F4
  check "closing the window (Alt+F4) closes it" gone $pid
  wait $pid; status=$?
  check "  and is Ctrl-Break: exit 255 ($status)" test "$status" = 255
else
  echo "FAILED: no window: $(cat window3.err)"; failures=$((failures + 1)); kill $pid 2>/dev/null
fi

# --- the information screen in a console -------------------------------------
# Started from a console (cmd, in a tmux pane), the window closes after the
# fade and the screen is written to the console. Wine's console takes the VT
# mode but shows the sequences without acting on them, as an older Windows
# console would refuse the mode: YEX_CONSOLE_ESCAPES=0 leaves the mode off,
# and the text goes out in the console's own colour attributes, which
# Wine's console passes on to tmux as colours.
pane() { tmux -L "yex-windows-$$" "$@"; }
pane -f /dev/null new-session -d -x 100 -y 30 \
  "env DISPLAY=$DISPLAY YEX_CONSOLE_ESCAPES=0 wine cmd /c '$exe' --effect trail; echo console-exit=\$?; sleep 600"
esc=$(printf '\033')
coloured() { grep -q "$esc\[$1m *$2" console.txt; }  # SGR, then the text it colours
no_shown_escapes() {  # the text less the real sequences holds none
  local text
  text=$(sed "s/$esc\[[0-9;]*[A-Za-z]//g" console.txt)
  ! grep -qE '\[[0-9;]+m|\[H|\[J' <<<"$text"
}
if wid=$(window_id); then
  sleep 1
  xdotool key --window "$wid" x 2>/dev/null
  # The last row has no line end: the shell's echo follows on it.
  for _ in $(seq 240); do
    pane capture-pane -e -p > console.txt
    grep -q 'console-exit=' console.txt && break
    sleep 0.25
  done
  check "in a console without escapes: the run exits with 0" grep -q 'console-exit=0' console.txt
  check "  the screen's text is there" grep -q 'YEX BBS #1 Intro' console.txt
  check "  in its colours: light green" coloured 92 'YEX BBS #1 Intro'
  check "  light magenta" coloured 95 'Call our Board'
  check "  and no escape sequence shown as text" no_shown_escapes
else
  echo "FAILED: no window from the console's run"; failures=$((failures + 1))
fi
pane kill-server 2>/dev/null || true

# --- the door ----------------------------------------------------------------
# door_board.exe plays a Windows board: it listens on 127.0.0.1, accepts the
# caller (yex-door-caller, on this side), makes the socket inheritable,
# writes door32.sys with its handle, starts yexintro.exe door with it
# inherited, waits, and writes a line of its own on the socket the door
# left open. The same board built for Linux starts the Linux door for the
# same caller's plan. The door runs on the real clock, so frames come as
# the machine's time allows: what must match is every byte up to the
# first frame and from the information screen on (the board's line and
# its exit code with them), and the cells, colours and cursor the model
# BBS terminal shows at the end.
x86_64-w64-mingw32-gcc-posix -O2 -o bin/door_board.exe "$here/door_board.c" -lws2_32
cc -O2 -o linux-bin/door_board "$here/door_board.c"
door_run() {  # name, system (linux or windows), the caller's plan, then the door's options
  local name=$1 system=$2 plan=$3 dir="$out/door/$1-$2"
  shift 3
  rm -rf "$dir" && mkdir -p "$dir"
  if [ "$system" = linux ]; then
    (linux-bin/door_board "$dir/port" "$dir" "$host" "$@" >"$dir/board.out" 2>"$dir/board.err"
     echo $? >"$dir/code"; date +%s.%N >"$dir/ended") &
  else
    (wine bin/door_board.exe "$(winepath -w "$dir/port")" "$(winepath -w "$dir")" "$(winepath -w "$exe")" "$@" \
       >"$dir/board.out" 2>"$dir/board.err"
     echo $? >"$dir/code"; date +%s.%N >"$dir/ended") &
  fi
  local board=$!
  # shellcheck disable=SC2086 # the plan is words
  timeout 150 "$caller" call "$dir/port" "$dir/got" $plan >"$dir/caller.out"
  wait $board
}
door_code() { cat "$out/door/$1/code" 2>/dev/null; }
door_same() {  # name: the Windows door's run is the Linux door's
  "$caller" compare "$out/door/$1-linux/got" "$out/door/$1-windows/got" &&
    [ "$(door_code "$1-linux")" = "$(door_code "$1-windows")" ] &&
    "$caller" ends "$out/door/$1-windows/got" "door ended with $(door_code "$1-windows").\r\n"
}
while IFS='|' read -r name code what plan options; do
  # shellcheck disable=SC2086 # the options are words
  for system in linux windows; do door_run "$name" $system "$plan" $options; done
  check "door, $what: what the caller got is the Linux door's, and the board's line after it" door_same "$name"
  check "  and the door ended with $code ($(door_code "$name-windows"))" test "$(door_code "$name-windows")" = "$code"
done <<'EOT'
whole|0|a key in the effect|--key-at 4|--effect wave --seed 1 --pause 0
pause|0|the screen up until a second key|--key-at 3 --key-after-screen 1|--effect trail --seed 2
garbage|0|1000 bytes of garbage in the effect|--garbage-at 2|--effect wave --seed 3 --pause 0
idle|0|no key: the end after --idle|--rate-from 100|--effect trail --seed 4 --idle 3 --pause 0
EOT
door_run hangup windows "--hang-up-at 3" --effect trail --seed 5
check "door: a caller who hangs up ends it with 1 ($(door_code hangup-windows))" test "$(door_code hangup-windows)" = 1
hung=$(sed -n 's/^hung up at //p' door/hangup-windows/caller.out)
check "  within 3 seconds under Wine ($hung to $(cat door/hangup-windows/ended))" \
  awk -v a="$hung" -v b="$(cat door/hangup-windows/ended)" 'BEGIN { exit !(a != "" && b - a < 3) }'
door_run baud windows "--key-at 6 --rate-from 2" --effect wave --seed 6 --baud 9600 --pause 0
rate=$(sed -n 's/^bytes a second: //p' door/baud-windows/caller.out)
check "door: --baud 9600 holds the line to 960 bytes a second (${rate:-none})" \
  awk -v r="$rate" 'BEGIN { exit !(r != "" && r > 600 && r <= 1000) }'
# Connection type 0 (local): the caller on standard input and output, as
# on Linux; here a pipe that types a key, and a file.
printf '0\r\n0\r\n0\r\nYEX test board 1.0\r\n' > door/local.sys
(sleep 4; printf x; sleep 12) | "$host" door door/local.sys --effect wave --seed 7 --pause 0 > door/local-linux.out
(sleep 4; printf x; sleep 12) | win door "$(winepath -w door/local.sys)" --effect wave --seed 7 --pause 0 \
  > door/local-windows.out 2>door/local-windows.err
check "door, local: standard output gets the Linux door's screen" \
  "$caller" compare door/local-linux.out door/local-windows.out
check "door: a drop file's handle that is no socket is refused in one line: 2" \
  bash -c "printf '2\r\n4\r\n0\r\n' > door/bad.sys && wine '$exe' door '$(winepath -w door/bad.sys)' >/dev/null 2>door/bad.err; [ \$? = 2 ] && grep -q '^yexintro: .*handle 4 is not' door/bad.err && [ \$(wc -l < door/bad.err) = 1 ]"

# --- the terminal in a console -------------------------------------------------
# --terminal in Wine's console in a tmux pane. Wine's console acts on the
# escape sequences and hands tmux their colours and characters, but counts
# their bytes as columns where it wraps a row, so the picture's cells land
# out of place there (a real console does not: docs/WINDOWS.md). What Wine
# shows right is checked: the frames in 24-bit colour and half blocks, a
# resize taken in the run, a key to the information screen, Ctrl+C as
# Ctrl-Break, and the console's modes and code pages as they were after.
# The graphics questions go through Wine's console to tmux, which answers
# (Wine makes each answer's Escape Alt on its next character): no sixel,
# half blocks, in time or after the wait, and no answer taken for a key.
x86_64-w64-mingw32-gcc-posix -O2 -o bin/console_modes.exe "$here/console_modes.c"
tsock="yex-windows-term-$$"
tpane() { tmux -L "$tsock" "$@"; }
pane_has() { tpane capture-pane -p -e -J -S -200 | grep -aq -- "$1"; }
until_pane() {  # what, then up to 40 seconds for it
  for _ in $(seq 160); do pane_has "$1" && return 0; sleep 0.25; done
  return 1
}
frames_shown() { until_pane $'\e\[38;2;' && until_pane '▀'; }
modes=$(winepath -w bin/console_modes.exe) wexe=$(winepath -w "$exe")
before=$(winepath -w "$out/modes-before.txt") after=$(winepath -w "$out/modes-after.txt")
verbose=$(winepath -w "$out/console-verbose.txt")
tpane -f /dev/null new-session -d -x 100 -y 30 \
  "wine cmd /c '$modes $before & $wexe --terminal --verbose --effect wave 2>$verbose & $modes $after'; echo console-done; sleep 600"
check "--terminal: the frames in 24-bit colour and half blocks" frames_shown
check "  half blocks chosen, as the console's answers have no sixel or came too late ($(head -c 120 console-verbose.txt 2>/dev/null))" \
  grep -qaE '^yexintro: (the terminal answered in [0-9]+ ms: .*sixel no.*: half blocks|the terminal did not answer its queries in time: half blocks)' console-verbose.txt
sleep 2
no_pane() { ! pane_has "$1"; }
check "  no answer taken for a key: no information screen before one is typed" no_pane 'MSX-Emulator'
tpane resize-window -x 120 -y 40 2>/dev/null || tpane resize-pane -x 120 -y 40
sleep 1
tpane send-keys x
check "  a resize, then a key: the information screen" until_pane 'MSX-Emulator'
check "  and the run ends" until_pane console-done
check "  the console's modes and code pages as they were ($(cat modes-before.txt 2>/dev/null))" \
  bash -c '[ -s modes-before.txt ] && cmp -s modes-before.txt modes-after.txt'
tpane kill-server 2>/dev/null || true
# A server of its own: the last one may still be going.
tsock="yex-windows-break-$$"
tpane -f /dev/null new-session -d -x 100 -y 30 "wine '$exe' --terminal --effect trail; echo terminal-exit=\$?; sleep 600"
if frames_shown; then
  tpane send-keys C-c
  check "--terminal: Ctrl+C is Ctrl-Break, exit 255" until_pane 'terminal-exit=255'
else
  echo "FAILED: --terminal showed no frames for Ctrl+C:"; tpane capture-pane -p -J | grep -v '^$' | head -5
  failures=$((failures + 1))
fi
tpane kill-server 2>/dev/null || true
# Forced sixel, named Windows Terminal by its variable: the form its row of
# the table says; Wine's console shows no sixel, so only the choice and the
# run's end are checked here (docs/WINDOWS.md).
tsock="yex-windows-sixel-$$"
tpane -f /dev/null new-session -d -x 100 -y 30 \
  "WT_SESSION=test wine '$exe' --terminal --terminal-graphics sixel --verbose --effect wave 2>sixel-verbose.txt; echo terminal-exit=\$?; sleep 600"
for _ in $(seq 80); do [ -s sixel-verbose.txt ] && break; sleep 0.25; done
sleep 2
tpane send-keys x
sixel_run() {
  grep -q 'sixel, .*in transparent bands, as Windows Terminal keeps sixel transparency' sixel-verbose.txt &&
    until_pane 'terminal-exit=0'
}
check "--terminal-graphics sixel: sixel in transparent bands for Windows Terminal, a key ends it ($(head -c 160 sixel-verbose.txt))" \
  sixel_run
tpane kill-server 2>/dev/null || true
tsock="yex-windows-kitty-$$"
tpane -f /dev/null new-session -d -x 100 -y 30 \
  "wine '$exe' --terminal --terminal-graphics kitty 2>kitty.err; echo kitty-exit=\$?; sleep 600"
kitty_refused() { until_pane 'kitty-exit=2' && grep -q 'kitty is not available' kitty.err && [ "$(wc -l < kitty.err)" = 1 ]; }
check "--terminal-graphics kitty in a console: refused in one line, 2" kitty_refused
tpane kill-server 2>/dev/null || true

# --- make and --help ---------------------------------------------------------
printf 'YEX BBS\r\nCall us\r\n' > make-info.txt
"$host" make --no-site --picture "$src/assets/intro.sc5" --info make-info.txt --out host-made >/dev/null
win make --no-site --picture "$src/assets/intro.sc5" --info make-info.txt --out rec/made >/dev/null
check "make writes the Linux program's folder, byte for byte" diff -r host-made rec/made
# What is not there yet is not offered (given, it says so: above).
win --help > help.txt
win record --help > record-help.txt
wine "$tool" from-png --help > sc5-help.txt
check "--help offers make, door, --terminal and --quantize" \
  bash -c "grep -qE '^ +make ' help.txt && grep -qE '^ +door ' help.txt && grep -q -- '--terminal ' help.txt &&
    grep -q -- '--quantize' help.txt && grep -q -- '--quantize' record-help.txt && grep -q -- '--quantize' sc5-help.txt"

# --- yex-sc5 ----------------------------------------------------------------
"$sc5" to-png "$src/assets/intro.sc5" host-asset.png
wine "$tool" to-png "$src/assets/intro.sc5" rec/asset.png
check "yex-sc5 to-png writes the Linux tool's PNG" same host-asset.png rec/asset.png
wine "$tool" from-png rec/asset.png rec/asset.sc5
check "yex-sc5 from-png gives the asset back" same "$src/assets/intro.sc5" rec/asset.sc5

[ $failures -eq 0 ]

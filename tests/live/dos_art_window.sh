#!/usr/bin/env bash
# The DOS program with a user's art (left by dos_art.sh) in a DOSBox window
# on a virtual X display. The test build with the art, its effect fixed to
# the wave-lines (the trail's colours are its own): while they run the
# screen holds the colours of the user's picture, and after a key those of
# the user's screen. INTRO.EXE itself, whose effect is drawn at random:
# after a key, the user's screen.
# Usage: dos_art_window.sh SOURCE_DIR ART_OUT. Exits 77 (skipped) when a
# tool or the made program is missing.
set -uo pipefail
src=$1 art=$2
for tool in dosbox Xvfb xdotool import convert; do
  command -v $tool >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done
[ -f "$art/INTRO.EXE" ] || { echo "no INTRO.EXE in $art (dos_art skipped or failed): skipped"; exit 77; }
set -e
exes=$(mktemp -d)
trap 'rm -rf "$exes"' EXIT
cp "$art/INTRO.EXE" "$art/ARTTEST.EXE" "$exes/"
shots() {  # name, DOS command
  "$src/tests/live/xvfb.sh" 1024x768x24 "$src/dos/screenshots.sh" "$exes" "$art/$1-picture.png" \
    "$art/$1-text.png" "${@:2}"
}
shots wave ARTTEST show wave
shots intro INTRO

colours() { convert "$1" -format %c histogram:info: | grep -o '#[0-9A-F]\{6\}' | sort -u; }
# The picture's colours as DOSBox shows them: each 8-bit component taken to
# its 6-bit level L, which DOSBox widens to L << 2 | L >> 4.
dosbox_colours() {
  convert "$1" -unique-colors -depth 8 txt:- | grep -o 'srgb([0-9,]*)' | tr -d 'srgb()' |
    while IFS=, read -r r g b; do
      printf '#'
      for c in "$r" "$g" "$b"; do
        l=$(((c * 63 + 127) / 255))
        printf '%02X' $(((l << 2) | (l >> 4)))
      done
      echo
    done | sort -u
}
source "$src/tests/live/dos_checks.sh"
want=$(dosbox_colours "$art/picture.png")
shown=$(comm -12 <(echo "$want") <(colours "$art/wave-picture.png") | wc -l)
# The wave-lines draw over colour 0, so that one may be hidden.
check "the picture's colours are on the screen ($shown of $(echo "$want" | wc -l))" "$([ "$shown" -ge 15 ] && echo ok)"
for run in wave intro; do
  text=$(colours "$art/$run-text.png")
  for colour in 55FF55 AA00AA 5555FF AAAAAA; do
    check "$run: the screen's #$colour is on the text screen" "$(grep -qx "#$colour" <<<"$text" && echo ok)"
  done
done
[ $failures -eq 0 ]

#!/usr/bin/env bash
# The bash completion, run as bash runs it: each case is the words typed so
# far (the last one being completed) and the words it must offer, or "-"
# for none. The programs are found on the PATH, as they are once installed.
#   completion_check.sh COMPLETION_FILE BUILD_DIR
set -uo pipefail
completion=$1
export PATH="$2:$PATH"
shopt -s extglob  # as bash-completion leaves it
# shellcheck source=/dev/null
source "$completion"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" && mkdir shots && touch mine.sc5 drawing.png notes.txt

failures=0
check() {  # "typed words" "expected words"
  local typed=$1 expected=$2
  read -ra COMP_WORDS <<<"$typed"
  [[ $typed == *' ' ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  complete -p "${COMP_WORDS[0]}" >/dev/null 2>&1 || { echo "no completion for ${COMP_WORDS[0]}"; ((failures++)); return; }
  local function
  function=$(complete -p "${COMP_WORDS[0]}" | sed -E 's/.*-F ([^ ]+).*/\1/')
  "$function" 2>/dev/null
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | tr '\n' ' ')
  got=${got% }
  [[ -z $got ]] && got="-"
  if [[ $got != "$expected" ]]; then
    echo "'$typed': offered '$got', expected '$expected'"
    ((failures++))
  fi
}

check "yexintro --ef" "--effect"
check "yexintro --terminal" "--terminal --terminal-fps --terminal-graphics"
check "yexintro --terminal-graphics " "auto blocks kitty sixel"
check "yexintro --effect " "trail wave"
check "yexintro --effect w" "wave"
check "yexintro re" "record"
check "yexintro " "door dump make record"
check "yexintro --seed 3 d" "door dump"
check "yexintro record --key" "--key-at"
check "yexintro record --eff" "--effect"        # the intro's options follow record
check "yexintro record --format w" "webm"
check "yexintro record --format " "ans gif mkv mp4 png raw rgb24 webm"   # the choices record --help shows
check "yexintro record --frames " "shots"
check "yexintro record --out " "drawing.png mine.sc5 notes.txt shots"
check "yexintro record --at " "-"
check "yexintro record " "-"                    # no second command
check "yexintro dump --fr" "--frames"
check "yexintro dump --frames " "-"              # a number, not a folder
check "yexintro --picture " "drawing.png mine.sc5 shots"   # SC5 or indexed PNG
check "yexintro --info " "drawing.png mine.sc5 notes.txt shots"
check "yexintro --qua" "--quantize"
check "yexintro record --qua" "--quantize"
check "yexintro --picture drawing.png --quantize " "door dump make record"   # a flag takes no value
check "yexintro door --pa" "--palette --pause"
check "yexintro door --palette " "auto off on"
check "yexintro door --telnet " "auto off on"
check "yexintro door --pause " "-"
check "yexintro door --charset " "cp437 utf-8"
check "yexintro door --charset u" "utf-8"
check "yexintro door --baud " "-"
check "yexintro door --idle " "-"
check "yexintro door --eff" "--effect"          # the intro's options follow door
check "yexintro door " "drawing.png mine.sc5 notes.txt shots"   # the drop file or its node directory
check "yexintro --seed 3 door --baud 9600 " "drawing.png mine.sc5 notes.txt shots"
check "yexintro door --baud = 9600 " "drawing.png mine.sc5 notes.txt shots"
check "yexintro door --verbose " "drawing.png mine.sc5 notes.txt shots"   # a flag takes no value
check "yexintro door --info notes.txt " "drawing.png mine.sc5 notes.txt shots"
check "yexintro door door32.sys " "-"           # one drop file
check "yexintro door door32.sys --charset cp437 " "-"
check "yexintro make --no" "--no-site"
check "yexintro make --out " "shots"              # a folder
check "yexintro make --site " "shots"
check "yexintro make --picture " "drawing.png mine.sc5 shots"
check "yexintro make --info notes.txt --out " "shots"
check "yexintro make " "-"
check "yex-sc5 " "from-png info to-png"
check "yex-sc5 from-png --ne" "--nearest"
check "yex-sc5 from-png --qu" "--quantize"
check "yex-sc5 from-png --quantize drawing.png " "mine.sc5 shots"
check "yex-sc5 from-png " "drawing.png shots"
check "yex-sc5 from-png drawing.png " "mine.sc5 shots"
check "yex-sc5 to-png mine.sc5 " "drawing.png shots"
check "yex-sc5 info " "mine.sc5 shots"
check "yex-sc5 info mine.sc5 " "-"

if ((failures)); then
  echo "completion: $failures cases failed"
  exit 1
fi
echo "completion: every case offered what it should"

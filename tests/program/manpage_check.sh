#!/usr/bin/env bash
# Holds a man page to the program's own --help, both ways: every option and
# command that --help shows is documented, and the page documents nothing
# that --help does not know.
#   manpage_check.sh PROGRAM PAGE
# In the page, the options of the program itself are the .TP tags under
# .SH OPTIONS, and those of a command the tags under .SS "NAME COMMAND";
# a tag counts when it starts with an option (\-x or \-\-name).
set -euo pipefail
program=$1
page=$2
name=$(basename "$program")

# "COMMAND OPTION" for every option in `PROGRAM [COMMAND] --help`, and the
# commands listed there.
help_options() {  # command or empty
  local scope=$1
  "$program" ${scope:+"$scope"} --help | awk -v scope="$scope" '
    /^[A-Za-z].*:$/ { section = $0; next }
    section == "Options:" && /^  +-/ {
      n = split($1, names, ",")
      for (i = 1; i <= n; i++) print scope " " names[i]
    }'
}
help_commands() {
  "$program" --help | awk '/^[A-Za-z].*:$/ { section = $0; next } section == "Subcommands:" && NF { print $1 }'
}

page_options() {
  awk -v name="$name" '
    function unquote(s) { gsub(/"/, "", s); return s }
    /^\.SH/ { scope = ($0 ~ /^\.SH +"?OPTIONS"?$/) ? "" : "-"; next }
    /^\.SS/ {
      heading = unquote(substr($0, 5))
      gsub(/\\-/, "-", heading)
      if (index(heading, name " ") == 1) scope = substr(heading, length(name) + 2)
      next
    }
    /^\.TP/ { tag = 1; next }
    tag {
      tag = 0
      if (scope == "-" || $0 !~ /^\.B[IR]? +\\-/) next
      line = $0
      gsub(/\\-/, "-", line)
      gsub(/"/, " ", line)
      n = split(line, words, /[ ,]+/)
      for (i = 2; i <= n; i++) if (words[i] ~ /^--?[A-Za-z0-9][A-Za-z0-9-]*$/) print scope " " words[i]
    }' "$page"
}
page_commands() {
  page_options | awk '$1 !~ /^-/ { print $1 }' | sort -u
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

commands=$(help_commands)
{ help_options ""; for c in $commands; do help_options "$c"; done; } | sort -u >"$work/help"
page_options | sort -u >"$work/page"
printf '%s\n' $commands | sort -u | sed '/^$/d' >"$work/help-commands"
page_commands >"$work/page-commands"

status=0
report() {  # what, file of lines
  [ -s "$2" ] || return 0
  status=1
  while read -r scope option; do
    if [ -z "$option" ]; then
      echo "$name: $1: $scope"
    else
      [ "$scope" = "(itself)" ] && scope=$name || scope="$name $scope"
      echo "$name: $1: $option (of $scope)"
    fi
  done <"$2"
}
comm -23 "$work/help-commands" "$work/page-commands" >"$work/a"
comm -13 "$work/help-commands" "$work/page-commands" >"$work/b"
report "command in --help but not in $(basename "$page")" "$work/a"
report "command in $(basename "$page") but not in --help" "$work/b"
# Options of the program itself have an empty scope; awk printed them as
# " OPTION", which read takes as a single word.
comm -23 "$work/help" "$work/page" | sed 's/^ /(itself) /' >"$work/a"
comm -13 "$work/help" "$work/page" | sed 's/^ /(itself) /' >"$work/b"
report "option in --help but not in $(basename "$page")" "$work/a"
report "option in $(basename "$page") but not in --help" "$work/b"

# The version the page names is the program's ("yexintro 0.1.0" for both
# programs: the page names the release they come in).
if version=$("$program" --version 2>/dev/null); then
  number=${version##* }
  if ! grep -q "^\.TH .*\"yexintro $number\"" "$page"; then
    echo "$name: the page's title line does not name \"yexintro $number\""
    status=1
  fi
fi

# The page is well-formed roff: groff warns about nothing.
warnings=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z "$page" 2>&1) || true
if [ -n "$warnings" ]; then
  echo "$name: groff warns about $(basename "$page"):"
  echo "$warnings"
  status=1
fi

[ "$status" -eq 0 ] && echo "$name: $(wc -l <"$work/help") options in $((1 + $(wc -l <"$work/help-commands"))) commands, all in $(basename "$page") and no others"
exit "$status"

#!/usr/bin/env bash
# Runs a command on a display of its own. Xvfb picks a free display number
# itself and says which once it is ready (-displayfd), so tests started at
# the same time never race for one, as they can with xvfb-run -a. The
# server does not reset when its last client leaves: a program that looks
# for a display, lets go of it and opens it again (DOSBox's SDL does) would
# otherwise meet a reset, refused connection under load.
# Usage: xvfb.sh WIDTHxHEIGHTxDEPTH COMMAND [ARG...]
set -uo pipefail
screen=$1; shift
dir=$(mktemp -d)
xpid=""
trap '[ -n "$xpid" ] && { kill "$xpid" 2>/dev/null; wait "$xpid" 2>/dev/null; }; rm -rf "$dir"' EXIT
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/log" &
xpid=$!
number=""
for _ in $(seq 400); do
  # The number is written with its newline once the server accepts clients.
  if [ "$(wc -l < "$dir/display")" -ge 1 ]; then
    number=$(head -1 "$dir/display"); break
  fi
  kill -0 "$xpid" 2>/dev/null || break
  sleep 0.05
done
if [ -z "$number" ]; then
  echo "Xvfb did not start:" >&2
  cat "$dir/log" >&2
  exit 1
fi
DISPLAY=":$number" "$@"

#!/usr/bin/env bash
# Builds the intro and runs it: in a window where there is a display, in the
# terminal where there is not. Extra arguments go to yexintro. Installs only
# what building and running need (scripts/install-deps.sh run); the tests'
# tools come with scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run
# Quiet unless it fails: without the tests' tools, configure notes what it
# leaves out (the menu icons without ImageMagick), which does not bear on
# the run.
log=$(cmake --preset default 2>&1) || { echo "$log" >&2; exit 1; }
log=$(cmake --build --preset default --target yexintro 2>&1) || { echo "$log" >&2; exit 1; }
exec build/default/yexintro "$@"

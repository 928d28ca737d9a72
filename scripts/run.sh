#!/usr/bin/env bash
# Builds the intro and runs it: in a window where there is a display, in the
# terminal where there is not. Extra arguments go to yexintro.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target yexintro >/dev/null
exec build/default/yexintro "$@"

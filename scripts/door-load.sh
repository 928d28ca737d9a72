#!/usr/bin/env bash
# The door under load: N callers (default 100) at once on 127.0.0.1, each
# its own door process at 115,200 baud, each shown the whole intro and the
# information screen. Prints the CPU and memory each door took.
#
#   scripts/door-load.sh [CALLERS]
set -euo pipefail
cd "$(dirname "$0")/.."
callers=${1:-100}
cmake --preset default >/dev/null
cmake --build --preset default -j 6 --target yex_door_live_tests yexintro >/dev/null
# Every caller has a socket on each side and the door its descriptors.
ulimit -n "$(( callers * 4 + 256 ))" 2>/dev/null || true
YEX_DOOR_CALLERS=$callers build/default/yex_door_live_tests --gtest_filter='DoorLoadTest.*' | grep -E "door load|OK|FAILED"

#!/usr/bin/env bash
# The maker page: its modules under Node.js against `yexintro make`
# (maker_files.test.mjs), the page in Chromium (maker_page.test.mjs), then
# the INTRO.EXE it downloaded in DOSBox where there is one (maker_dos.sh).
# ctest runs this with YEXINTRO, YEX_ART_FILL, YEX_DOS_ART_TESTS and
# YEX_MAKER_DOS set; exit code 77 says the tools are not installed.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/web/common.sh

need em++:emscripten chromium:chromium node:nodejs npm:npm

cmake --preset web >/dev/null
cmake --build --preset web

playwright_core
cd tests/web
node --test maker_files.test.mjs
node --test maker_page.test.mjs
cd ../..
if [ -n "${YEX_MAKER_DOS:-}" ] && [ -n "${YEX_ART_FILL:-}" ]; then
  status=0
  tests/web/maker_dos.sh "$PWD" "$YEX_ART_FILL" "$YEX_DOS_ART_TESTS" "$YEX_MAKER_DOS" || status=$?
  # No DOSBox: the page's part stands.
  [ $status -eq 77 ] || exit $status
fi

#!/usr/bin/env bash
# The maker page: its module under Node.js against `yexintro make`
# (maker_files.test.mjs), then the page in Chromium (maker_page.test.mjs).
# ctest runs this with YEXINTRO set; exit code 77 says the tools are not
# installed.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/web/common.sh

need em++:emscripten chromium:chromium node:nodejs npm:npm

cmake --preset web >/dev/null
cmake --build --preset web

playwright_core
cd tests/web
node --test maker_files.test.mjs
exec node --test maker_page.test.mjs

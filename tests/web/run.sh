#!/usr/bin/env bash
# Builds the web site (the `web` presets) and drives it in Chromium with
# Playwright. ctest runs this; exit code 77 says the tools are not installed.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/web/common.sh

need em++:emscripten chromium:chromium node:nodejs npm:npm

cmake --preset web >/dev/null
cmake --build --preset web

playwright_core
cd tests/web
exec node --test page.test.mjs

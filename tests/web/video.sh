#!/usr/bin/env bash
# The videos in Chromium: a frame drawn from each, compared with the PNG
# still of the same moment (video.test.mjs). ctest runs this with YEXINTRO
# set; exit code 77 says the tools are not installed.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/web/common.sh

need ffmpeg:ffmpeg chromium:chromium node:nodejs npm:npm

playwright_core
cd tests/web
exec node --test video.test.mjs

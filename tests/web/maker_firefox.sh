#!/usr/bin/env bash
# The maker page in Firefox ESR under Xvfb (maker_firefox.test.mjs), on the
# site the web build left. ctest runs this after web_maker; exit code 77
# says the tools are not installed.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/web/common.sh

need firefox-esr:firefox-esr xvfb-run:xvfb node:nodejs
[ -f build/web/site/make.html ] || { echo "no built site (web_maker builds it): skipped"; exit 77; }

cd tests/web
exec xvfb-run -a -s '-screen 0 1280x1024x24' node --test maker_firefox.test.mjs

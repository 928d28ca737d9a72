#!/usr/bin/env bash
# Builds the web site (the `web` presets) and drives it in Chromium with
# Playwright. ctest runs this; exit code 77 says the tools are not installed.
set -euo pipefail
cd "$(dirname "$0")/../.."

missing=()
command -v em++ >/dev/null || missing+=(emscripten)
command -v chromium >/dev/null || command -v chromium-browser >/dev/null || missing+=(chromium)
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  echo "skipped: ${missing[*]} not installed (scripts/install-deps.sh installs them)"
  exit 77
fi

cmake --preset web >/dev/null
cmake --build --preset web

# playwright-core as the lock file has it; it brings no browser of its own.
cd tests/web
wanted=$(node -p "require('./package-lock.json').packages['node_modules/playwright-core'].version")
have=$(node -p "try { require('./node_modules/playwright-core/package.json').version } catch { '' }")
[ "$wanted" = "$have" ] || npm ci --no-audit --no-fund

exec node --test page.test.mjs

# Sourced by the web tests' scripts, from the top of the source tree.

# need COMMAND:PACKAGE...: exits with 77 (skipped) naming the packages whose
# commands are missing. Chromium counts as there when YEX_CHROMIUM names it.
need() {
  local missing=() pair
  for pair in "$@"; do
    local command=${pair%%:*} package=${pair#*:}
    if [ "$command" = chromium ]; then
      [ -n "${YEX_CHROMIUM:-}" ] || command -v chromium >/dev/null || command -v chromium-browser >/dev/null ||
        missing+=("$package")
    else
      command -v "$command" >/dev/null || missing+=("$package")
    fi
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "skipped: ${missing[*]} not installed (scripts/install-deps.sh installs them)"
    exit 77
  fi
}

# playwright-core as the lock file has it, in tests/web/node_modules; it
# brings no browser of its own.
playwright_core() {
  local wanted have
  wanted=$(cd tests/web && node -p "require('./package-lock.json').packages['node_modules/playwright-core'].version")
  have=$(cd tests/web && node -p "try { require('./node_modules/playwright-core/package.json').version } catch { '' }")
  [ "$wanted" = "$have" ] || (cd tests/web && npm ci --no-audit --no-fund)
}

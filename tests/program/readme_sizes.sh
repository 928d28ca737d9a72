#!/usr/bin/env bash
# The sizes docs/MEASUREMENTS.md gives, against the files they are about:
# builds the dos and web presets (ctest runs this after dos_dosbox and
# web_page, which build them too, so that two builds never share a folder),
# then scripts/sizes.sh --check. Exits 77 (skipped) when either compiler is missing.
# Usage: readme_sizes.sh SOURCE_DIR
set -euo pipefail
cd "$1"

if ! echo 'int f(){return 0;}' | g++ -m16 -march=i386 -ffreestanding -x c++ -c -o /dev/null - 2>/dev/null; then
  echo "g++ cannot build 16-bit code here: skipped"; exit 77
fi
if ! command -v em++ >/dev/null; then
  echo "emscripten is not installed (scripts/install-deps.sh installs it): skipped"; exit 77
fi

for preset in dos web; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" >/dev/null
done
exec scripts/sizes.sh --check

#!/usr/bin/env bash
# Remakes DejaVuSansMono-ASCII.woff2: DejaVu Sans Mono from Debian's
# fonts-dejavu-core, cut down to printable ASCII, which is all the
# information screen uses. Needs python3-fonttools and python3-brotli.
set -euo pipefail
cd "$(dirname "$0")"
/usr/bin/python3 -m fontTools.subset /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf \
  --unicodes=U+0020-007E --layout-features='' --flavor=woff2 \
  --output-file=DejaVuSansMono-ASCII.woff2
cp /usr/share/doc/fonts-dejavu-core/copyright LICENSE

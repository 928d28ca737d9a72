#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when missing.
set -euo pipefail

packages=(cmake ninja-build g++ clang pkg-config
  libsdl2-dev libx11-dev libgif-dev libpng-dev zlib1g-dev libcli11-dev libimagequant-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth tmux imagemagick ffmpeg inetutils-telnet
  dosbox xdotool
  mingw-w64 g++-mingw-w64-x86-64 wine wine64
  xterm kitty libsixel-dev libchafa-dev
  emscripten chromium
  libclang-rt-14-dev valgrind
  ansilove
  dpkg-dev lintian desktop-file-utils appstream man-db groff-base mmdebstrap zip)
# The web page's test runs on Node.js and npm; a machine that has its own
# (not Debian's) keeps them.
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)

# The door's telnet test shows code page 437 through luit 2.0, taken out of
# its package (see the script).
"$(dirname "$0")/install-luit.sh"

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}" >&2
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

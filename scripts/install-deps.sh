#!/usr/bin/env bash
# Installs the Debian packages the build needs, when missing:
#   install-deps.sh run    what `cmake --preset default` needs to configure
#                          and build yexintro, and to run it (scripts/run.sh)
#   install-deps.sh        that and everything the tests, checks and the
#                          release set drive: Chromium, Emscripten, Wine and
#                          MinGW, DOSBox, the terminals of docs/terminal.md's
#                          table (xterm, kitty, mlterm, Konsole, foot in
#                          weston, st, urxvt), lintian, mmdebstrap, luit...
#                          (scripts/test.sh, checks.sh, dist.sh), and the
#                          arm64 and armhf cross builds with their :arm64
#                          and :armhf libraries (scripts/arm-deps.sh)
set -euo pipefail

# The compiler (its -m16 makes the DOS program `make` embeds; no multilib
# is needed, the program is freestanding), the libraries, and the test and
# benchmark libraries the default preset's configure looks for.
run_packages=(cmake ninja-build g++ pkg-config
  libsdl2-dev libx11-dev libgif-dev libpng-dev zlib1g-dev libcli11-dev libimagequant-dev
  libgtest-dev libgmock-dev libbenchmark-dev)

test_packages=(clang clang-format
  xvfb xauth tmux imagemagick ffmpeg gifsicle inetutils-telnet
  dosbox xdotool
  mingw-w64 g++-mingw-w64-x86-64 wine wine64
  xterm kitty libsixel-dev libchafa-dev gifsicle
  mlterm konsole foot weston stterm rxvt-unicode
  emscripten chromium firefox-esr
  libclang-rt-14-dev valgrind
  ansilove
  dpkg-dev lintian desktop-file-utils appstream man-db groff-base mmdebstrap zip)

case "${1:-all}" in
  run) packages=("${run_packages[@]}") ;;
  all)
    packages=("${run_packages[@]}" "${test_packages[@]}")
    # The web page's test runs on Node.js and npm; a machine that has its own
    # (not Debian's) keeps them.
    command -v node >/dev/null || packages+=(nodejs)
    command -v npm >/dev/null || packages+=(npm)
    # The door's telnet test shows code page 437 through luit 2.0, taken out
    # of its package (see the script).
    "$(dirname "$0")/install-luit.sh"
    # The ARM cross compilers, qemu-user-static and the other architectures'
    # libraries, which that script installs beside this machine's.
    "$(dirname "$0")/arm-deps.sh"
    ;;
  *) echo "install-deps.sh: '$1' is neither 'run' nor left out (everything)" >&2; exit 2 ;;
esac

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

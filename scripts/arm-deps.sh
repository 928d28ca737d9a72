#!/usr/bin/env bash
# Sets this Debian machine up for the arm64 and armhf presets: Debian's
# cross compilers, qemu-user-static to run what they build (and arch-test,
# with which mmdebstrap makes a clean system of another architecture), and
# the libraries the default preset looks for, in each architecture's own
# -dev packages installed beside this machine's (dpkg --add-architecture).
#   arm-deps.sh [ARCH...]     arm64 armhf when none is named
# The -dev packages of two architectures share their files' version: apt
# may raise this machine's own packages to the version the mirror serves
# for the other one, but nothing may be removed. apt is asked first
# (apt-get -s), and where it would remove a package this machine has, that
# architecture's libraries are left out with one line saying so; its
# presets then do not configure, and its tests are skipped.
set -euo pipefail

# Debian serves these cross compilers for amd64: an ARM board builds its
# own programs with the default preset instead (docs/install.md).
host=$(dpkg --print-architecture 2>/dev/null || echo unknown)
if [ "$host" != amd64 ]; then
  echo "arm-deps.sh: the ARM cross builds are made on an amd64 Debian, and this is $host: nothing to install" >&2
  exit 0
fi

arches=("$@")
[ ${#arches[@]} -gt 0 ] || arches=(arm64 armhf)
declare -A triple=([arm64]=aarch64-linux-gnu [armhf]=arm-linux-gnueabihf)
tools=(qemu-user-static arch-test)
for arch in "${arches[@]}"; do
  [ -n "${triple[$arch]:-}" ] || { echo "arm-deps.sh: '$arch' is neither arm64 nor armhf" >&2; exit 2; }
  tools+=("g++-${triple[$arch]}")
done
# The libraries of scripts/install-deps.sh's run list (and the tests'), less
# what is the same for every architecture (CLI11 is headers only).
libraries=(libsdl2-dev libx11-dev libgif-dev libpng-dev zlib1g-dev libimagequant-dev
  libgtest-dev libgmock-dev libbenchmark-dev)

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
apt_install() { DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "$@"; }

missing=()
for p in "${tools[@]}"; do installed "$p" || missing+=("$p"); done
for arch in "${arches[@]}"; do
  dpkg --print-foreign-architectures | grep -qx "$arch" || $sudo dpkg --add-architecture "$arch"
  for p in "${libraries[@]}"; do installed "$p:$arch" || { missing+=("$p:$arch"); break; }; done
done
[ ${#missing[@]} -eq 0 ] && exit 0

$sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
apt_install "${tools[@]}" >/dev/null
for arch in "${arches[@]}"; do
  wanted=()
  for p in "${libraries[@]}"; do wanted+=("$p:$arch"); done
  removed=$(apt-get -s -o Debug::NoLocking=1 install --no-install-recommends "${wanted[@]}" | sed -n 's/^Remv \([^ ]*\).*/\1/p')
  if [ -n "$removed" ]; then
    echo "arm-deps.sh: the $arch libraries are left out: installing them would remove $(tr "\n" " " <<<"$removed")" >&2
    continue
  fi
  echo "Installing the $arch libraries" >&2
  apt_install "${wanted[@]}" >/dev/null
done

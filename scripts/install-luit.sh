#!/usr/bin/env bash
# Puts a luit that converts code page 437 (Debian's luit 2.0) where the
# door's telnet test looks for it: /usr/local/lib/yex-luit/luit.
#
# Debian 12's luit package breaks x11-utils 7.7+5, which chromium needs (the
# web test's browser), so the package is not installed: its program, which
# needs only libc, is taken out of it. The luit that x11-utils brings has no
# code page 437.
set -euo pipefail

target=/usr/local/lib/yex-luit/luit
works() { [ "$(printf '\xdb' | "$1" -encoding CP437 -c 2>/dev/null)" = "█" ]; }
[ -x "$target" ] && works "$target" && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"  # apt's download user writes here
(cd "$work" && apt-get download -qq luit >/dev/null 2>&1 || { $sudo apt-get update -qq && apt-get download -qq luit; })
dpkg-deb -x "$work"/luit_*.deb "$work/root"
$sudo install -D -m 755 "$work/root/usr/bin/luit" "$target"
works "$target" || { echo "install-luit.sh: $target does not convert code page 437" >&2; exit 1; }

#!/usr/bin/env bash
# The package on a clean Debian 12: mmdebstrap makes a minimal system from
# this machine's own Debian mirror, apt-get installs the package there
# (fetching every dependency itself), and the programs are run there as a
# user would:
#   yexintro --version                 the release's version
#   yexintro record ... --out x.gif    byte for byte the build tree's GIF
#   yex-sc5 info                       on the picture the package ships
#   yexintro make                      the folder, with the site the package ships
#   man -w yexintro                    the man page is found
#   yexintro, no display, no terminal  one message, exit 2
# Skips (77) where it cannot run: not root, no mmdebstrap, no Debian 12
# mirror in this machine's apt sources, or that mirror not reachable.
# With ARCH (arm64, armhf) the system is of that architecture, run under
# qemu-user-static (foreign_arch.sh), and BUILD_YEXINTRO may be this
# machine's program: the GIF is the same on every architecture.
#   clean_system.sh DEB BUILD_YEXINTRO VERSION WORKDIR [ARCH]
set -euo pipefail
deb=$1
build_yexintro=$2
version=$3
work=$4
arch=${5:-}

# shellcheck source=bookworm_sources.sh
. "$(dirname "$0")/bookworm_sources.sh"
[ -f "$deb" ] || skip "there is no $deb to install (the deb_package test makes it)"

rm -rf "$work"
mkdir -p "$work"
cp "$deb" "$work/"
deb_name=$(basename "$deb")

# What the build tree records, to compare with the installed program's.
record=(record --effect trail --key-at 2 --hold-text 1)
"$build_yexintro" "${record[@]}" --out "$work/build.gif"

# The checks run inside the new system, as mmdebstrap's last hook.
cat >"$work/checks.sh" <<CHECKS
set -eu
cd /tmp
fail() { echo "clean system: \$*" >&2; exit 1; }
got=\$(yexintro --version)
[ "\$got" = "yexintro $version" ] || fail "yexintro --version says '\$got', not 'yexintro $version'"
yexintro ${record[*]} --out /tmp/installed.gif
yex-sc5 info /usr/share/doc/yexintro/examples/intro.sc5 >/tmp/info.txt
grep -q '^palette: from the file' /tmp/info.txt || fail "yex-sc5 info did not read the picture"
printf 'YEX BBS\r\nCall us\r\n' >/tmp/info.txt
yexintro make --picture /usr/share/doc/yexintro/examples/intro.sc5 --info /tmp/info.txt --out /tmp/made ||
  fail "yexintro make failed with the package's site"
for f in INTRO.EXE dosbox.conf intro.gif README.TXT site/index.html site/yex.wasm; do
  [ -f "/tmp/made/\$f" ] || fail "yexintro make wrote no \$f"
done
grep -q 'yex-art' /tmp/made/site/index.html || fail "the site yexintro make wrote has no yex-art tag"
man -w yexintro >/dev/null || fail "man -w yexintro finds no man page"
man -w yex-sc5 >/dev/null || fail "man -w yex-sc5 finds no man page"
status=0
env -i PATH=/usr/bin:/bin yexintro </dev/null >/tmp/out.txt 2>/tmp/err.txt || status=\$?
[ "\$status" -eq 2 ] || fail "yexintro with no display and no terminal exited with \$status, not 2"
grep -q "^yexintro: .*use 'yexintro record'" /tmp/err.txt || fail "no display, no terminal: no message (\$(cat /tmp/err.txt))"
[ "\$(wc -l </tmp/err.txt)" -eq 1 ] || fail "no display, no terminal: more than one line on standard error"
echo "clean system: \$got; every check passed"
CHECKS

log="$work/mmdebstrap.log"
started=$(date +%s)
strap=()
if [ -n "$arch" ] && [ "$arch" != "$(dpkg --print-architecture)" ]; then
  strap=("$(dirname "$0")/foreign_arch.sh" "$arch")
  "${strap[@]}" true || exit $?  # skipped, saying why
  strap+=(mmdebstrap "--arch=$arch")
else
  strap=(mmdebstrap)
fi
if ! "${strap[@]}" --variant=apt --mode=root --quiet \
    --include=man-db \
    --customize-hook="copy-in '$work/$deb_name' /tmp" \
    --customize-hook="copy-in '$work/checks.sh' /tmp" \
    --customize-hook="chroot \"\$1\" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends /tmp/$deb_name" \
    --customize-hook="chroot \"\$1\" dpkg-query -W -f='\${Package} \${Version}\n' yexintro" \
    --customize-hook="chroot \"\$1\" sh /tmp/checks.sh" \
    --customize-hook="copy-out /tmp/installed.gif '$work'" \
    bookworm /dev/null "${sources[@]}" >"$log" 2>&1; then
  tail -n 40 "$log"
  echo "clean system: failed (whole log in $log)"
  exit 1
fi
grep -E '^(clean system|yexintro )' "$log" || true

cmp "$work/build.gif" "$work/installed.gif" || { echo "clean system: the installed program's GIF differs from the build tree's"; exit 1; }
echo "clean system${arch:+ ($arch)}: the GIF is byte for byte the build tree's ($(stat -c %s "$work/build.gif") bytes); $(( $(date +%s) - started )) s"

#!/usr/bin/env bash
# Runs a command where this machine runs ARCH's programs (arm64, armhf)
# through qemu-user-static, as a chroot of that architecture needs: at once
# where the kernel already does (binfmt_misc set up for qemu), otherwise in
# a user namespace of its own (with its own mounts and process ids, the
# first 65,536 user and group ids mapped as they are) whose binfmt_misc
# alone has qemu registered, so that nothing changes for the rest of the
# machine. Linux gives a user namespace a binfmt_misc of its own from 6.7 on.
# Exits 77 where neither can be had.
#   foreign_arch.sh ARCH COMMAND...
set -euo pipefail
arch=$1
shift
skip() { echo "SKIPPED: $*"; exit 77; }
case $arch in
  arm64) cpu=aarch64 ;;
  armhf) cpu=arm ;;
  *) echo "foreign_arch.sh: '$arch' is neither arm64 nor armhf" >&2; exit 2 ;;
esac
command -v arch-test >/dev/null || skip "arch-test is not installed (scripts/arm-deps.sh)"
# Debian's line for it: qemu's binfmt wrapper, opened once (F), so that it
# is found inside a chroot too.
conf=/usr/lib/binfmt.d/qemu-$cpu.conf
[ -f "$conf" ] || skip "qemu-user-static is not installed ($conf is not there)"
if arch-test -n "$arch" >/dev/null 2>&1; then
  exec "$@"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkfifo "$work/go"
# The namespace's ids are mapped from here once it is there; it waits.
unshare --user --mount --pid --fork --kill-child -- bash -c '
  read -r _ <"$1"
  mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc 2>/dev/null || exit 78
  cat "$2" >/proc/sys/fs/binfmt_misc/register || exit 78
  shift 2
  exec "$@"' bash "$work/go" "$conf" "$@" &
pid=$!
for _ in $(seq 100); do
  [ "$(readlink "/proc/$pid/ns/user")" != "$(readlink /proc/self/ns/user)" ] && break
  sleep 0.05
done
echo "0 0 65536" >"/proc/$pid/uid_map"
echo "0 0 65536" >"/proc/$pid/gid_map"
echo go >"$work/go"
status=0
wait "$pid" || status=$?
[ "$status" -eq 78 ] && skip "this kernel ($(uname -r)) gives a user namespace no binfmt_misc of its own, and runs no $arch programs"
exit "$status"

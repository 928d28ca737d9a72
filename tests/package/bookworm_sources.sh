# Sourced by the package tests that make a clean Debian 12 with mmdebstrap:
# sets `sources` to this machine's apt sources for Debian 12 (and nothing
# else it may have), or skips (77) when mmdebstrap cannot run here: not
# root, no mmdebstrap, no Debian 12 mirror, that mirror not reachable.
skip() { echo "SKIPPED: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "needs root (mmdebstrap makes the system with chroot)"
command -v mmdebstrap >/dev/null || skip "mmdebstrap is not installed (apt-get install mmdebstrap)"
sources=()
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] && grep -Eq '^[^#]*bookworm' "$f" && sources+=("$f")
done
[ ${#sources[@]} -gt 0 ] || skip "no Debian 12 (bookworm) mirror in /etc/apt/sources.list*"
mirror=$(grep -hv '^[[:space:]]*#' "${sources[@]}" | grep -Eo '(https?|ftp)://[^ /]+' | head -n 1)
host=${mirror#*://}
port=80
[[ $mirror == https://* ]] && port=443
timeout 10 bash -c "exec 3<>/dev/tcp/$host/$port" 2>/dev/null || skip "the mirror $mirror cannot be reached"

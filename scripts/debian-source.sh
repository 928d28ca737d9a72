#!/usr/bin/env bash
# Fetches and unpacks a Debian source package from this machine's own Debian
# mirror, through a private apt configuration (the machine's stays
# untouched). apt checks the index's signature and every file's hash.
# Usage: debian-source.sh PACKAGE DEST
# Prints the unpacked source folder. A package already unpacked in DEST is
# not fetched again.
set -euo pipefail
package=$1 dest=$2
mkdir -p "$dest"
dest=$(cd "$dest" && pwd)

found=$(find "$dest" -mindepth 1 -maxdepth 1 -type d -name "$package-[0-9]*" -print -quit)
if [ -n "$found" ]; then
  echo "$found"
  exit 0
fi

for tool in apt-get dpkg-source; do
  if ! command -v "$tool" >/dev/null; then
    echo "debian-source.sh: $tool is needed (apt-get install dpkg-dev)" >&2
    exit 1
  fi
done

apt="$dest/.apt"
mkdir -p "$apt/sources.list.d" "$apt/state/lists/partial" "$apt/cache/archives/partial"

# The machine's own deb entries, as deb-src ones: deb822 files and the
# one-line list alike.
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  sed -E 's/^Types:.*\bdeb\b.*/Types: deb-src/' "$f" > "$apt/sources.list.d/$(basename "$f")"
done
: > "$apt/sources.list"
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] || continue
  sed -nE 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' "$f" >> "$apt/sources.list"
done

opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
      -o "Dir::State=$apt/state" -o "Dir::Cache=$apt/cache" -o "Dir::State::status=/var/lib/dpkg/status"
      -o "Debug::NoLocking=1" -o "APT::Get::Only-Source=1" -qq)
# The sandbox user cannot write into a folder of ours.
[ "$(id -u)" -eq 0 ] && opts+=(-o "APT::Sandbox::User=root")

fetch() {
  apt-get "${opts[@]}" update >&2 && (cd "$dest" && apt-get "${opts[@]}" source "$package" >&2)
}
if ! fetch; then
  # Some mirrors serve no sources for the security suite: take the
  # release's own, and say so.
  echo "debian-source.sh: $package: trying without the security suite" >&2
  for f in "$apt"/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk -v RS= -v ORS='\n\n' '!/debian-security/' "$f" > "$f.new" && mv "$f.new" "$f"
  done
  sed -i '/debian-security/d' "$apt/sources.list"
  fetch
fi

found=$(find "$dest" -mindepth 1 -maxdepth 1 -type d -name "$package-[0-9]*" -print -quit)
if [ -z "$found" ]; then
  echo "debian-source.sh: no source folder for $package after apt-get source" >&2
  exit 1
fi
echo "$found"

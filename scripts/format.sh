#!/usr/bin/env bash
# The layout of the C++ sources, by .clang-format at the top of the tree:
#   format.sh           reformats every file in place
#   format.sh --check   changes nothing; names each file whose layout differs
#                       (clang-format --dry-run -Werror) and exits non-zero
# The files are the .cpp and .h files under src/, tools/, tests/, bench/ and
# fuzz/ that git knows of or that are new and not ignored, less the few
# listed below. clang-format 14 (Debian 12's) is the one the layout is
# measured by: another version lays out some lines differently.
set -euo pipefail
cd "$(dirname "$0")/.."

# Files whose tables are laid out by hand, in the rows of what they
# transcribe, which a reformat would pour into 120 columns.
not_formatted=(
  src/screen/cp437.cpp  # code page 437's 256 characters, 8 or 16 a row
)

mode=format
case "${1:-}" in
  "") ;;
  --check) mode=check ;;
  *) echo "format.sh: unknown option '$1' (--check, or none to reformat)" >&2; exit 2 ;;
esac

tool=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$tool" ]; then
  echo "format.sh: clang-format is not installed (scripts/install-deps.sh installs it)" >&2
  exit 2
fi

files=()
while IFS= read -r f; do
  [ -e "$f" ] || continue  # deleted but not yet committed
  skip=0
  for n in "${not_formatted[@]}"; do [ "$f" = "$n" ] && skip=1; done
  [ "$skip" -eq 0 ] && files+=("$f")
done < <(git ls-files --cached --others --exclude-standard -- src tools tests bench fuzz | grep -E '\.(cpp|h)$' | sort -u)

if [ "$mode" = format ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 25 -P "$(nproc 2>/dev/null || echo 2)" "$tool" -i --style=file
  exit 0
fi

# -Werror makes each difference an error; the list of files that differ is
# what the reader needs, then a line saying how to mend them.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! printf '%s\0' "${files[@]}" | xargs -0 -n 25 "$tool" --dry-run -Werror --style=file 2>"$log"; then
  grep -oE '^[^:]+\.(cpp|h):[0-9]+:[0-9]+: error' "$log" | cut -d: -f1 | sort | uniq -c |
    awk '{printf "format: %s: %d place(s) laid out otherwise than .clang-format says\n", $2, $1}' >&2
  grep -qE ': error' "$log" || cat "$log" >&2
  echo "format: run scripts/format.sh to lay them out" >&2
  exit 1
fi
echo "format: ${#files[@]} files as .clang-format lays them out" >&2

# What the DOSBox tests share, sourced by each: a check says ok or FAILED
# and counts the failures; code reads an exit code that the DOS side's
# ERRCODE.BAT wrote into $out; the tools they need, KEY.COM, and a headless
# DOSBox run.
failures=0
check() {  # what, "ok" or anything else
  if [ "$2" = ok ]; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}
code() { tr -d '\r\n ' < "$out/$1" 2>/dev/null; }

# Skips the test (77), saying why, where DOSBox or, with "build", the
# 16-bit compiler is missing.
need_dos() {  # [build]
  if ! command -v dosbox >/dev/null; then
    echo "dosbox is not installed (scripts/install-deps.sh installs it): skipped"; exit 77
  fi
  if [ "${1:-}" = build ] &&
      ! echo 'int f(){return 0;}' | g++ -m16 -march=i386 -ffreestanding -x c++ -c -o /dev/null - 2>/dev/null; then
    echo "g++ cannot build 16-bit code here: skipped"; exit 77
  fi
}

# KEY.COM puts an Enter keystroke into the BIOS buffer (int 16h function
# 05h) and exits: a program run after it ends its effect after one frame.
write_key_com() { printf '\xb4\x05\xb9\x0d\x1c\xcd\x16\xb8\x00\x4c\xcd\x21' > "$1/KEY.COM"; }

# DOSBox without a display, on dos/test.conf with $out as C: and the
# commands on standard input as its autoexec, then exit; a failed run ends
# the test.
dosbox_run() {  # seconds
  local here status=0
  here=$(dirname "${BASH_SOURCE[0]}")
  cp "$here/../../dos/test.conf" "$out/run.conf"
  { printf '[autoexec]\nmount c "%s"\nc:\n' "$out"; tr -d '\r'; echo exit; } >> "$out/run.conf"
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout "$1" dosbox -conf "$out/run.conf" -exit \
    >"$out/dosbox.log" 2>&1 || status=$?
  [ $status -eq 0 ] || { echo "dosbox failed ($status); see $out/dosbox.log"; exit 1; }
}

# What the DOSBox tests share, sourced by each: a check says ok or FAILED
# and counts the failures; code reads an exit code that the DOS side's
# ERRCODE.BAT wrote into $out.
failures=0
check() {  # what, "ok" or anything else
  if [ "$2" = ok ]; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}
code() { tr -d '\r\n ' < "$out/$1" 2>/dev/null; }

#!/usr/bin/env bash
# The door under load and under a soak, on 127.0.0.1 only: our own board
# (scripts/door_soak.py) starts a door process for each caller on a real
# socket, and each caller does what its seed says (garbage, IAC floods,
# endless subnegotiations, bursts of 1 to 100 kB, keys at random moments,
# half-closes, hang-ups in the fades, never reading). SERIAL callers one
# after another and PARALLEL at once, against the release build and the
# ASan and UBSan build at the same time; every door must end within its
# limits with the right exit code, no signal, no sanitizer report, its peak
# memory under a bound, and the board's socket still usable afterwards.
# Prints a table of the figures and the seeds of the callers that
# misbehaved, by cause (replay one: door_soak.py --binary B --replay SEED).
#
#   scripts/door-load.sh [--update] [--table-only] [--serial N] [--parallel N] [--seed S]
#                        [--idle SECONDS] [--crowd-idle SECONDS]
#   scripts/door-load.sh --plain [CALLERS]   the old load test: CALLERS (100) plain callers at once
#
# Defaults: 1,000 one after another with --idle 3 (many callers, quickly)
# and 200 at once with --idle 10 (long beside the moments of their keys, so
# that a door that misses a key is seen); about 45 minutes, bounded: each
# door is killed after twice its --idle and a minute. With
# --update the table is written into docs/MEASUREMENTS.md between
# `<!-- door-soak:begin -->` and `<!-- door-soak:end -->`. Exits 1 when any
# door misbehaved.
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ ${1-} == --plain ]]; then
  callers=${2:-100}
  cmake --preset default >/dev/null
  cmake --build --preset default -j 5 --target yex_door_live_tests yexintro >/dev/null
  # Every caller has a socket on each side and the door its descriptors.
  ulimit -n "$(( callers * 4 + 256 ))" 2>/dev/null || true
  YEX_DOOR_CALLERS=$callers build/default/yex_door_live_tests --gtest_filter='DoorLoadTest.*' | grep -E "door load|OK|FAILED"
  exit
fi

update=0 run=1 serial=1000 parallel=200 seed=1 idle=3 crowd_idle=10
while (($#)); do
  case $1 in
    --update) update=1 ;;
    --table-only) run=0 ;;  # the table from the last run's build/door-soak/*.json
    --serial) serial=$2; shift ;;
    --parallel) parallel=$2; shift ;;
    --seed) seed=$2; shift ;;
    --idle) idle=$2; shift ;;
    --crowd-idle) crowd_idle=$2; shift ;;
    *) echo "door-load: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done

out=build/door-soak
status=0
if ((run)); then
# The release build and the sanitized one (the asan preset builds yexintro
# too, with -fsanitize=address,undefined).
for preset in default asan; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j 5 --target yexintro >/dev/null
done
mkdir -p "$out"
# The programs as they are now: a build meanwhile changes nothing.
cp build/default/yexintro "$out/yexintro-release"
cp build/asan/yexintro "$out/yexintro-asan"
ulimit -n "$(( parallel * 16 + 512 ))" 2>/dev/null || true
common=(--seed "$seed" --idle "$idle" --crowd-idle "$crowd_idle" --verbose --source .)
# Sanitized doors run some times slower and take several times the memory.
sanitized=(--slow 3 --max-rss-mb 1024)
soak() {  # build phase count [options]
  local build=$1 phase=$2 count=$3
  shift 3
  python3 scripts/door_soak.py --binary "$out/yexintro-$build" "--$phase" "$count" "${common[@]}" "$@" \
    --json "$out/$build-$phase.json" >"$out/$build-$phase.log" 2>&1
}
# One after another, both builds side by side; then each build's crowd
# alone, since 200 sanitized doors take some 10 GB.
soak release serial "$serial" & r=$!
soak asan serial "$serial" "${sanitized[@]}" & a=$!
wait "$r" || status=1
wait "$a" || status=1
soak release parallel "$parallel" || status=1
soak asan parallel "$parallel" "${sanitized[@]}" || status=1
fi

table=$(python3 - "$out" <<'EOF'
import json, os, sys
rows = []
causes = {}
for name, build in [("release-serial", "release"), ("release-parallel", "release"),
                    ("asan-serial", "ASan + UBSan"), ("asan-parallel", "ASan + UBSan")]:
    path = os.path.join(sys.argv[1], name + ".json")
    if not os.path.exists(path):
        continue
    run = json.load(open(path))
    for s in run["summaries"]:
        rows.append("| %s | %s, `--idle %g` | %d | %.1f MB | %d | %.1f MB, %.1f MB | %.3f s, %.3f s | %.0f s |" % (
            build, s["label"], s["idle"], s["callers"], s["bytes"] / 1e6, s["misbehaved"], s["rss_mean"], s["rss_max"],
            s["cpu_mean"], s["cpu_max"], s["wall"]))
        for cause, seeds in s["causes"].items():
            causes.setdefault(cause, []).append(("%s, %s (`--idle %g`)" % (build, s["label"], s["idle"]), seeds))
    pause = run["pause"]
print("| build | callers | how many | bytes thrown at the doors | misbehaved | peak memory per door (mean, most) | CPU per door (mean, most) | wall |")
print("|---|---|---|---|---|---|---|---|")
print("\n".join(rows))
print()
print("The doors had %s." % ("`--pause %g`" % pause if pause is not None else "no `--pause` (the door had none yet)"))
if causes:
    print()
    print("The callers that misbehaved, by cause: how many, and the first seeds (all of them in"
          " build/door-soak/seeds.txt; `scripts/door_soak.py --binary B --idle I --replay SEED` runs one again):")
    print()
    with open(os.path.join(sys.argv[1], "seeds.txt"), "w") as full:
        for cause, where in causes.items():
            parts = []
            for phase, seeds in where:
                full.write("%s; %s: %s\n" % (cause, phase, " ".join(map(str, seeds))))
                shown = " ".join(map(str, sorted(seeds)[:6])) + (" ..." if len(seeds) > 6 else "")
                parts.append("%s: %d (%s)" % (phase, len(seeds), shown))
            print("- %s. %s" % (cause[0].upper() + cause[1:], "; ".join(parts)))
else:
    print("No door misbehaved.")
EOF
)
echo "$table"
if ((update)); then
  doc=docs/MEASUREMENTS.md
  python3 - "$doc" "$table" <<'EOF'
import sys
path, table = sys.argv[1], sys.argv[2]
text = open(path).read()
begin, end = "<!-- door-soak:begin -->", "<!-- door-soak:end -->"
if begin not in text:
    raise SystemExit("door-load: no %s in %s" % (begin, path))
head, rest = text.split(begin, 1)
_, tail = rest.split(end, 1)
open(path, "w").write(head + begin + "\n" + table + "\n" + end + tail)
EOF
  echo "door-load: $doc updated"
fi
exit "$status"

#!/usr/bin/env bash
# The checks beyond scripts/test.sh, as CI runs them after it:
#   asan      the whole test suite under AddressSanitizer + UBSan (GCC)
#   werror    -Wall -Wextra -Werror builds under GCC and Clang, each with the
#             unit and program tests; GCC's links with LTO and -Wodr, which
#             catches two different types of one name in one program; then
#             the Windows and web programs with -Werror, whose build logs
#             must hold no warning at all (the linkers' and Emscripten's
#             own are not errors)
#   fuzz      every libFuzzer target for YEX_FUZZ_SECONDS (default 60) from
#             its committed corpus (Clang, ASan + UBSan)
#   memcheck  valgrind on a short headless `yexintro record`: no errors, no
#             leaks
#   bench     (not in CI) the benchmarks, 9 repetitions, medians and ratios
#   format    the sources laid out as .clang-format says (scripts/format.sh
#             --check)
# With no arguments format, asan, werror, fuzz and memcheck run, in that
# order. Each stops the script
# at its first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8
# Tests at once: at least four, as many of them wait on a clock, a window
# or a caller more than they compute, and a small machine would sit idle.
test_jobs=$((jobs < 4 ? 4 : jobs))
fuzz_seconds=${YEX_FUZZ_SECONDS:-60}

# Each step with the time since the checks began, to see where it goes.
step() { printf '\n=== %s (at %d:%02d)\n' "$*" $((SECONDS / 60)) $((SECONDS % 60)) >&2; }

# The package tests (the install tree, the .deb, the clean system) check
# what is installed, not how it was compiled, and the ARM tests their own
# builds: scripts/test.sh runs them once.
not_again=(-LE 'package|arm')
# The live, web and Windows tests drive the programs in windows, terminals,
# DOSBox, Chromium and Wine, as the default and ASan suites already have;
# another compiler's build of the same code is held to the unit and program
# tests, where a different reading of the code would show.
compiled_again=(-L 'unit|program|digest|soak' -LE package)

build() {  # preset
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
}

check_asan() {
  step "ASan + UBSan: build and the whole test suite"
  build asan
  ctest --preset asan -j "$test_jobs" "${not_again[@]}"
}

check_werror() {
  local preset log
  for preset in werror-gcc werror-clang; do
    step "$preset: build and the unit and program tests"
    build "$preset"
    ctest --preset "$preset" -j "$test_jobs" "${compiled_again[@]}"
  done
  for preset in werror-windows werror-web; do
    step "$preset: a build without warnings"
    log=$(mktemp)
    cmake --preset "$preset" >/dev/null
    if ! cmake --build --preset "$preset" -j "$jobs" >"$log" 2>&1; then
      cat "$log" >&2; rm -f "$log"; return 1
    fi
    if grep -iE 'warning:|cmake warning' "$log" >&2; then
      rm -f "$log"
      echo "checks: the $preset build warns (above)" >&2
      return 1
    fi
    rm -f "$log"
  done
}

check_fuzz() {
  step "fuzz targets, ${fuzz_seconds} s each, $jobs at a time"
  build fuzz
  local work target name failed=0
  work=$(mktemp -d)
  trap 'rm -rf "$work"' RETURN
  mkdir -p build/fuzz/artifacts
  # New inputs go to a scratch folder; the committed corpus only seeds.
  fuzz_one() {  # target name
    local rc=0
    mkdir -p "$work/$2"
    "$1" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 -close_fd_mask=1 \
      -artifact_prefix=build/fuzz/artifacts/"$2"- "$work/$2" "fuzz/corpus/${2//-/_}" 2>"$work/$2.log" || rc=$?
    echo $rc >"$work/$2.rc"
  }
  local names=()
  for target in build/fuzz/yex-fuzz-*; do
    name=${target#build/fuzz/yex-fuzz-}
    names+=("$name")
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    fuzz_one "$target" "$name" &
  done
  wait
  for name in "${names[@]}"; do
    if [ "$(cat "$work/$name.rc" 2>/dev/null)" != 0 ]; then
      tail -n 60 "$work/$name.log" >&2
      echo "checks: fuzz target $name failed; its input is in build/fuzz/artifacts/" >&2
      failed=1
    fi
    grep -E '^Done ' "$work/$name.log" | sed "s/^/$name: /" >&2 || true
  done
  return $failed
}

check_memcheck() {
  step "valgrind memcheck on a headless record"
  cmake --preset default >/dev/null
  cmake --build --preset default -j "$jobs" --target yexintro
  local work
  work=$(mktemp -d)
  trap 'rm -rf "$work"' RETURN
  local effect
  for effect in wave trail; do
    valgrind --quiet --error-exitcode=99 --leak-check=full --show-leak-kinds=definite,indirect,possible \
      --errors-for-leak-kinds=definite,indirect,possible \
      build/default/yexintro record --format raw --out "$work/$effect.raw" --key-at 1 --effect "$effect" \
      --seed 1 >"$work/$effect.txt"
    echo "memcheck: record --effect $effect: no errors, no leaks ($(stat -c %s "$work/$effect.raw") bytes recorded)" >&2
  done
}

check_bench() {
  step "benchmarks: medians of 9 runs, each routine against its limit"
  build default
  build/default/yex-bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true \
    --benchmark_filter="${YEX_BENCH_FILTER:-.}"
}

check_format() {
  step "layout: scripts/format.sh --check"
  scripts/format.sh --check
}

checks=("$@")
[ ${#checks[@]} -eq 0 ] && checks=(format asan werror fuzz memcheck)
for c in "${checks[@]}"; do
  case "$c" in
    asan | werror | fuzz | memcheck | bench | format) "check_$c" ;;
    *) echo "checks: unknown check '$c' (asan, werror, fuzz, memcheck, bench, format)" >&2; exit 2 ;;
  esac
done
step "all checks passed: ${checks[*]}"

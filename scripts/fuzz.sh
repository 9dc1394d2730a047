#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (address and undefined-behaviour
# sanitizers, build folder build-fuzz) and runs each for N seconds:
#
#   bash scripts/fuzz.sh [seconds per target, default 30] [target ...]
#
# With no target names every target runs, one after the other. Each starts from its
# seeds (fuzz/seeds/<target>) and the inputs earlier runs found (build-fuzz/corpus/<target>,
# not kept in the repository). An input that crashes, breaks a property, leaks, runs
# over 25 s (wall clock, with margin for a loaded machine) or takes over 2 GB is written
# to fuzz/corpus-crashes/<target>/: commit it with the mend, and the replay test
# (test_fuzz_replay) runs it in every build from then on.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH="${1:-30}"
shift || true
BUILD_DIR="${BUILD_DIR:-build-fuzz}"
export CC="${CC:-clang}" CXX="${CXX:-clang++}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPDV_FUZZ=ON \
  -DPDV_BUILD_TESTS=OFF -DPDV_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR" --target pdv_fuzzers --parallel "${PDV_BUILD_JOBS:-$(nproc)}"

if (($# == 0)); then
  set -- $(cd fuzz/seeds && ls)
fi
# The ini-file target writes a file per input: a memory-backed folder keeps that fast.
if [ -z "${TMPDIR:-}" ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

status=0
summary=()
for target in "$@"; do
  corpus="$BUILD_DIR/corpus/$target"
  crashes="fuzz/corpus-crashes/$target"
  mkdir -p "$corpus" "$crashes"
  log="$BUILD_DIR/fuzz-$target.log"
  echo "== $target: ${SECONDS_EACH}s"
  start=$(date +%s)
  result=clean
  if ! "$BUILD_DIR/fuzz/fuzz_$target" "$corpus" "fuzz/seeds/$target" \
      -max_total_time="$SECONDS_EACH" -timeout=25 -rss_limit_mb=2048 -malloc_limit_mb=2048 \
      -max_len=4096 -print_final_stats=1 -artifact_prefix="$crashes/" >"$log" 2>&1; then
    status=1
    result="FAILED: see $log and $crashes/"
    echo "   $result"
    grep -E "^(==[0-9]+==ERROR|SUMMARY|property broken|unexpected|.*runtime error)" "$log" | cut -c1-300 | head -5 || true
  fi
  runs=$(grep -Eo "stat::number_of_executed_units: *[0-9]+" "$log" | grep -Eo "[0-9]+$" | tail -1 || true)
  summary+=("$(printf '%-15s %12s inputs %6s s  %s' "$target" "${runs:-?}" "$(($(date +%s) - start))" "$result")")
done
echo
printf '%s\n' "${summary[@]}"
exit $status

#!/usr/bin/env bash
# tools/fuzz.sh TARGET SECONDS: builds fuzz/TARGET.cpp with libFuzzer and runs it
# on a copy of its seed corpus; new findings land in build/fuzz/findings/TARGET.
# tools/fuzz.sh --long [SECONDS]: the slow targets (a few dozen inputs a
# second), one after another, each 600 seconds unless told otherwise; a line
# per target sums up its run and the exit code says whether any found a fault.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
SLOW_TARGETS=(report_template report_prepare text_import pascal_parse car_archive formula_tokens zelt_answers)
cd "$ROOT"

run_target() { # TARGET SECONDS
  local target=$1 seconds=$2
  local work=$ROOT/build/fuzz/findings/$target
  mkdir -p "$work/corpus"
  cp -n fuzz/corpus/"$target"/* "$work/corpus/" 2>/dev/null || true
  (cd "$work" && LSAN_OPTIONS=suppressions=$ROOT/tools/lsan.supp \
    "$ROOT/build/fuzz/bin/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 corpus)
}

if [ "${1:-}" = "--long" ]; then
  SECONDS_TO_RUN=${2:-600}
  ./tools/install-deps.sh
  cmake --preset fuzz > /dev/null
  cmake --build --preset fuzz --target "${SLOW_TARGETS[@]/#/fuzz_}"
  failed=0
  summary=()
  for t in "${SLOW_TARGETS[@]}"; do
    log=$ROOT/build/fuzz/findings/$t.long.log
    mkdir -p "$(dirname "$log")"
    rc=0
    run_target "$t" "$SECONDS_TO_RUN" > "$log" 2>&1 || rc=$?
    [ "$rc" = 0 ] || failed=1
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    summary+=("$t: ${runs:-?} runs in ${SECONDS_TO_RUN} s, $(( ${runs:-0} / SECONDS_TO_RUN )) a second, cov ${cov:-?}, exit $rc (log $log)")
    echo "${summary[-1]}"
  done
  printf '%s\n' "" "long run:" "${summary[@]}"
  exit "$failed"
fi

TARGET=${1:?usage: tools/fuzz.sh TARGET SECONDS | tools/fuzz.sh --long [SECONDS]}
SECONDS_TO_RUN=${2:-60}
./tools/install-deps.sh
cmake --preset fuzz > /dev/null
cmake --build --preset fuzz --target "fuzz_$TARGET"
run_target "$TARGET" "$SECONDS_TO_RUN"

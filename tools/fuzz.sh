#!/usr/bin/env bash
# tools/fuzz.sh TARGET SECONDS: builds fuzz/TARGET.cpp with libFuzzer and runs it
# on a copy of its seed corpus; new findings land in build/fuzz/findings/TARGET.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
TARGET=${1:?usage: tools/fuzz.sh TARGET SECONDS}
SECONDS_TO_RUN=${2:-60}
cd "$ROOT"
./tools/install-deps.sh
cmake --preset fuzz > /dev/null
cmake --build --preset fuzz --target "fuzz_$TARGET"
WORK=$ROOT/build/fuzz/findings/$TARGET
mkdir -p "$WORK/corpus"
cp -n fuzz/corpus/"$TARGET"/* "$WORK/corpus/" 2>/dev/null || true
cd "$WORK"
export LSAN_OPTIONS=suppressions=$ROOT/tools/lsan.supp
exec "$ROOT/build/fuzz/bin/fuzz_$TARGET" -max_total_time="$SECONDS_TO_RUN" -print_final_stats=1 corpus

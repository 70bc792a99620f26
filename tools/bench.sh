#!/usr/bin/env bash
# tools/bench.sh [NAME...]: builds the release and runs bench_NAME (all benchmarks without names).
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"
./tools/install-deps.sh
cmake --preset release > /dev/null
cmake --build --preset release
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for f in build/release/bin/bench_*; do [ -x "$f" ] && names+=("${f##*/bench_}"); done
fi
for n in "${names[@]}"; do
  echo "== bench_$n"
  "build/release/bin/bench_$n"
done

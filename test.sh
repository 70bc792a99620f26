#!/usr/bin/env bash
# Installs what is missing, builds with sanitizers and runs every test.
# Extra arguments go to ctest (./test.sh -L ccf).
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$ROOT"

./tools/install-deps.sh

. tools/services.sh
trap stop_services EXIT
start_firebird
start_slapd

export XDG_RUNTIME_DIR=$SERVICE_WORK/xdg
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export TMPDIR=$SERVICE_WORK/tmp
mkdir -p "$TMPDIR"

cmake --preset ci > /dev/null
cmake --build --preset ci
ctest --preset ci -j "$(nproc)" "$@"

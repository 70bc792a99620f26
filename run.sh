#!/usr/bin/env bash
# Installs what is missing, builds the release and starts the administration client.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$ROOT"

./tools/install-deps.sh
cmake --preset release > /dev/null
cmake --build --preset release

BIN=$ROOT/build/release/bin
# The client keeps this computer's settings in its folder of the common data
# folder; made here, it is writable by the user who runs the client.
mkdir -p "${REFEKTA_COMMON_DATA:-/var/lib/refekta}/REFEKTA" 2>/dev/null || true
if [ -x "$BIN/REFEKTA" ]; then
  exec "$BIN/REFEKTA" "$@"
fi
echo "The administration client REFEKTA is not part of this build yet; nothing was started."
programs=$(find "$BIN" -maxdepth 2 -type f -perm -u+x ! -name 'bench_*' 2>/dev/null | sort)
if [ -n "$programs" ]; then
  echo "Programs built in $BIN:"
  echo "$programs" | sed "s|^$BIN/|  |"
else
  echo "No programs are built yet; the libraries are in $ROOT/build/release."
fi

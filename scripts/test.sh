#!/usr/bin/env bash
# Builds Dravin with warnings as errors and runs every test (display tests on their own Xvfb).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
cmake --preset ci -S "$root"
cmake --build "$root/build/ci"
cd "$root/build/ci"
ctest --output-on-failure -j2 "$@"

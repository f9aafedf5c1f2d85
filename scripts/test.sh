#!/usr/bin/env bash
# Builds Dravin with warnings as errors and runs every test (display tests on their own Xvfb),
# then the README's release route (scripts/test-release.sh: release preset, cpack, the
# package installed and run) and the Windows leg (scripts/test-windows.sh): cross-built and
# tested under Wine. Arguments go to the Linux CTest run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
cmake --preset ci -S "$root"
cmake --build "$root/build/ci"
(cd "$root/build/ci" && ctest --output-on-failure -j2 "$@")
"$root/scripts/test-release.sh"
"$root/scripts/test-windows.sh"

#!/usr/bin/env bash
# The README's install route, as a user types it: the release preset configures and builds,
# cpack makes the Debian package, apt can install it, and the package, unpacked into a scratch
# root, runs: tests/e2e/installed_package.sh on its own Xvfb (see there for what it checks).
# Run by scripts/test.sh after the Linux tests, so the route cannot break unnoticed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
echo "== release build, package and installed program (the README's route)"
rm -rf build/release/package
cmake --preset release && cmake --build build/release
(cd build/release && cpack -G DEB)
mapfile -t debs < <(find build/release/package -maxdepth 1 -name 'dravin_*.deb')
[ "${#debs[@]}" = 1 ] || { echo "FAIL: cpack made ${#debs[@]} packages" >&2; exit 1; }
echo "package: ${debs[0]}"

display_dir=$(mktemp -d)
trap '"$root/tests/xvfb.sh" stop "$display_dir"; rm -rf "$display_dir"' EXIT
"$root/tests/xvfb.sh" start "$display_dir"
"$root/tests/with-display.sh" "$display_dir/display" \
    "$root/tests/e2e/installed_package.sh" "$root/build/release/bin/dravin" "${debs[0]}"

#!/usr/bin/env bash
# The Windows leg of the tests: installs the cross tools and Wine, builds the win64 and win32
# presets with warnings as errors, and runs the 64-bit tests and the end-to-end test under
# Wine on an Xvfb of their own, in a fresh prefix: among them the installer's install, upgrade
# and uninstall. The packages (build/win64/package, build/win32/package: an MSI and a portable
# zip each) come out of the build. Then the 32-bit build's package check, engine tests and
# its end-to-end runs, under the 32-bit Wine runtime (wine32:i386). Installing that runtime
# took 6 minutes here (about 170 MB fetched, 710 MiB installed, 89 packages upgraded to match
# their i386 versions): more than the 4 minutes this leg may add, so the 32-bit build runs
# only these two groups; its app and window tests are the 64-bit ones' code. On a kernel
# that runs no 32-bit x86 programs, wine32 cannot work and the 32-bit part says so and is
# skipped (DRAVIN_SKIP_WIN32=1 skips it too).
#
# When the tools cannot be installed the leg says why and is skipped (exit 0), except in CI
# (CI set, or DRAVIN_REQUIRE_WINDOWS=1), where a skipped leg is a failure.
# DRAVIN_WIN_BUILD_PREFIX moves the build folders (default <root>/build/ → build/win64, win32).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${DRAVIN_WIN_BUILD_PREFIX:-$root/build/}
started=$SECONDS

required=0
if [ -n "${CI:-}" ] || [ "${DRAVIN_REQUIRE_WINDOWS:-0}" = 1 ]; then
    required=1
fi
skip()
{
    echo "Windows leg skipped: $*" >&2
    if [ $required -eq 1 ]; then
        echo "Windows leg required here (CI or DRAVIN_REQUIRE_WINDOWS=1): failing" >&2
        exit 1
    fi
    exit 0
}

echo "== Windows leg: tools and target libraries"
if ! "$root/scripts/install-deps-windows.sh"; then
    skip "scripts/install-deps-windows.sh failed (output above)"
fi
for tool in x86_64-w64-mingw32-g++-posix i686-w64-mingw32-g++-posix wine Xvfb xdotool wixl msiinfo; do
    command -v "$tool" >/dev/null || skip "$tool is missing after the install"
done

echo "== Windows leg: build win64 and win32"
for preset in win64 win32; do
    cmake --preset "$preset" -S "$root" -B "$build$preset" >/dev/null
    cmake --build "$build$preset" -j2
done

echo "== Windows leg: 64-bit tests under Wine"
work=$(mktemp -d /tmp/dravin-win-test.XXXXXX)
cleanup()
{
    WINEPREFIX=$work/prefix wineserver -k >/dev/null 2>&1 || true
    WINEPREFIX=$work/prefix32 wineserver -k >/dev/null 2>&1 || true
    "$root/tests/xvfb.sh" stop "$work/x" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
"$root/tests/xvfb.sh" start "$work/x" >/dev/null
DISPLAY=$(cat "$work/x/display")
export DISPLAY WINEPREFIX=$work/prefix LANG=zh_CN.UTF-8 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# Wine's background services must not inherit CTest's output pipe: start them here.
wine wineboot -i </dev/null >/dev/null 2>&1
wine cmd /c exit </dev/null >/dev/null 2>&1
# The formatting check already ran in the Linux leg.
(cd "$build"win64 && ctest --output-on-failure -j2 -LE lint "$@")

echo "== Windows leg: 32-bit packages"
# The check's script itself, not through CTest: listing the 32-bit build's tests runs its test
# programs, which a machine without 32-bit Wine cannot.
msi32=$(ls "$build"win32/package/dravin-*-x86.msi)
version32=${msi32##*/dravin-}
version32=${version32%-x86.msi}
"$root/tests/win/packages_check.sh" x86 "$version32" "$build"win32/bin/dravin.exe "${msi32%.msi}"
ls -l "$build"win64/package "$build"win32/package

echo "== Windows leg: 32-bit engine tests and end-to-end runs under Wine"
if [ "${DRAVIN_SKIP_WIN32:-0}" = 1 ]; then
    echo "32-bit tests skipped: DRAVIN_SKIP_WIN32=1"
else
    rc=0
    wine32_started=$SECONDS
    "$root/scripts/install-deps-windows.sh" --wine32 || rc=$?
    if [ $rc -eq 3 ]; then
        echo "32-bit tests skipped: this machine cannot run 32-bit programs (see above)" >&2
    elif [ $rc -ne 0 ]; then
        skip "the 32-bit Wine runtime could not be installed (output above)"
    else
        echo "(32-bit Wine runtime ready after $((SECONDS - wine32_started)) s)"
        # A prefix made after wine32 is installed runs 32-bit programs beside 64-bit ones.
        WINEPREFIX=$work/prefix32
        wine wineboot -i </dev/null >/dev/null 2>&1
        wine cmd /c exit </dev/null >/dev/null 2>&1
        (cd "$build"win32 && ctest --output-on-failure -j2 -L 'engine|e2e' "$@")
    fi
fi
echo "== Windows leg passed in $((SECONDS - started)) s"

#!/usr/bin/env bash
# Installs what the Windows edition needs to cross-build on Debian and to run under Wine:
# the mingw-w64 compilers, nasm, wixl and msitools for the installer, Wine, a CJK font and the
# zh_CN.UTF-8 locale; then builds
# libjpeg-turbo, libpng, GoogleTest and Google Benchmark for each Windows target from Debian's
# own sources into a cache outside the build tree (default ~/.cache/dravin-mingw/<triple>).
# Idempotent: prints nothing and touches nothing when everything is present.
#
# Usage: install-deps-windows.sh [--no-wine | --wine32]
#   --no-wine: only what the cross-build needs
#   --wine32:  also the 32-bit Wine runtime (wine32 from the i386 architecture), for running
#              the 32-bit build's tests; exits with 3, installing nothing, where the kernel
#              runs no 32-bit x86 programs (then Wine cannot run a 32-bit .exe at all)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${DRAVIN_MINGW_CACHE:-$HOME/.cache/dravin-mingw}
want_wine=1
want_wine32=0
case "${1:-}" in
--no-wine) want_wine=0 ;;
--wine32) want_wine32=1 ;;
esac

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive

packages=(
    cmake ninja-build dpkg-dev nasm
    g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix libz-mingw-w64-dev
    googletest wixl msitools binutils
)
if [ $want_wine -eq 1 ]; then
    packages+=(wine wine64 fonts-wqy-microhei locales xvfb xauth xdotool x11-utils)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Whether this kernel runs 32-bit x86 programs: a 93-byte i386 ELF that only calls exit(0).
runs_i386()
{
    local probe
    probe=$(mktemp)
    printf '\177ELF\001\001\001\000\000\000\000\000\000\000\000\000\002\000\003\000\001\000\000\000\124\200\004\010\064\000\000\000\000\000\000\000\000\000\000\000\064\000\040\000\001\000\000\000\000\000\000\000\001\000\000\000\000\000\000\000\000\200\004\010\000\200\004\010\135\000\000\000\135\000\000\000\005\000\000\000\000\020\000\000\270\001\000\000\000\061\333\315\200' >"$probe"
    chmod +x "$probe"
    local ok=0
    "$probe" 2>/dev/null || ok=$?
    rm -f "$probe"
    return $ok
}

if [ $want_wine32 -eq 1 ]; then
    if ! runs_i386; then
        echo "this kernel runs no 32-bit x86 programs (no IA-32 emulation): no wine32" >&2
        exit 3
    fi
    if ! dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q "ok installed"; then
        echo "Installing: wine32:i386"
        if ! dpkg --print-foreign-architectures | grep -qx i386; then
            $SUDO dpkg --add-architecture i386
        fi
        $SUDO apt-get update -qq
        $SUDO apt-get install -y -qq --no-install-recommends wine32:i386 >/dev/null
    fi
fi

# Chinese text under Wine needs this locale; generated after every package install.
if [ $want_wine -eq 1 ] && ! locale -a 2>/dev/null | grep -qi '^zh_CN\.utf-\?8$'; then
    echo "Generating the zh_CN.UTF-8 locale"
    $SUDO sed -i 's/^# *\(zh_CN\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^zh_CN\.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_CN.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
    $SUDO locale-gen >/dev/null
fi

# Source packages come from the machine's own Debian entries, with the deb-src type added.
src_list=/etc/apt/sources.list.d/dravin-deb-src.sources
enable_deb_src()
{
    [ -f "$src_list" ] && return 0
    local tmp
    tmp=$(mktemp)
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        # Keep each deb822 stanza whose Types has "deb", with the type changed to deb-src.
        awk 'BEGIN { RS = ""; ORS = "\n\n" }
             /(^|\n)Types:[^\n]*(^|[ \t])deb([ \t]|\n|$)/ && !/deb-src/ {
                 sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f" >>"$tmp"
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        grep -E '^deb[[:space:]]' "$f" | sed 's/^deb[[:space:]]/deb-src /' |
            awk '{ print "Types: deb-src\nURIs: " $2 "\nSuites: " $3 "\nComponents:" substr($0, index($0, $4) - 1) "\n" }' >>"$tmp" || true
    done
    $SUDO install -m 0644 "$tmp" "$src_list"
    rm -f "$tmp"
    $SUDO apt-get update -qq
}

# Unpacks a Debian source package into $cache/src/<package> once; sets $source_dir to the
# folder holding its CMakeLists.txt. Tries each version apt knows, newest first, since a
# mirror may lack the files of one of them.
fetch_source()
{
    local package=$1
    local dir=$cache/src/$package
    if [ ! -f "$dir/.unpacked" ]; then
        enable_deb_src
        local version fetched=0
        for version in $(apt-cache showsrc "$package" 2>/dev/null | sed -n 's/^Version: //p' |
            sort -r -V -u); do
            rm -rf "$dir"
            mkdir -p "$dir"
            if (cd "$dir" && apt-get source -qq "$package=$version" >/dev/null 2>&1); then
                fetched=1
                break
            fi
        done
        if [ $fetched -eq 0 ]; then
            echo "could not fetch the Debian source package $package" >&2
            return 1
        fi
        touch "$dir/.unpacked"
    fi
    source_dir=$(find "$dir" -mindepth 2 -maxdepth 2 -name CMakeLists.txt -printf '%h\n' | head -n1)
}

# Configures, builds and installs one CMake project for a target; skipped when its stamp
# is present.
build_for()
{
    local triple=$1 name=$2 source=$3
    shift 3
    local prefix=$cache/$triple
    local stamp=$prefix/.stamp-$name
    [ -f "$stamp" ] && return 0
    echo "Building $name for $triple"
    local work=$cache/work/$triple-$name
    rm -rf "$work"
    mkdir -p "$cache/work"
    cmake -S "$source" -B "$work" -G Ninja -Wno-dev \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$triple.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DDRAVIN_MINGW_PREFIX="$prefix" "$@" >"$work.log" 2>&1 ||
        { cat "$work.log" >&2; return 1; }
    cmake --build "$work" -j2 >>"$work.log" 2>&1 || { tail -n 40 "$work.log" >&2; return 1; }
    cmake --install "$work" >>"$work.log" 2>&1 || { tail -n 40 "$work.log" >&2; return 1; }
    rm -rf "$work" "$work.log"
    touch "$stamp"
}

for triple in x86_64-w64-mingw32 i686-w64-mingw32; do
    prefix=$cache/$triple
    if [ ! -f "$prefix/.stamp-jpeg" ]; then
        fetch_source libjpeg-turbo
        build_for "$triple" jpeg "$source_dir" \
            -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF \
            -DREQUIRE_SIMD=ON
    fi
    if [ ! -f "$prefix/.stamp-png" ]; then
        fetch_source libpng1.6
        build_for "$triple" png "$source_dir" \
            -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
            -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON
    fi
    build_for "$triple" gtest /usr/src/googletest -DBUILD_SHARED_LIBS=OFF -Dgtest_force_shared_crt=ON
    if [ ! -f "$prefix/.stamp-benchmark" ]; then
        fetch_source benchmark
        build_for "$triple" benchmark "$source_dir" \
            -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF \
            -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_ENABLE_INSTALL=ON -DBUILD_SHARED_LIBS=OFF \
            -DGIT_VERSION=0.0.0 -DHAVE_STD_REGEX=1 -DHAVE_STEADY_CLOCK=1
    fi
done

#!/usr/bin/env bash
# Installs what the Windows edition needs to cross-build on Debian and to run under Wine:
# the mingw-w64 compilers, nasm, wixl and msitools for the installer, Wine, a CJK font and the
# zh_CN.UTF-8 locale; then builds
# libjpeg-turbo, libpng, Leptonica, Tesseract, SQLite (with FTS5), GoogleTest and Google
# Benchmark for each Windows target from Debian's own sources into a cache outside the build
# tree (default ~/.cache/dravin-mingw/<triple>), and takes Tesseract's English and Simplified
# Chinese language data from Debian's packages into ~/.cache/dravin-mingw/tessdata.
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
    cmake ninja-build dpkg-dev nasm make gcc tcl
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
    if [ -z "$source_dir" ]; then
        source_dir=$(find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n1)
    fi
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

# SQLite's sources hold no amalgamation: sqlite3.c is generated on this machine (a native
# configure, then tclsh), once for every target.
sqlite_amalgamation()
{
    local out=$cache/src/sqlite3/amalgamation
    if [ ! -f "$out/sqlite3.c" ]; then
        fetch_source sqlite3
        echo "Generating the SQLite amalgamation"
        local work=$cache/work/sqlite3-amalgamation
        rm -rf "$work" "$out"
        mkdir -p "$work"
        (cd "$work" && "$source_dir/configure" --disable-tcl --disable-readline &&
            make -j2 sqlite3.c) >"$work.log" 2>&1 || { tail -n 40 "$work.log" >&2; return 1; }
        mkdir -p "$out.tmp"
        cp "$work/sqlite3.c" "$work/sqlite3.h" "$work/sqlite3ext.h" "$out.tmp/"
        mv "$out.tmp" "$out"
        rm -rf "$work" "$work.log"
    fi
    amalgamation=$out
}

# One static library from the amalgamation: thread-safe, with full-text search (FTS5).
build_sqlite()
{
    local triple=$1
    local prefix=$cache/$triple
    [ -f "$prefix/.stamp-sqlite" ] && return 0
    sqlite_amalgamation
    echo "Building sqlite for $triple"
    local work=$cache/work/$triple-sqlite
    rm -rf "$work"
    mkdir -p "$work" "$prefix/include" "$prefix/lib"
    "$triple-gcc-posix" -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_FTS5 -DSQLITE_OMIT_LOAD_EXTENSION \
        -c "$amalgamation/sqlite3.c" -o "$work/sqlite3.o"
    "$triple-ar" rcs "$work/libsqlite3.a" "$work/sqlite3.o"
    install -m 0644 "$amalgamation/sqlite3.h" "$amalgamation/sqlite3ext.h" "$prefix/include/"
    install -m 0644 "$work/libsqlite3.a" "$prefix/lib/"
    rm -rf "$work"
    touch "$prefix/.stamp-sqlite"
}

# Tesseract's language data is the same for every target: the files of Debian's packages.
fetch_tessdata()
{
    local out=$cache/tessdata
    [ -f "$out/eng.traineddata" ] && [ -f "$out/chi_sim.traineddata" ] && return 0
    echo "Fetching Tesseract's language data"
    local work=$cache/work/tessdata
    rm -rf "$work"
    mkdir -p "$work" "$out"
    (cd "$work" && apt-get download -qq tesseract-ocr-eng tesseract-ocr-chi-sim) >"$work.log" 2>&1 ||
        { cat "$work.log" >&2; return 1; }
    local deb
    for deb in "$work"/*.deb; do
        dpkg-deb -x "$deb" "$work/root"
    done
    local lang file
    for lang in eng chi_sim; do
        file=$(find "$work/root" -name "$lang.traineddata" | head -n1)
        [ -n "$file" ] || { echo "no $lang.traineddata in Debian's package" >&2; return 1; }
        install -m 0644 "$file" "$out/$lang.traineddata.tmp"
        mv "$out/$lang.traineddata.tmp" "$out/$lang.traineddata"
    done
    rm -rf "$work" "$work.log"
}

fetch_tessdata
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
    if [ ! -f "$prefix/.stamp-leptonica" ]; then
        fetch_source leptonlib
        # Only the image formats the program already carries; pkg-config would find the build
        # machine's own libraries.
        build_for "$triple" leptonica "$source_dir" \
            -DBUILD_SHARED_LIBS=OFF -DBUILD_PROG=OFF -DSW_BUILD=OFF \
            -DCMAKE_DISABLE_FIND_PACKAGE_GIF=ON -DCMAKE_DISABLE_FIND_PACKAGE_TIFF=ON \
            -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON -DZLIB_USE_STATIC_LIBS=ON
    fi
    if [ ! -f "$prefix/.stamp-tesseract" ]; then
        fetch_source tesseract
        # It links Winsock as "Ws2_32", which only a case-insensitive file system finds.
        sed -i 's/set(LIB_Ws2_32 Ws2_32)/set(LIB_Ws2_32 ws2_32)/' "$source_dir/CMakeLists.txt"
        # Recognition only (the LSTM engine), no training tools, network or archives. The
        # compiler check for -march=native is answered "no": the library must run on every
        # processor of its architecture, and picks its SIMD code at run time.
        build_for "$triple" tesseract "$source_dir" \
            -DBUILD_SHARED_LIBS=OFF -DSW_BUILD=OFF -DBUILD_TRAINING_TOOLS=OFF -DBUILD_TESTS=OFF \
            -DOPENMP_BUILD=OFF -DDISABLE_ARCHIVE=ON -DDISABLE_CURL=ON -DENABLE_OPENCL=OFF \
            -DGRAPHICS_DISABLED=ON -DDISABLED_LEGACY_ENGINE=ON -DINSTALL_CONFIGS=OFF \
            -DCOMPILER_SUPPORTS_MARCH_NATIVE=OFF -DCMAKE_DISABLE_FIND_PACKAGE_TIFF=ON \
            -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON -DCMAKE_DISABLE_FIND_PACKAGE_OpenCL=ON \
            -DLeptonica_DIR="$prefix/lib/cmake/leptonica"
    fi
    build_sqlite "$triple"
done

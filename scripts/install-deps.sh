#!/usr/bin/env bash
# Installs every Debian package Dravin needs to build, run and test on Linux, then runs each
# scripts/deps/*.sh in name order (one per set of run-time packages, e.g. a test desktop).
# Idempotent: prints nothing and touches nothing when all packages are present.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git
    libgtest-dev libgmock-dev libbenchmark-dev
    libjpeg62-turbo-dev libjpeg-turbo-progs libpng-dev zlib1g-dev libsqlite3-dev
    qt6-base-dev qt6-base-dev-tools qt6-base-private-dev libgl-dev
    libx11-dev libxext-dev libxfixes-dev libxrandr-dev libxtst-dev libxss-dev
    xvfb xauth x11-utils x11-xserver-utils xdotool imagemagick
    fonts-noto-cjk fonts-dejavu-core
    libwayland-dev wayland-protocols libpipewire-0.3-dev qt6-wayland
    clang-format
    jpeginfo
    libtesseract-dev libleptonica-dev tesseract-ocr-chi-sim tesseract-ocr-eng
    desktop-file-utils appstream lintian trayer
    dbus-daemon dbus-bin
    python3-fusepy
    tesseract-ocr tesseract-ocr-chi-sim
)

"$(dirname "$0")/apt-install.sh" "build and test" "${packages[@]}"

for script in "$(dirname "$0")"/deps/*.sh; do
    [ -e "$script" ] || continue
    bash "$script"
done

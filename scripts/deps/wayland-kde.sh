#!/usr/bin/env bash
# The KDE Wayland session the global-shortcut tests run in (tests/wayland/kde): KWin with
# Xwayland, the desktop portal and KDE's back end of it (GlobalShortcuts), and what the key
# tool is built from. Idempotent: does nothing when all are present.
set -euo pipefail

packages=(
    kwin-wayland xwayland xdg-desktop-portal xdg-desktop-portal-kde qtwayland5 qt6-wayland
    plasma-wayland-protocols libwayland-dev libwayland-bin
    dbus-daemon dbus-bin x11-utils xdotool
)

"$(dirname "$0")/../apt-install.sh" "KDE Wayland session" "${packages[@]}"

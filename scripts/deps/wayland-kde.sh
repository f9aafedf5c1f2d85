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

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing (KDE Wayland session): ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

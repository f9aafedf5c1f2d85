#!/usr/bin/env bash
# The GNOME Wayland session the portal screen-capture tests run in: mutter headless, the
# desktop portal with its GNOME back end, PipeWire and WirePlumber, and dbus-daemon for the
# private session bus. Idempotent: prints what it installs, nothing when all is there.
set -euo pipefail

packages=(
    mutter xdg-desktop-portal xdg-desktop-portal-gnome xdg-desktop-portal-gtk
    pipewire wireplumber dbus libglib2.0-bin
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing (GNOME Wayland session): ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
$SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

#!/usr/bin/env bash
# The GNOME Wayland session the portal screen-capture tests run in: mutter headless, the
# desktop portal with its GNOME back end, PipeWire and WirePlumber, and dbus-daemon for the
# private session bus. Idempotent: prints what it installs, nothing when all is there.
set -euo pipefail

packages=(
    mutter xdg-desktop-portal xdg-desktop-portal-gnome xdg-desktop-portal-gtk
    pipewire wireplumber dbus libglib2.0-bin
)

"$(dirname "$0")/../apt-install.sh" "GNOME Wayland session" "${packages[@]}"

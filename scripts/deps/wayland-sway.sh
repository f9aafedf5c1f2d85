#!/usr/bin/env bash
# Run-time packages of the headless sway session of the Wayland tests (tests/wayland/sway):
# the compositor, its background client, the D-Bus daemon of the session's private bus, and
# ps, with which the session is swept.
# Idempotent; prints what it installs; fails naming what is still missing.
set -euo pipefail
packages=(sway swaybg dbus-daemon procps)

"$(dirname "$0")/../apt-install.sh" "sway Wayland session" "${packages[@]}"

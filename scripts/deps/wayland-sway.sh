#!/usr/bin/env bash
# Run-time packages of the headless sway session of the Wayland tests (tests/wayland/sway):
# the compositor, its background client, the D-Bus daemon of the session's private bus, and
# ps, with which the session is swept.
# Idempotent; prints what it installs; fails naming what is still missing.
set -euo pipefail
packages=(sway swaybg dbus-daemon procps)

missing() {
    local p
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || echo "$p"
    done
}

mapfile -t absent < <(missing)
[ ${#absent[@]} -eq 0 ] && exit 0
echo "wayland-sway: installing ${absent[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq || true
$SUDO apt-get install -y -qq --no-install-recommends "${absent[@]}" >/dev/null || true
mapfile -t absent < <(missing)
if [ ${#absent[@]} -gt 0 ]; then
    echo "wayland-sway: could not install ${absent[*]}" >&2
    exit 1
fi

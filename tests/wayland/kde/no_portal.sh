#!/usr/bin/env bash
# no_portal.sh COMMAND [ARG...]: runs COMMAND on a private session bus that offers no services
# at all (so no desktop portal), with DRAVIN_NO_PORTAL set.
set -euo pipefail
source "$(dirname "$0")/../../lib/session.sh"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
bus_config "$dir/bus.conf" "unix:tmpdir=$dir"
DRAVIN_NO_PORTAL=1 dbus-run-session --config-file="$dir/bus.conf" -- "$@"

#!/usr/bin/env bash
# no_portal.sh COMMAND [ARG...]: runs COMMAND on a private session bus that offers no services
# at all (so no desktop portal), with DRAVIN_NO_PORTAL set.
set -euo pipefail
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cat >"$dir/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=$dir</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
DRAVIN_NO_PORTAL=1 dbus-run-session --config-file="$dir/bus.conf" -- "$@"

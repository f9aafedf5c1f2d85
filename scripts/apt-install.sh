#!/usr/bin/env bash
# apt-install.sh LABEL PACKAGE...: installs those of the Debian packages that are missing,
# without recommends, and fails naming any still missing afterwards. Prints nothing and touches
# nothing when all are present. Used by install-deps.sh and each scripts/deps/*.sh.
set -euo pipefail
label=$1
shift

missing() {
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || echo "$p"
    done
}

mapfile -t absent < <(missing "$@")
[ ${#absent[@]} -eq 0 ] && exit 0
echo "Installing ($label): ${absent[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
lock=(-o DPkg::Lock::Timeout=600)
$SUDO apt-get "${lock[@]}" update -qq || true
$SUDO apt-get "${lock[@]}" install -y -qq --no-install-recommends "${absent[@]}" >/dev/null || true
mapfile -t absent < <(missing "${absent[@]}")
if [ ${#absent[@]} -gt 0 ]; then
    echo "$label: could not install ${absent[*]}" >&2
    exit 1
fi

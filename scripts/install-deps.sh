#!/bin/sh
# Installs the Debian packages that building, running and testing need,
# but only those that are missing: a machine that has everything installs
# nothing and needs no network.
set -eu

PACKAGES="cmake make g++ pkg-config
qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6
libcurl4-openssl-dev
xvfb xauth imagemagick xdotool fonts-dejavu-core fonts-liberation locales procps
libbenchmark-dev strace clang-format trayer
libminiupnpc-dev libnatpmp-dev miniupnpd iproute2 util-linux"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

[ -z "$missing" ] && exit 0

echo "Installing missing packages:$missing"
SUDO=""
if [ "$(id -u)" != 0 ]; then
    SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
# Package lists may be absent or stale on a fresh machine.
$SUDO apt-get update -q
# shellcheck disable=SC2086
$SUDO apt-get install -y -q --no-install-recommends $missing

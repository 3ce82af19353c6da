#!/bin/sh
# Starts the freshly built program. Qt's own message for a missing display
# is a long plugin error, so say it plainly first.
set -eu
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "korvelin: no display found (DISPLAY and WAYLAND_DISPLAY are unset); run it from a desktop session, or under a virtual one: xvfb-run -a make run" >&2
    exit 1
fi

# The wizard has the monitor capture the router's status page. Where no
# monitor is installed, put our stand-in there (never over a real one).
WINDOWS_DIR=${WINDIR:-${XDG_DATA_HOME:-$HOME/.local/share}/Orvane/Windows}
mkdir -p "$WINDOWS_DIR"
if [ ! -e "$WINDOWS_DIR/tgwatch" ] && [ -x build/tools/tgwatch ]; then
    cp build/tools/tgwatch "$WINDOWS_DIR/tgwatch"
    echo "korvelin: installed the stand-in monitor as $WINDOWS_DIR/tgwatch"
fi

exec ./build/app/korvelin

#!/bin/sh
# Starts the freshly built program. Qt's own message for a missing display
# is a long plugin error, so say it plainly first.
set -eu
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "korvelin: no display found (DISPLAY and WAYLAND_DISPLAY are unset); run it from a desktop session, or under a virtual one: xvfb-run -a make run" >&2
    exit 1
fi

exec ./build/app/korvelin

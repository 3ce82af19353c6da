#!/bin/sh
# The tests without windows and the monitor `tgwatch` are built on QtCore
# alone: none of the programs given may load QtGui, QtWidgets or fontconfig.
set -eu
status=0
for program in "$@"; do
    found=$(ldd "$program" | grep -E 'libQt6(Gui|Widgets|Svg)|libfontconfig' || true)
    if [ -n "$found" ]; then
        echo "links_without_windows: $(basename "$program") loads:" >&2
        echo "$found" >&2
        status=1
    fi
done
[ $status -eq 0 ] && echo "links_without_windows: $# programs on QtCore alone"
exit $status

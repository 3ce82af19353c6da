#!/bin/sh
# The rooms stand on each other in one order: a room includes only from
# rooms below it, so that no piece reaches up into a room that uses it.
# Lowest first; a room on the same line as another does not use it.
# (tools/, tests/, bench/ and fuzz/ stand on everything.)
set -eu
root=${1:?source directory}
order="platform resources
lang
monitor
catalogue
upload
wizard
app"

below=""
status=0
echo "$order" | while read -r rooms; do
    for room in $rooms; do
        for used in $(grep -rhoE '^#include "[a-z_]+/' "$root/$room" --include='*.cpp' --include='*.h' |
                      sed 's/^#include "//; s/\/$//' | sort -u); do
            [ "$used" = "$room" ] && continue
            case " $below " in
                *" $used "*) ;;
                *) echo "$room/ includes from $used/, which is not below it"
                   grep -rlE "^#include \"$used/" "$root/$room" --include='*.cpp' --include='*.h' | sed 's/^/    /'
                   status=1 ;;
            esac
        done
    done
    below="$below $rooms"
    [ "$status" = 0 ] || exit 1
done

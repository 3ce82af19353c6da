#!/bin/sh
# Installs the build into a throwaway home and checks that the program, the
# monitor, the desktop entry, the icon and the monitor's systemd user unit
# land under the prefix, and that nothing is written outside it.
set -eu
build=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
prefix="$home/.local/opt/korvelin"

fail() { echo "install_layout: $*" >&2; exit 1; }

HOME="$home" XDG_DATA_HOME="" WINDIR="$home/windows" \
    cmake --install "$build" --prefix "$prefix" >/dev/null

[ -x "$prefix/bin/korvelin" ] || fail "program missing"
[ -x "$prefix/bin/tgwatch" ] || fail "monitor missing beside the program"
desktop="$prefix/share/applications/korvelin.desktop"
[ -f "$desktop" ] || fail "desktop entry missing"
grep -qx "Exec=$prefix/bin/korvelin" "$desktop" || fail "desktop entry does not start the installed program"
grep -qx "Icon=korvelin" "$desktop" || fail "desktop entry names no icon"
[ -f "$prefix/share/icons/hicolor/scalable/apps/korvelin.svg" ] || fail "icon missing"
unit="$prefix/share/systemd/user/tgwatch.service"
[ -f "$unit" ] || fail "systemd user unit missing"
grep -qx "ExecStart=$prefix/bin/tgwatch watch" "$unit" || fail "the unit does not start the installed monitor"
# A user manager has no network-online.target: an ordering on it means nothing.
! grep -Eq "^(After|Wants|Requires)=.*network-online" "$unit" || fail "the unit names a target the user manager does not have"
for hook in ddns-dyndns2 ddns-nsupdate; do
    [ -x "$prefix/share/korvelin/hooks/$hook" ] || fail "example hook $hook missing"
done
monitor_entry="$prefix/share/applications/tgwatch.desktop"
[ -f "$monitor_entry" ] || fail "the monitor's desktop entry missing"
grep -qx "Exec=$prefix/bin/tgwatch" "$monitor_entry" || fail "the monitor's desktop entry does not start the installed monitor"
grep -qx "Icon=tgwatch" "$monitor_entry" || fail "the monitor's desktop entry names no icon"
[ -f "$prefix/share/icons/hicolor/scalable/apps/tgwatch.svg" ] || fail "the monitor's icon missing"

outside=$(find "$home" -mindepth 1 -not -path "$home/.local" -not -path "$home/.local/opt" \
    -not -path "$prefix" -not -path "$prefix/*")
[ -z "$outside" ] || fail "written outside the prefix: $outside"
echo "install_layout: ok"

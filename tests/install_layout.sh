#!/bin/sh
# Installs the build into a throwaway home and checks that the program, its
# desktop entry and icon, and the stand-in monitor land where they belong,
# and that a monitor already in the Windows directory is kept.
set -eu
build=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
prefix="$home/.local/opt/korvelin"

install_into() {
    HOME="$home" XDG_DATA_HOME="" WINDIR="$home/windows" \
        cmake --install "$build" --prefix "$prefix" >/dev/null
}

fail() { echo "install_layout: $*" >&2; exit 1; }

install_into
[ -x "$prefix/bin/korvelin" ] || fail "program missing"
desktop="$home/.local/share/applications/korvelin.desktop"
[ -f "$desktop" ] || fail "desktop entry missing"
grep -qx "Exec=$prefix/bin/korvelin" "$desktop" || fail "desktop entry does not start the installed program"
grep -qx "Icon=korvelin" "$desktop" || fail "desktop entry names no icon"
[ -f "$home/.local/share/icons/hicolor/scalable/apps/korvelin.svg" ] || fail "icon missing"
[ -x "$home/windows/tgwatch" ] || fail "stand-in monitor missing"
[ -x "$prefix/bin/tgwatch" ] || fail "monitor missing under the prefix"
unit="$prefix/share/systemd/user/tgwatch.service"
[ -f "$unit" ] || fail "systemd user unit missing"
grep -qx "ExecStart=$prefix/bin/tgwatch watch" "$unit" || fail "the unit does not start the installed monitor"

# A monitor that is already there stays.
printf 'the real monitor' > "$home/windows/tgwatch"
install_into
[ "$(cat "$home/windows/tgwatch")" = "the real monitor" ] || fail "an existing monitor was replaced"
echo "install_layout: ok"

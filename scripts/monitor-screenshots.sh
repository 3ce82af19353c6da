#!/bin/sh
# Renders the monitor's screenshots (settings window at the first start, tray
# menu, a balloon on a change and the status window, English and German)
# under a private X server with a tray host (trayer), a status page served on
# 127.0.0.1 and a prepared day of history.
# Usage: scripts/monitor-screenshots.sh [output-dir]   (default docs/screenshots)
set -eu
cd "$(dirname "$0")/.."
ROOT=$(pwd)
OUT=${1:-$ROOT/docs/screenshots}
mkdir -p "$OUT"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

mkdir -p "$WORK/locales"
localedef -i en_US -f UTF-8 "$WORK/locales/en_US.UTF-8" 2>/dev/null || true
localedef -i de_DE -f UTF-8 "$WORK/locales/de_DE.UTF-8" 2>/dev/null || true

# The router: one status page, online with an address.
mkdir -p "$WORK/router"
printf '<html><body><p>DSL: Connected</p><p>WAN IP: 198.51.100.4<br></p></body></html>' > "$WORK/router/online.htm"
printf '<html><body><p>DSL: Disconnected</p><p>WAN IP: 0.0.0.0<br></p></body></html>' > "$WORK/router/offline.htm"
cp "$WORK/router/online.htm" "$WORK/router/status.htm"

iso() { date -u -d "$1" +%Y-%m-%dT%H:%M:%SZ; }

# shot LANGCODE LOCALE
shot() {
    lang=$1 locale=$2
    run="$WORK/run-$lang"
    mkdir -p "$run/windows" "$run/config/Orvane" "$run/state/tgwatch" "$run/runtime"
    chmod 700 "$run/runtime"
    port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    printf '[General]\nLanIP=127.0.0.1:%s\n' "$port" > "$run/config/Orvane/Trellgate.conf"
    chmod 600 "$run/config/Orvane/Trellgate.conf"
    definition='[Trellgate]\r\nBrand=Testrouter DSL\r\nStatusSite=status.htm\r\nBeforeIP=WAN IP: \r\nAfterIP=<\r\nIsOnlineCheck=Connected\r\nNotOnlineCheck=Disconnected\r\nxDSLConnect=none\r\nxDSLDisconnect=/disconnect.cgi\r\n'
    # Quiet at the start; notifications on for the change the balloon shows.
    printf "$definition[Monitor]\r\nInterval=2\r\nNotify=0\r\n" > "$run/windows/Tgwatch.ini"
    printf "$definition[Monitor]\r\nInterval=2\r\nNotify=1\r\n" > "$run/notify.ini"
    printf "$definition[Monitor]\r\nInterval=2\r\nNotify=0\r\n" > "$run/quiet.ini"
    # A day: online, a night-time outage, back with a new address, an hour
    # and a half nobody watched, the router gone for an hour in the
    # afternoon.
    {
        printf '%s\tonline\t203.0.113.9\n' "$(iso '-30 hours')"
        printf '%s\toffline\t-\n' "$(iso '-17 hours')"
        printf '%s\tonline\t198.51.100.4\n' "$(iso '-16 hours -20 minutes')"
        # The machine off for an hour and a half in the morning.
        printf '%s\tmonitor-stopped\t-\n' "$(iso '-10 hours')"
        printf '%s\tmonitor-started\t-\n' "$(iso '-8 hours -30 minutes')"
        printf '%s\tunreachable\t-\n' "$(iso '-5 hours')"
        printf '%s\tonline\t198.51.100.4\n' "$(iso '-4 hours -15 minutes')"
        # The monitor before this one quit a moment ago.
        printf '%s\tmonitor-stopped\t-\n' "$(iso '-1 minutes')"
    } > "$run/state/tgwatch/history.log"
    chmod 600 "$run/state/tgwatch/history.log"

    cat > "$run/session.sh" <<SESSION
#!/bin/sh
export LOCPATH="$WORK/locales" LC_ALL="$locale" LANG="$locale"
export WINDIR="$run/windows" XDG_CONFIG_HOME="$run/config" XDG_STATE_HOME="$run/state" XDG_RUNTIME_DIR="$run/runtime"
# The pictures come from the page on 127.0.0.1: no router on this machine's network is asked.
export TGWATCH_ROUTER_INTERFACE=none
# A plain desktop colour instead of X's black.
convert -size 1024x768 xc:'#6b8fb3' "$run/desktop.png" && display -window root "$run/desktop.png"
python3 -m http.server --bind 127.0.0.1 --directory "$WORK/router" $port >/dev/null 2>&1 &
server=\$!
for i in \$(seq 1 50); do
    curl -s -o /dev/null "http://127.0.0.1:$port/status.htm" && break
    sleep 0.2
done
trayer --edge bottom --align right --widthtype request --height 24 --SetDockType false --SetPartialStrut false --transparent false --tint 0xd8d8d8 &
tray=\$!
sleep 1
"$ROOT/build/tools/tgwatch" &
pid=\$!
sleep 3
# The tray icon sits at the screen's bottom right corner, 24 pixels square;
# clicked at its top left corner so the menu leaves the icon in sight.
xdotool mousemove 1001 745 click 3
sleep 1
import -window root -crop 340x340+684+428 +repage "$OUT/monitor-tray-menu-$lang.png"
xdotool key Escape
sleep 0.5
# A change: the line goes offline, and the balloon tells of it.
cp "$run/notify.ini" "$run/windows/Tgwatch.ini"
cp "$WORK/router/offline.htm" "$WORK/router/status.htm"
sleep 4
import -window root -crop 480x200+544+568 +repage "$OUT/monitor-balloon-$lang.png"
cp "$run/quiet.ini" "$run/windows/Tgwatch.ini"
cp "$WORK/router/online.htm" "$WORK/router/status.htm"
sleep 11
xdotool mousemove 1012 756 click 1
sleep 1.5
wid=\$(xdotool search --onlyvisible --name 'Trellgate - Monitor' | tail -1)
eval \$(xdotool getwindowgeometry --shell "\$wid")
import -window root -crop "\${WIDTH}x\${HEIGHT}+\${X}+\${Y}" +repage "$OUT/monitor-status-$lang.png"
kill \$pid
sleep 0.5
# A new user: no router address yet, so the settings window opens at the
# start; the fields as a user fills them.
mv "$run/config/Orvane/Trellgate.conf" "$run/config/Orvane/Trellgate.conf.aside"
printf "$definition" > "$run/windows/Tgwatch.ini"
"$ROOT/build/tools/tgwatch" &
pid=\$!
sleep 3
wid=\$(xdotool search --onlyvisible --name 'Trellgate-Monitor:' | tail -1)
xdotool windowfocus --sync "\$wid"
xdotool type --delay 20 "192.168.2.1"
xdotool key Tab
xdotool type --delay 20 "admin"
xdotool key Tab
xdotool type --delay 20 "geheim"
sleep 0.5
eval \$(xdotool getwindowgeometry --shell "\$wid")
import -window root -crop "\${WIDTH}x\${HEIGHT}+\${X}+\${Y}" +repage "$OUT/monitor-settings-$lang.png"
kill \$pid \$tray \$server
SESSION
    chmod +x "$run/session.sh"
    xvfb-run -a -s "-screen 0 1024x768x24" "$run/session.sh"
    for name in settings tray-menu balloon status; do
        echo "wrote $OUT/monitor-$name-$lang.png"
    done
}

shot en en_US.UTF-8
shot de de_DE.UTF-8

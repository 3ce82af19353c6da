#!/bin/sh
# Renders the README's screenshots: each window in English and German, under
# a private X server, with a fresh program directory and registry store.
# Usage: scripts/screenshots.sh [output-dir]   (default docs/screenshots)
set -eu
cd "$(dirname "$0")/.."
ROOT=$(pwd)
OUT=${1:-$ROOT/docs/screenshots}
mkdir -p "$OUT"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# The language follows the locale's country; build the two locales so the
# machine needs neither installed.
mkdir -p "$WORK/locales"
localedef -i en_US -f UTF-8 "$WORK/locales/en_US.UTF-8" 2>/dev/null || true
localedef -i de_DE -f UTF-8 "$WORK/locales/de_DE.UTF-8" 2>/dev/null || true

# shot LANGCODE LOCALE NAME ACTION [TITLE [PREPARE]]: runs PREPARE (shell
# steps; $run is the run's directory), starts the program, performs ACTION
# (xdotool steps; $wid is the main window) and saves the screen cropped to
# the window titled TITLE (default: the main window) as NAME-LANGCODE.png.
shot() {
    lang=$1 locale=$2 name=$3 action=$4 title=${5:-Trellgate-Monitor} prepare=${6:-:}
    run="$WORK/run-$lang-$name"
    mkdir -p "$run/program" "$run/windows" "$run/config" "$run/data"
    cp build/app/korvelin "$run/program/"
    eval "$prepare"
    cat > "$run/session.sh" <<SESSION
#!/bin/sh
export LOCPATH="$WORK/locales" LC_ALL="$locale" LANG="$locale"
export WINDIR="$run/windows" XDG_CONFIG_HOME="$run/config" XDG_DATA_HOME="$run/data"
export KORVELIN_UPLOAD_HOST="\${KORVELIN_UPLOAD_HOST:-127.0.0.1:9}"
# The pictures come from the page on 127.0.0.1: no router on this machine's network is asked.
export TGWATCH_ROUTER_INTERFACE=none
"$run/program/korvelin" &
pid=\$!
wid=""
for i in \$(seq 1 100); do
    wid=\$(xdotool search --onlyvisible --name 'Trellgate-Monitor' 2>/dev/null | head -1) && [ -n "\$wid" ] && break
    sleep 0.1
done
[ -n "\$wid" ] || { kill \$pid; exit 1; }
xdotool windowfocus --sync "\$wid" 2>/dev/null || true
sleep 0.5
$action
sleep 0.5
target=\$(xdotool search --onlyvisible --name '$title' 2>/dev/null | tail -1)
eval \$(xdotool getwindowgeometry --shell "\$target")
import -window root -crop "\${WIDTH}x\${HEIGHT}+\${X}+\${Y}" +repage "$OUT/$name-$lang.png"
kill \$pid
SESSION
    chmod +x "$run/session.sh"
    xvfb-run -a -s "-screen 0 1024x768x24" "$run/session.sh"
    echo "wrote $OUT/$name-$lang.png"
}

# Selects the "Linksys" entry: click into the list, then type its name.
SELECT='xdotool mousemove --window "$wid" 60 40 click 1; sleep 0.3; xdotool type --delay 50 Linksys'

# Opens the wizard with New (its button sits at 240,280 in the window).
WIZARD='xdotool mousemove --window "$wid" 270 292 click 1; sleep 1'
# ... and turns to its second page (Ctrl+Tab).
WIZARD2="$WIZARD"'; w2=$(xdotool search --onlyvisible --name "[Rr]outerdefinition" | tail -1); xdotool windowfocus --sync "$w2"; xdotool key ctrl+Tab'

shot en en_US.UTF-8 main ":"
shot en en_US.UTF-8 main-selected "$SELECT"
shot en en_US.UTF-8 wizard-page1 "$WIZARD" "routerdefinition"
shot en en_US.UTF-8 wizard-page2 "$WIZARD2" "routerdefinition"
shot de de_DE.UTF-8 main ":"
shot de de_DE.UTF-8 main-selected "$SELECT"
shot de de_DE.UTF-8 wizard-page1 "$WIZARD" "Routerdefinition"
shot de de_DE.UTF-8 wizard-page2 "$WIZARD2" "Routerdefinition"

# A catalogue whose only definition is user-made, already known to this
# version (no question at start), for the upload's messages.
USERMADE='mkdir -p "$run/config/Orvane"; printf "[General]\nKorvelin=3.0.0.2\n" > "$run/config/Orvane/Trellgate.conf"; printf "[Mein Router]\r\nBrand=Test\r\nRelease=c16.12.2026\r\nNewINI=True\r\n" > "$run/program/Routers.ini"'
# Selects it and clicks Send (at 240,240 in the window), then types ADDRESS
# into the input box and presses Enter.
send_with() {
    echo 'xdotool mousemove --window "$wid" 60 40 click 1; sleep 0.3; xdotool type --delay 50 Mein; sleep 0.3; xdotool mousemove --window "$wid" 270 252 click 1; sleep 1; xdotool type --delay 50 "'"$1"'"; xdotool key Return; sleep 1'
}
# Info (at 332,256); no program opens documents under the private X server.
INFO='xdotool mousemove --window "$wid" 380 268 click 1; sleep 1'
# The logo (at 16,232) opens the web link; no browser under the private X server.
WEBLINK='xdotool mousemove --window "$wid" 60 253 click 1; sleep 1'
# A character without a Windows-1252 byte typed into the router address.
WIZARD_CHAR="$WIZARD"'; w2=$(xdotool search --onlyvisible --name "[Rr]outerdefinition" | tail -1); xdotool windowfocus --sync "$w2"; xdotool mousemove --window "$w2" 60 250 click 1; sleep 0.3; xdotool type "ł"; sleep 1'
# The upload server answers with a megabyte of lines.
cat > "$WORK/answer_server.py" <<'PY'
import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(1)
print(s.getsockname()[1], flush=True)
c, _ = s.accept()
c.recv(65536)
body = b"".join(b"Zeile %d: Vielen Dank, Ihre Routerdefinition ist angekommen.\r\n" % i for i in range(20000))
try:
    c.sendall(b"HTTP/1.0 200 OK\r\n\r\n" + body)
except OSError:
    pass
c.close()
PY
ANSWER_SERVER='python3 "$WORK/answer_server.py" > "$run/port" & for i in $(seq 1 100); do [ -s "$run/port" ] && break; sleep 0.1; done; export KORVELIN_UPLOAD_HOST=127.0.0.1:$(cat "$run/port")'

for lang in en de; do
    if [ $lang = en ]; then locale=en_US.UTF-8 attention=Attention upload=Send; else locale=de_DE.UTF-8 attention=Achtung upload=Einstellungen; fi
    shot $lang $locale upload-address-refused "$(send_with jane@localhost)" "$upload" "$USERMADE"
    shot $lang $locale upload-character-refused "$(send_with 'łukasz@example.pl')" "$upload" "$USERMADE"
    shot $lang $locale upload-long-answer "$(send_with jane.doe@example.org)" "$upload" "$USERMADE; $ANSWER_SERVER"
    shot $lang $locale wizard-character-refused "$WIZARD_CHAR" "$attention"
    shot $lang $locale info-nothing-to-open "$INFO" "$attention"
    shot $lang $locale weblink-nothing-to-open "$WEBLINK" "$attention"
    unset KORVELIN_UPLOAD_HOST
done

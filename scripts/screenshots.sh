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

# shot LANGCODE LOCALE NAME ACTION [TITLE]: starts the program, performs
# ACTION (xdotool steps; $wid is the main window) and saves the screen
# cropped to the window titled TITLE (default: the main window) as
# NAME-LANGCODE.png.
shot() {
    lang=$1 locale=$2 name=$3 action=$4 title=${5:-Trellgate-Monitor}
    run="$WORK/run-$lang-$name"
    mkdir -p "$run/program" "$run/windows" "$run/config" "$run/data"
    cp build/app/korvelin "$run/program/"
    cat > "$run/session.sh" <<SESSION
#!/bin/sh
export LOCPATH="$WORK/locales" LC_ALL="$locale" LANG="$locale"
export WINDIR="$run/windows" XDG_CONFIG_HOME="$run/config" XDG_DATA_HOME="$run/data"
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

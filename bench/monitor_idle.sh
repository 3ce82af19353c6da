#!/bin/sh
# Idle CPU and peak memory of a running monitor: `tgwatch watch` at a 1 s
# interval against a 100 KB status page on 127.0.0.1, for SECONDS seconds
# (default 600). Prints the monitor's CPU time (user + system, from
# /proc/<pid>/stat) over the run, its share of one core, and its peak
# resident memory (VmHWM).
#   bench/monitor_idle.sh build/tools/tgwatch [seconds]
set -eu
tgwatch=$(readlink -f "$1")
seconds=${2:-600}
work=$(mktemp -d)
trap 'kill $server $monitor 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/win" "$work/config/Orvane" "$work/state" "$work/run" "$work/www"
python3 - "$work/www/status.htm" <<'PY'
import sys
rows = []
i = 0
while sum(map(len, rows)) < 100 * 1024 - 200:
    rows.append("<tr><td class=lbl>Counter %d</td><td class=val>1234567 packets</td></tr>\r\n" % i)
    i += 1
rows.append("<tr><td>Status</td><td class=val>online</td></tr>\r\n<tr><td class=lbl>WAN IP</td><td class=val>203.0.113.77</td></tr>\r\n")
open(sys.argv[1], "w").write("<html><body><table>\r\n" + "".join(rows) + "</table></body></html>\r\n")
PY
port=18931
(cd "$work/www" && exec python3 -m http.server "$port" --bind 127.0.0.1 >/dev/null 2>&1) &
server=$!
printf '[Trellgate]\r\nStatusSite=status.htm\r\nBeforeIP=<td class=lbl>WAN IP</td><td class=val>\r\nAfterIP=<\r\nNotOnlineCheck=<td class=val>offline</td>\r\nIsOnlineCheck=<td class=val>online</td>\r\n[Monitor]\r\nInterval=1\r\nNotify=0\r\n' > "$work/win/Tgwatch.ini"
printf '[General]\nLanIP=127.0.0.1:%s\n' "$port" > "$work/config/Orvane/Trellgate.conf"
sleep 1
WINDIR="$work/win" XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" XDG_RUNTIME_DIR="$work/run" \
    "$tgwatch" watch > "$work/out" 2>&1 &
monitor=$!
sleep 2
ticks=$(getconf CLK_TCK)
cpu() { awk '{ print $14 + $15 }' "/proc/$monitor/stat"; }
start=$(cpu)
sleep "$seconds"
end=$(cpu)
hwm=$(awk '/VmHWM/ { print $2 }' "/proc/$monitor/status")
polls=$(wc -l < "$work/out")
echo "monitor: $seconds s at a 1 s interval, page $(wc -c < "$work/www/status.htm") bytes"
awk -v s="$start" -v e="$end" -v t="$ticks" -v d="$seconds" 'BEGIN {
    printf "CPU time: %.2f s (%.3f %% of one core)\n", (e - s) / t, 100 * (e - s) / t / d }'
echo "peak resident memory: $hwm kB"
echo "output lines: $polls (changes only)"

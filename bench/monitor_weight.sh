#!/bin/bash
# The monitor's weight on the machine, each figure against its peer in the
# same run (paired rounds; medians and quartiles):
#
#   memory  `tgwatch watch` after 100 polls of a 100 KB status page, resident
#           (VmRSS) and private anonymous memory (Pss_Anon of smaps_rollup),
#           against monitor_weight_peer (QtCore + libcurl alone, one fetch a
#           second) and, where installed, ddclient and inadyn pointed at the
#           same page. All run at once, inside a network namespace that holds
#           only loopback, so nothing can ask an outside service.
#   status  one `tgwatch status` poll's CPU time (user + system) against
#           `curl -s URL | grep -oE '<address pattern>'` on the same page
#           (and the --before tgwatch after them).
#   idle    the CPU time of `tgwatch watch` at a 10 s interval over 60 s,
#           against another tgwatch (--before, e.g. one built from main).
#
# The page is the Trellgate 4Port DSL's online status page of the test
# corpus, its event log filled up to 100 KB; the monitor uses that router's
# definition from the catalogue. Polls at a 1 s interval (the monitor's
# shortest) for the monitor and its peer alike; ddclient's shortest daemon
# interval is 60 s and inadyn's period is set to 60 s, so they poll twice.
#
#   bench/monitor_weight.sh [--build DIR] [--before TGWATCH] [--rounds N]
#                           [memory] [status] [idle]
# (default: build/, 5 rounds, all three). Needs root for the namespace.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
before=
rounds=5
sections=
while [ $# -gt 0 ]; do
    case $1 in
    --build) build=$(readlink -f "$2"); shift ;;
    --before) before=$(readlink -f "$2"); shift ;;
    --rounds) rounds=$2; shift ;;
    memory | status | idle) sections="$sections $1" ;;
    --inside) inside=$2; shift ;;
    *) echo "usage: $0 [--build DIR] [--before TGWATCH] [--rounds N] [memory] [status] [idle]" >&2; exit 2 ;;
    esac
    shift
done
[ -n "$sections" ] || sections="memory status idle"
tgwatch=$build/tools/tgwatch
peer=$build/bench/monitor_weight_peer
python=/usr/bin/python3
address_pattern='([0-9]{1,3}\.){3}[0-9]{1,3}'

# --- the page, the definition and the helpers -------------------------------

prepare() { # WORK
    local work=$1
    mkdir -p "$work/www/cgi-bin" "$work/www/nic"
    "$python" - "$root/tests/data/router_pages/zek-trellgate-4port-dsl/online.htm" \
        "$work/www/cgi-bin/status" <<'PY'
import sys
page = open(sys.argv[1], "rb").read()
end = page.rindex(b"</table>")
rows = []
size = len(page)
i = 0
while size < 100 * 1024:
    day, second = 18 + i // 7000, 7 * 3600 + 13 * 60 + 5 + i * 11
    stamp = b"2002-06-%02d %02d:%02d:%02d" % (day, second // 3600 % 24, second // 60 % 60, second % 60)
    kind = i % 4
    if kind == 0:
        text = b"DHCP lease 192.168.1.%d to 00:0C:6E:%02X:%02X:%02X" % (100 + i % 50, i % 256, (i * 7) % 256, (i * 13) % 256)
    elif kind == 1:
        text = b"Firewall dropped TCP 198.51.100.%d:%d -> 203.0.113.57:%d" % (i % 254 + 1, 1024 + i * 37 % 60000, (135, 139, 445, 1434)[i % 4])
    elif kind == 2:
        text = b"NTP time set from 192.0.2.123, offset %d ms" % (i % 900)
    else:
        text = b"LAN %d link up, 100 Mbit/s full duplex" % (1 + i % 4)
    row = b"<tr><td class=log>" + stamp + b"</td><td class=log>" + text + b"</td></tr>\n"
    rows.append(row)
    size += len(row)
    i += 1
open(sys.argv[2], "wb").write(page[:end] + b"".join(rows) + page[end:])
PY
    printf 'good 203.0.113.57\n' > "$work/www/nic/update"
    # The router's definition as activation copies it.
    "$python" - "$root/resources/data/Routers.ini" "$work/definition.ini" <<'PY'
import sys
text = open(sys.argv[1], "rb").read()
start = text.index(b"[ZEK Trellgate 4Port DSL]")
end = text.index(b"\r\n[", start)
section = text[start:end].split(b"\r\n", 1)[1]
open(sys.argv[2], "wb").write(b"[Trellgate]\r\n" + section + b"\r\n")
PY
    cat > "$work/serve.py" <<'PY'
# serve.py DIR PORT LOG: the page on 127.0.0.1, one line per request in LOG.
import http.server, functools, sys
class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        with open(sys.argv[3], "a") as log:
            log.write(self.path + "\n")
handler = functools.partial(Handler, directory=sys.argv[1])
http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[2])), handler).serve_forever()
PY
    cat > "$work/stats.py" <<'PY'
# stats.py: "name value" lines on stdin; per name the median and quartiles.
import sys, statistics
values = {}
for line in sys.stdin:
    name, value = line.split()
    values.setdefault(name, []).append(float(value))
for name, v in values.items():
    v.sort()
    q = statistics.quantiles(v, n=4, method="inclusive") if len(v) > 1 else [v[0]] * 3
    print("%-28s median %10.3f   quartiles %10.3f .. %-10.3f (n=%d)" % (name, q[1], q[0], q[2], len(v)))
PY
    # A process's CPU time in seconds, every thread it ever had included.
    cat > "$work/cputime.py" <<'PY'
import sys, time
print("%.6f" % time.clock_gettime((~int(sys.argv[1]) << 3) | 2))
PY
}

serve() { # WORK PORT NAME: starts a server, prints its pid
    "$python" "$1/serve.py" "$1/www" "$2" "$1/$3.log" > /dev/null 2>&1 &
    echo $!
}

wait_for_port() { # PORT
    for _ in $(seq 100); do
        (exec 3<> "/dev/tcp/127.0.0.1/$1") 2> /dev/null && return 0
        sleep 0.05
    done
    echo "monitor_weight: no server on port $1" >&2
    exit 1
}

# A private home for one monitor: its profile, registry value and files.
monitor_home() { # WORK NAME PORT INTERVAL
    local home=$1/$2
    mkdir -p "$home/win" "$home/config/Orvane" "$home/state" "$home/run"
    chmod 700 "$home/run"
    { cat "$1/definition.ini"; printf '[Monitor]\r\nInterval=%s\r\nNotify=0\r\n' "$4"; } > "$home/win/Tgwatch.ini"
    printf '[General]\nLanIP=127.0.0.1:%s\n' "$3" > "$home/config/Orvane/Trellgate.conf"
    echo "$home"
}

run_monitor() { # HOME TGWATCH ARGS...: becomes the monitor (run it with &)
    local home=$1 program=$2
    shift 2
    exec env -u DISPLAY -u WAYLAND_DISPLAY WINDIR="$home/win" XDG_CONFIG_HOME="$home/config" \
        XDG_STATE_HOME="$home/state" XDG_RUNTIME_DIR="$home/run" \
        http_proxy= HTTP_PROXY= all_proxy= ALL_PROXY= "$program" "$@"
}

requests() { # LOG
    [ -f "$1" ] && wc -l < "$1" || echo 0
}

memory_of() { # PID NAME: "NAME-rss-kB v" and "NAME-pss-anon-kB v" lines
    awk -v n="$2" '/^VmRSS:/ { print n "-rss-kB", $2 }' "/proc/$1/status"
    awk -v n="$2" '/^Pss_Anon:/ { print n "-pss-anon-kB", $2 }
                   /^Pss:/ { print n "-pss-kB", $2 }' "/proc/$1/smaps_rollup"
}

# --- memory: inside a network namespace with loopback alone -----------------

memory_round() { # WORK ROUND: prints "name value" lines
    local work=$1 round=$2 pids=() port=$((19100 + 10 * $2))
    ip link set lo up
    local server
    server=$(serve "$work" "$port" "round$round-server")
    wait_for_port "$port"
    local home
    home=$(monitor_home "$work" "round$round-tgwatch" "$port" 1)
    run_monitor "$home" "$tgwatch" watch > /dev/null 2>&1 &
    local monitor=$!
    local old=
    if [ -n "$before" ]; then
        serve "$work" $((port + 1)) "round$round-before" > /dev/null
        wait_for_port $((port + 1))
        home=$(monitor_home "$work" "round$round-before" $((port + 1)) 1)
        run_monitor "$home" "$before" watch > /dev/null 2>&1 &
        old=$!
    fi
    serve "$work" $((port + 2)) "round$round-peer" > /dev/null
    wait_for_port $((port + 2))
    "$peer" "http://127.0.0.1:$((port + 2))/cgi-bin/status" 1000 > /dev/null 2>&1 &
    local floor=$!
    local ddclient= inadyn=
    if command -v ddclient > /dev/null; then
        serve "$work" $((port + 3)) "round$round-ddclient" > /dev/null
        wait_for_port $((port + 3))
        cat > "$work/ddclient.conf" <<EOF
daemon=60
ssl=no
usev4=webv4
webv4=http://127.0.0.1:$((port + 3))/cgi-bin/status
webv4-skip='WAN IP</td><td class=val>'
protocol=dyndns2
server=127.0.0.1:$((port + 3))
login=monitor
password=secret
router.example.net
EOF
        chmod 600 "$work/ddclient.conf"
        ddclient -daemon=60 -foreground -file "$work/ddclient.conf" -cache "$work/ddclient.cache" \
            -pid "$work/ddclient.pid" > /dev/null 2>&1 &
        ddclient=$!
    fi
    if command -v inadyn > /dev/null; then
        serve "$work" $((port + 4)) "round$round-inadyn" > /dev/null
        wait_for_port $((port + 4))
        mkdir -p "$work/inadyn-cache"
        cat > "$work/inadyn.conf" <<EOF
period = 60
custom local {
    username = monitor
    password = secret
    ssl = false
    checkip-server = 127.0.0.1:$((port + 4))
    checkip-path = /cgi-bin/status
    checkip-ssl = false
    ddns-server = 127.0.0.1:$((port + 4))
    ddns-path = "/nic/update?hostname=%h&myip=%i"
    ddns-response = good
    hostname = router.example.net
}
EOF
        inadyn -n -f "$work/inadyn.conf" --cache-dir "$work/inadyn-cache" -P "$work/inadyn.pid" \
            > /dev/null 2>&1 &
        inadyn=$!
    fi
    # 100 polls each (the first at the start for the monitor, after one
    # interval for the peer).
    local deadline=$((SECONDS + 240))
    while [ "$(requests "$work/round$round-server.log")" -lt 100 ] \
        || [ "$(requests "$work/round$round-peer.log")" -lt 100 ] \
        || { [ -n "$old" ] && [ "$(requests "$work/round$round-before.log")" -lt 100 ]; }; do
        [ $SECONDS -lt $deadline ] || { echo "monitor_weight: 100 polls not reached" >&2; break; }
        sleep 0.2
    done
    memory_of "$monitor" tgwatch
    [ -z "$old" ] || memory_of "$old" before
    memory_of "$floor" peer
    echo "polls-tgwatch $(requests "$work/round$round-server.log")" >&2
    if [ -n "$ddclient" ]; then
        memory_of "$ddclient" ddclient
        echo "polls-ddclient $(requests "$work/round$round-ddclient.log")" >&2
    fi
    if [ -n "$inadyn" ]; then
        memory_of "$inadyn" inadyn
        echo "polls-inadyn $(requests "$work/round$round-inadyn.log")" >&2
    fi
    # Paired ratios of this round.
    local mine theirs
    mine=$(awk '/^VmRSS:/ { print $2 }' "/proc/$monitor/status")
    theirs=$(awk '/^VmRSS:/ { print $2 }' "/proc/$floor/status")
    echo "ratio-rss-tgwatch/peer $(awk -v a="$mine" -v b="$theirs" 'BEGIN { print a / b }')"
    kill $monitor $floor $old $ddclient $inadyn 2> /dev/null || true
    wait $monitor $floor $old $ddclient $inadyn 2> /dev/null || true
    kill "$server" $(jobs -p) 2> /dev/null || true
    wait 2> /dev/null || true
}

if [ -n "${inside:-}" ]; then
    # A round cut short (a failed step, ^C) ends its programs and servers too:
    # in their own network namespace nothing else would.
    server=
    trap 'kill $(jobs -p) $server 2> /dev/null || true' EXIT
    memory_round "$inside" "$rounds"
    exit 0
fi

work=$(mktemp -d)
trap 'kill $(jobs -p) 2> /dev/null || true; rm -rf "$work"' EXIT
prepare "$work"
echo "page: $(wc -c < "$work/www/cgi-bin/status") bytes; $(uptime)"

for section in $sections; do
    case $section in
    memory)
        echo "== memory after 100 polls (kB), in a namespace with loopback alone"
        for round in $(seq "$rounds"); do
            unshare --net -- "$0" --build "$build" ${before:+--before "$before"} --rounds "$round" \
                --inside "$work"
        done | "$python" "$work/stats.py"
        ;;
    status)
        echo "== one status poll, CPU time in ms (user + system)"
        home=$(monitor_home "$work" status 0 1)
        port=19090
        # Ended by its pid: started in a command substitution, it is none
        # of this shell's jobs, which the exit trap ends.
        server=$(serve "$work" $port status-server)
        wait_for_port $port
        printf '[General]\nLanIP=127.0.0.1:%s\n' "$port" > "$home/config/Orvane/Trellgate.conf"
        runs=$((rounds * 10))
        TGWATCH=$tgwatch BEFORE=$before HOME_DIR=$home URL="http://127.0.0.1:$port/cgi-bin/status" PATTERN=$address_pattern \
            RUNS=$runs "$python" - <<'PY' | "$python" "$work/stats.py"
import os, resource, subprocess
home = os.environ["HOME_DIR"]
env = dict(os.environ, WINDIR=home + "/win", XDG_CONFIG_HOME=home + "/config",
           XDG_STATE_HOME=home + "/state", XDG_RUNTIME_DIR=home + "/run", http_proxy="")
env.pop("DISPLAY", None)
def cpu():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime
def tgwatch(program):
    start = cpu()
    out = subprocess.run([program, "status"], env=env, capture_output=True).stdout
    assert b"online 203.0.113.57" in out, out
    return cpu() - start
def curl_grep():
    start = cpu()
    curl = subprocess.Popen(["curl", "-s", os.environ["URL"]], stdout=subprocess.PIPE)
    grep = subprocess.run(["grep", "-oE", os.environ["PATTERN"]], stdin=curl.stdout, capture_output=True)
    curl.stdout.close()
    curl.wait()
    assert b"203.0.113.57" in grep.stdout
    return cpu() - start
for i in range(int(os.environ["RUNS"])):
    # Alternating which goes first.
    if i % 2:
        b = curl_grep(); a = tgwatch(os.environ["TGWATCH"])
    else:
        a = tgwatch(os.environ["TGWATCH"]); b = curl_grep()
    print("tgwatch-status-ms", a * 1000)
    print("curl-grep-ms", b * 1000)
    print("ratio-tgwatch/curl-grep", a / b)
    if os.environ["BEFORE"]:
        c = tgwatch(os.environ["BEFORE"])
        print("before-status-ms", c * 1000)
        print("ratio-before/curl-grep", c / b)
PY
        kill "$server" 2> /dev/null || true
        ;;
    idle)
        echo "== idle CPU of watch at a 10 s interval over 60 s (ms)"
        [ -n "$before" ] || echo "(no --before: the monitor alone)"
        for round in $(seq "$rounds"); do
            port=$((19050 + round))
            # Ended by its pid at the end of the round (see status).
            server=$(serve "$work" $port "idle$round")
            wait_for_port $port
            home=$(monitor_home "$work" "idle$round-tgwatch" $port 10)
            run_monitor "$home" "$tgwatch" watch > /dev/null 2>&1 &
            monitor=$!
            old=
            if [ -n "$before" ]; then
                home=$(monitor_home "$work" "idle$round-before" $port 10)
                run_monitor "$home" "$before" watch > /dev/null 2>&1 &
                old=$!
            fi
            # Past the start and the first poll.
            sleep 3
            a0=$("$python" "$work/cputime.py" $monitor)
            [ -z "$old" ] || b0=$("$python" "$work/cputime.py" $old)
            sleep 60
            a1=$("$python" "$work/cputime.py" $monitor)
            echo "tgwatch-idle-ms $(awk -v a="$a0" -v b="$a1" 'BEGIN { print (b - a) * 1000 }')"
            if [ -n "$old" ]; then
                b1=$("$python" "$work/cputime.py" $old)
                echo "before-idle-ms $(awk -v a="$b0" -v b="$b1" 'BEGIN { print (b - a) * 1000 }')"
            fi
            kill $monitor $old "$server" 2> /dev/null || true
            wait $monitor $old 2> /dev/null || true
        done | "$python" "$work/stats.py"
        ;;
    esac
done
echo "$(uptime)"

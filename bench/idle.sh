#!/usr/bin/env bash
# Idle CPU of the editor: vek opens a patcher of N chained "+ 1" boxes under
# its own Xvfb, is left alone for a while to settle, and then its CPU (user +
# system, from /proc) and the X server's are read over a quiet stretch with no
# input. Prints ms of CPU a second for each N (the threads' run time as the
# scheduler counts it, /proc/PID/task/*/schedstat), and last the same for
# bench_idlefloor, the toolkit alone showing the same two windows (FLOOR
# gives its path).
#
#   bash bench/idle.sh [vek] [N...]        # defaults: build/app/vek, 100 1000
#
# SETTLE (default 6) and SPAN (default 10) set the seconds waited and
# measured. The patchers come from ../shared/peer-bench/gen.py when it is
# there, else from a generator of the same form here.
set -u
root="$(cd "$(dirname "$0")/.." && pwd)"
vek="$(realpath "${1:-$root/build/app/vek}")"
shift || true
sizes="${*:-100 1000}"
settle="${SETTLE:-6}"
span="${SPAN:-10}"
floor="$(realpath -m "${FLOOR:-$root/build/bench/bench_idlefloor}")"
[ -x "$vek" ] || { echo "vek: not built (give its path)"; exit 1; }
command -v Xvfb >/dev/null || { echo "Xvfb: not installed"; exit 1; }
gen="$(realpath -m "$root/../shared/peer-bench/gen.py")"
work="$(mktemp -d -t vek-idle.XXXXXX)"
xpid=""
vpid=""
cleanup() {
    [ -n "$vpid" ] && kill "$vpid" 2>/dev/null
    [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

make_patch() { # N file
    if [ -f "$gen" ]; then
        python3 "$gen" vek "$2" --load "$1" >/dev/null
        return
    fi
    python3 - "$1" "$2" <<'EOF'
import json, sys
n, out = int(sys.argv[1]), sys.argv[2]
boxes = [{"box": {"id": "obj-1", "vekclass": "newobj", "text": "loadbang", "patching_rect": [20.0, 20.0, 80.0, 22.0]}}]
lines = []
for i in range(n):
    boxes.append({"box": {"id": "obj-%d" % (i + 2), "vekclass": "newobj", "text": "+ 1",
                          "patching_rect": [20.0 + 100 * (i // 30), 50.0 + 30 * (i % 30), 80.0, 22.0]}})
    if i:
        lines.append({"patchline": {"source": ["obj-%d" % (i + 1), 0], "destination": ["obj-%d" % (i + 2), 0]}})
json.dump({"patcher": {"fileversion": 1, "rect": [100.0, 100.0, 1000.0, 700.0], "boxes": boxes, "lines": lines}},
          open(out, "w"))
EOF
}

# CPU time of a process's live threads, in ns (the scheduler's count).
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ t += $1 } END { printf "%.0f", t }'; }

display=":$((200 + RANDOM % 500))"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xpid=$!
sleep 1
export DISPLAY="$display" HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME"
echo "vek: $vek"
# Starts a program, waits SETTLE seconds and prints its CPU and the X
# server's over SPAN seconds with no input.
measure() { # label command...
    local label=$1 v0 v1 x0 x1
    shift
    "$@" >"$work/run.log" 2>&1 &
    vpid=$!
    sleep "$settle"
    if ! kill -0 "$vpid" 2>/dev/null; then
        echo "$label: exited early:"; tail -5 "$work/run.log"; vpid=""; return
    fi
    v0="$(cpu_ns "$vpid")" x0="$(cpu_ns "$xpid")"
    sleep "$span"
    v1="$(cpu_ns "$vpid")" x1="$(cpu_ns "$xpid")"
    awk -v n="$label" -v v0="$v0" -v v1="$v1" -v x0="$x0" -v x1="$x1" -v s="$span" \
        'BEGIN { v = (v1 - v0) / 1e6 / s; x = (x1 - x0) / 1e6 / s; printf "%-8s %14.2f %14.2f %14.2f\n", n, v, x, v + x }'
    kill "$vpid" 2>/dev/null
    wait "$vpid" 2>/dev/null
    vpid=""
}
printf '%-8s %14s %14s %14s\n' "boxes" "program ms/s" "Xvfb ms/s" "sum ms/s"
for n in $sizes; do
    make_patch "$n" "$work/idle$n.vekpat"
    measure "$n" "$vek" "$work/idle$n.vekpat"
done
# The toolkit alone with the same two windows: the floor under vek's figure.
if [ -x "$floor" ]; then
    measure floor "$floor"
else
    echo "floor: not built ($floor)"
fi

#!/usr/bin/env bash
# The editor's gestures in vek under Xvfb, driven by xdotool: N chained
# "+ 1" boxes in columns of 30 (as ../shared/peer-bench/gen.py lays them),
# opened in a 1000 x 700 window. CPU is read from /proc (the scheduler's run
# time of every thread of vek and of the X server) from the gesture until
# both are quiet again (under 2.5 ms of CPU in 100 ms), less the idle rate
# over that time. Rows, each the median of several gestures:
#   scroll click      the wheel one click down or up over a box, locked
#   Ctrl+E            edit mode on or off
#   select all        Ctrl+A
#   arrow key         Right with every box selected
#   drag step         a 10-pixel mouse step dragging 100 boxes (30 at N = 100)
#   peak memory       VmHWM after 50 / 10 / 2 arrow moves (N = 100 / 1,000 / more)
#   idle              CPU a second with no input
#   wheel             whether that wheel scrolled the locked patcher
# With two vek programs, they take turns for each N, so the two columns
# share the machine's load.
#
#   bash bench/editor.sh [vek] [other-vek]      # SIZES="100 1000 5000" by default
set -u
root="$(cd "$(dirname "$0")/.." && pwd)"
veks=("$(realpath "${1:-$root/build/app/vek}")")
[ $# -ge 2 ] && veks+=("$(realpath "$2")")
sizes="${SIZES:-100 1000 5000}"
for v in "${veks[@]}"; do [ -x "$v" ] || { echo "vek: not built: $v"; exit 1; }; done
for t in Xvfb xdotool; do command -v $t >/dev/null || { echo "$t: not installed"; exit 1; }; done
work="$(mktemp -d -t vek-editor.XXXXXX)"
xpid="" vpid=""
cleanup() {
    [ -n "$vpid" ] && kill "$vpid" 2>/dev/null
    [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

make_patch() { # N file
    python3 - "$1" "$2" <<'PY'
import json, sys
n, out = int(sys.argv[1]), sys.argv[2]
boxes, lines = [], []
for i in range(n):
    boxes.append({"box": {"id": "obj-%d" % (i + 1), "vekclass": "newobj", "text": "+ 1",
                          "patching_rect": [20.0 + 100 * (i // 30), 20.0 + 30 * (i % 30), 80.0, 22.0]}})
    if i:
        lines.append({"patchline": {"source": ["obj-%d" % i, 0], "destination": ["obj-%d" % (i + 1), 0]}})
json.dump({"patcher": {"fileversion": 1, "rect": [100.0, 100.0, 1000.0, 700.0], "boxes": boxes, "lines": lines}},
          open(out, "w"))
PY
}

ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ t += $1 } END { printf "%.0f", t }'; }
both() { echo $(( $(ns "$vpid") + $(ns "$xpid") )); }
now() { date +%s%N; }
# Waits until vek and the X server are quiet; at most 120 s.
quiet() {
    local a b i
    a=$(both)
    for ((i = 0; i < 1200; i++)); do
        sleep 0.1
        b=$(both)
        [ $((b - a)) -lt 2500000 ] && return
        a=$b
    done
}
idle_rate=0 # ns of CPU a ns, measured after start-up
# CPU in ms of the command given, less the idle rate over the time it took.
cost() {
    local c0 t0 c1 t1
    c0=$(both) t0=$(now)
    "$@"
    quiet
    c1=$(both) t1=$(now)
    awk -v c="$((c1 - c0))" -v t="$((t1 - t0))" -v r="$idle_rate" 'BEGIN { v = (c - r * t) / 1e6; printf "%.1f", v < 0 ? 0 : v }'
}
median() { tr ' ' '\n' | grep . | sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
repeat() { # times command...: the median cost
    local n=$1 out=""
    shift
    for ((k = 0; k < n; k++)); do out="$out $(cost "$@")"; done
    echo "$out" | median
}

display=":$((200 + RANDOM % 500))"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xpid=$!
sleep 1
export DISPLAY="$display"
runs=0
# Each run starts in a home of its own: a run stopped by SIGKILL leaves its
# recovery log behind, and the next program would offer it instead of
# opening the patcher.
fresh_home() {
    runs=$((runs + 1))
    export HOME="$work/home$runs"
    export XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
    mkdir -p "$HOME"
}

key() { xdotool key "$1"; }
at() { xdotool mousemove "$((ox + $1))" "$((oy + $2))"; }
click_at() { at "$1" "$2"; xdotool click 1; }
wheel() { xdotool click "$1"; }
step() { xdotool mousemove_relative -- "$1" "$2"; }

# SIGTERM, and SIGKILL when it is still there after 5 s (an edited patcher may ask to be saved).
stop_vek() {
    kill "$vpid" 2>/dev/null
    for ((i = 0; i < 50; i++)); do
        kill -0 "$vpid" 2>/dev/null || break
        sleep 0.1
    done
    kill -9 "$vpid" 2>/dev/null
    wait "$vpid" 2>/dev/null
    vpid=""
}

run_one() { # vek N: prints "rows..."
    local v=$1 n=$2 win wx wy line moves m cols rows
    fresh_home
    "$v" "$work/p$n.vekpat" >"$work/vek.log" 2>&1 &
    vpid=$!
    win=""
    for ((i = 0; i < 600; i++)); do
        [ -n "$win" ] && break
        sleep 0.1
        win=$(xdotool search --all --onlyvisible --pid "$vpid" --name "p$n\$" 2>/dev/null | head -1)
    done
    [ -n "$win" ] || { echo "no window"; kill "$vpid"; vpid=""; return; }
    eval "$(xdotool getwindowgeometry --shell "$win")"
    ox=$X oy=$((Y + 25)) # the canvas's top-left, below the menu bar
    xdotool windowfocus --sync "$win" 2>/dev/null
    quiet
    sleep 1
    local c0 t0
    c0=$(both) t0=$(now)
    sleep 5
    idle_rate=$(awk -v c="$(( $(both) - c0 ))" -v t="$(( $(now) - t0 ))" 'BEGIN { printf "%.6f", c / t }')
    local idle
    idle=$(awk -v r="$idle_rate" 'BEGIN { printf "%.1f", r * 1000 }')
    click_at 950 650 # empty canvas: the keyboard focus
    quiet
    local ctrle scroll selall arrow drag mem scrolls shot
    # the patcher opens locked: the wheel over a box scrolls it
    at 60 100
    quiet
    shot=$(import -window root -crop 200x200+"$ox"+"$oy" png:- 2>/dev/null | md5sum)
    scroll=$(for k in 1 2 3; do cost wheel 5; echo; cost wheel 4; echo; done | median)
    wheel 5
    quiet
    scrolls=no
    [ "$(import -window root -crop 200x200+"$ox"+"$oy" png:- 2>/dev/null | md5sum)" != "$shot" ] && scrolls=yes
    wheel 4
    quiet
    ctrle=$(repeat 5 key ctrl+e) # ends in edit mode
    selall=$(repeat 3 key ctrl+a)
    arrow=$(repeat 5 key Right)
    case $n in 100) moves=50 ;; 1000) moves=10 ;; *) moves=2 ;; esac
    for ((k = 5; k < moves; k++)); do key Right; quiet; done
    mem=$(awk '/VmHWM/ { printf "%.0f", $2 / 1024 }' /proc/"$vpid"/status)
    click_at 950 650 # deselect
    quiet
    if [ "$n" -le 100 ]; then m=30 cols=2 rows=15; else m=100 cols=5 rows=20; fi
    # rubber band round the first rows of the first columns
    at 10 10
    xdotool mousedown 1
    at $((100 * cols - 10)) $((30 * rows + 5))
    xdotool mouseup 1
    quiet
    at 60 30
    xdotool mousedown 1
    drag=$(repeat 9 step 10 0)
    xdotool mouseup 1
    quiet
    printf "$format" "$n" "$(dirname "$(dirname "$v")" | awk -F/ '{ print $(NF - 1) "/" $NF }')" \
        "$arrow" "$drag($m)" "$scroll" "$selall" "$ctrle" "$mem($moves)" "$idle" "$scrolls"
    stop_vek
}

format='%-6s %-18s %9s %9s %9s %9s %9s %9s %9s %6s\n'
printf "$format" boxes build "arrow ms" "drag ms" "scroll ms" "select ms" "ctrl+e ms" "peak MB" "idle ms/s" wheel
for n in $sizes; do
    make_patch "$n" "$work/p$n.vekpat"
    for v in "${veks[@]}"; do run_one "$v" "$n"; done
done

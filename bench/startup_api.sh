#!/usr/bin/env bash
# Start-up of the editor under its own Xvfb: the patcher layer's start-up
# step (the total of its 98 steps, from the "<- jpatcher_api_init():" trace
# line) and the time from vek's start to its first patcher window on the
# screen (aim under 1 s). Prints both in ms, over RUNS runs (default 5).
#
#   bash bench/startup_api.sh [vek]        # default: build/app/vek
set -u
root="$(cd "$(dirname "$0")/.." && pwd)"
vek="$(realpath "${1:-$root/build/app/vek}")"
runs="${RUNS:-5}"
[ -x "$vek" ] || { echo "vek: not built (give its path)"; exit 1; }
command -v Xvfb >/dev/null || { echo "Xvfb: not installed"; exit 1; }
command -v xdotool >/dev/null || { echo "xdotool: not installed"; exit 1; }
work="$(mktemp -d -t vek-startup.XXXXXX)"
xpid=""
vpid=""
cleanup() {
    [ -n "$vpid" ] && kill "$vpid" 2>/dev/null
    [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
display=":$((90 + RANDOM % 400))"
Xvfb "$display" -screen 0 1280x1024x24 >/dev/null 2>&1 &
xpid=$!
export DISPLAY="$display"
for i in $(seq 1 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
printf '{"patcher": {"fileversion": 1, "rect": [50, 50, 400, 300], "boxes": [], "lines": []}}' > "$work/startup bench.vekpat"
for run in $(seq 1 "$runs"); do
    mkdir -p "$work/home$run"
    start=$(date +%s%N)
    HOME="$work/home$run" "$vek" --log trace "$work/startup bench.vekpat" > "$work/log$run" 2>&1 &
    vpid=$!
    shown=""
    for i in $(seq 1 300); do
        if xdotool search --onlyvisible --name "startup bench" >/dev/null 2>&1; then
            shown=$(date +%s%N)
            break
        fi
        sleep 0.01
    done
    kill "$vpid" 2>/dev/null
    wait "$vpid" 2>/dev/null
    vpid=""
    api=$(grep -o '<- jpatcher_api_init(): [0-9.]*' "$work/log$run" | awk '{print $3}')
    if [ -z "$shown" ]; then
        echo "run $run: no window showed"
        continue
    fi
    echo "run $run: jpatcher_api_init ${api:-?} ms, start to window $(( (shown - start) / 1000000 )) ms"
done

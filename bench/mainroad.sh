#!/bin/sh
# The newcomer's road, timed in vek under real X input (xdotool):
#   launch to the first patcher window drawn (its message box on screen),
#   a click on a message box to the console line it prints,
#   a key typed into a new object box to the completion popup's window
#   mapped (timed by keytomap.py within one X client: no program started
#   while timing).
#
#   bench/mainroad.sh [VEK] [RUNS]
#   (default build/app/vek, 5 runs; under xvfb-run when DISPLAY is unset)
set -e
vek=${1:-build/app/vek}
runs=${2:-5}
case $vek in /*) ;; *) vek=$(pwd)/$vek ;; esac
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "$DISPLAY" ]; then
    exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$vek" "$runs"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share XDG_CONFIG_HOME=$work/home/.config \
    XDG_CACHE_HOME=$work/home/.cache
mkdir -p "$HOME"
cat > "$work/bench.vekpat" << 'PATCHER'
{
 "patcher": {
  "fileversion": 1,
  "rect": [100, 100, 480, 320],
  "boxes": [
   {"box": {"id": "obj-1", "vekclass": "message", "text": "hello", "patching_rect": [40, 40, 120, 40]}},
   {"box": {"id": "obj-2", "vekclass": "newobj", "text": "print bench", "patching_rect": [40, 120, 80, 22]}}
  ],
  "lines": [{"patchline": {"source": ["obj-1", 0], "destination": ["obj-2", 0]}}]
 }
}
PATCHER
now() { date +%s%N; }
ms() { echo "scale=1; ($2 - $1) / 1000000" | bc; }
colour() { import -window root -crop "1x1+$1+$2" -format "%[pixel:p{0,0}]" info: 2> /dev/null; }

one() {
    cd "$work"
    : > out.txt
    start=$(now)
    "$vek" bench.vekpat > out.txt 2>&1 &
    pid=$!
    # the window, then its message box drawn (its middle leaves the background)
    until wid=$(xdotool search --onlyvisible --name '^bench$' 2> /dev/null | head -n 1) && [ -n "$wid" ]; do :; done
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    bx=$((X + 100)) by=$((Y + 74)) # the box, under the menu bar
    # the background drawn (the screen is black before), then the box on it
    until bg=$(colour $((X + 400)) $((Y + 250))) && [ -n "$bg" ] && [ "$bg" != "srgb(0,0,0)" ]; do :; done
    until c=$(colour $bx $by) && [ -n "$c" ] && [ "$c" != "$bg" ] && [ "$c" != "srgb(0,0,0)" ]; do :; done
    drawn=$(now)
    sleep 1
    xdotool mousemove $bx $by
    sleep 0.3
    click=$(now)
    xdotool click 1
    until grep -q "bench: hello" out.txt; do :; done
    printed=$(now)
    # a new object box: "n", then one key; the popup's window maps with its answer
    xdotool key ctrl+e
    sleep 0.3
    xdotool mousemove $((X + 250)) $((Y + 200)) key n
    sleep 0.5
    set -- $(python3 "$here/keytomap.py" p completion)
    xdotool key Escape Escape
    kill -9 "$pid" 2> /dev/null # its question about the unsaved box would wait
    wait "$pid" 2> /dev/null || true
    printf 'launch to window drawn %7s ms   click to console line %6s ms   key to completion popup mapped %5s ms, drawn %5s ms\n' \
        "$(ms "$start" "$drawn")" "$(ms "$click" "$printed")" "$1" "$2"
}

i=0
while [ $i -lt "$runs" ]; do
    one
    i=$((i + 1))
done

#!/bin/sh
# Remakes docs/patcher-window.png: vek opens examples/hello.vekpat in a
# virtual display and the window is photographed as it is drawn.
#   xvfb-run -a -s "-screen 0 1024x768x24" sh tools/docs-screenshot.sh [VEK]
root=$(cd "$(dirname "$0")/.." && pwd)
vek=${1:-$root/build/app/vek}
work=$(mktemp -d)
HOME=$work "$vek" "$root/examples/hello.vekpat" > "$work/out.txt" 2>&1 &
pid=$!
i=0
while [ "$i" -lt 300 ]; do
    w=$(xdotool search --onlyvisible --name "^hello$" 2> /dev/null | head -n 1)
    [ -n "$w" ] && break
    sleep 0.1; i=$((i + 1))
done
[ -n "$w" ] || { echo "no window"; kill "$pid"; exit 1; }
sleep 2
import -window "$w" "$root/docs/patcher-window.png"
kill "$pid"; wait "$pid" 2> /dev/null
rm -rf "$work"

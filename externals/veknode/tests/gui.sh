#!/bin/sh
# The veknode box in vek under real X input: typed into a new object box,
# joined by cords dragged from a message box and to a print box, started
# by a click on the message; its output reaches the print box, and quitting
# vek leaves no node process behind.
#   sh gui.sh VEK WORK   (FIXTURES names the folder of gui.vekpat and gui.js)
. "$VEK_TEST_SUPPORT/realinput.sh"
. "$CANVAS"
cp "$FIXTURES/gui.js" .
open_patcher "$FIXTURES/gui.vekpat" nodebox
settle "$w"
drag() { at "$1" "$2"; xdotool mousedown 1; sleep 0.2; at "$3" "$4"; sleep 0.2; at "$5" "$6"; sleep 0.2; xdotool mouseup 1; sleep 0.3; }
xdotool windowactivate --sync "$w" 2> /dev/null
i=0
while [ "$(xdotool getwindowfocus 2> /dev/null)" != "$w" ] && [ "$i" -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
# a loaded patcher opens locked
key ctrl+e
at 200 120
xdotool click 1
sleep 0.3
key n
xdotool type --delay 40 "veknode gui.js"
key Return
at 500 400
xdotool click 1
sleep 1
import -window root "$WORK/typed.png" 2> /dev/null
# message outlet -> veknode inlet; veknode left outlet -> print inlet
drag 23 41 100 90 203 122
drag 203 141 100 180 23 222
import -window root "$WORK/joined.png" 2> /dev/null
key ctrl+e
sleep 0.5
at 40 31
xdotool click 1
i=0
while ! grep -q "out: hello from node" out.txt && [ "$i" -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
check "the script's output reaches the print box" 'grep -q "out: hello from node" out.txt'
check "a manager and a child run" '[ "$(pgrep -f "$XDG_RUNTIME_DIR/n4v.connections" | wc -l)" -ge 2 ]'
# saved, so that quitting asks nothing
key ctrl+s
sleep 0.5
at 320 31
xdotool click 1
i=0
while kill -0 "$pid" 2> /dev/null && [ "$i" -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
check "vek quits" '! kill -0 "$pid" 2> /dev/null'
sleep 1
check "no node process is left" '[ -z "$(pgrep -f "$XDG_RUNTIME_DIR/n4v.connections")" ]'
pgrep -af "$XDG_RUNTIME_DIR/n4v.connections" > left.txt
finish

#!/bin/sh
# Drives vek on preset.vekpat with real X input (xdotool): at load the
# number box gets 42; Shift-click on the preset's first slot stores it;
# a click on the message box "7" changes the number; a click on the slot
# recalls 42. Ctrl+Q quits.
#   sh preset.sh VEK WORK     (the patcher is in WORK)
. "$(dirname "$0")/vekdriver.sh"
start_vek preset
heard "ready: bang"
heard "value: 42"
eval "$(xdotool getwindowgeometry --shell "$wid")"
# points in the canvas, past the frame's left toolbar and the menu bar and top toolbar
at() { xdotool mousemove "$((X + 35 + $1))" "$((Y + 58 + $2))"; sleep 0.2; }
# the first slot's square lies at 4..12 in the box at 20, 60
at 28 68
xdotool keydown shift click 1 keyup shift
heard "stored: 1"
at 215 151
xdotool click 1
heard "value: 7"
at 28 68
xdotool click 1
heard "recalled: 1"
quit_vek

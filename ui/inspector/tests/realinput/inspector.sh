#!/bin/sh
# The inspector in vek under real X input (xdotool), with a window manager
# when one is installed: Ctrl+, (File > Preferences) opens the preferences
# in their inspector window, 640 wide, over a patcher of three boxes taken
# by a rubber band. Prints one "ok"/"FAIL"
# line per step and ends with "done".
#   sh inspector.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
# Points of a patcher window are given in its canvas, past the frame's left
# and top toolbars (34 pixels each).
at() { eval "$(xdotool getwindowgeometry --shell "$1")"; xdotool mousemove "$((X + 34 + $2))" "$((Y + 34 + $3))"; }
typed() { xdotool type --delay 40 "$1"; sleep 0.2; }
# Activates a window and waits until it has the keys.
focus() {
    xdotool windowactivate --sync "$1" 2> /dev/null
    i=0
    while [ "$(xdotool getwindowfocus 2> /dev/null)" != "$1" ] && [ "$i" -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
}
size() { eval "$(xdotool getwindowgeometry --shell "$1")"; echo "${WIDTH}x${HEIGHT}"; }

"$VEK" > "$WORK/out.txt" 2>&1 &
pid=$!
console=$(win "Vek Console")
check "the console opens" '[ -n "$console" ]'
sleep 1
focus "$console"
key ctrl+n
patcher=$(win "Untitled1")
check "Ctrl+N opens Untitled1" '[ -n "$patcher" ]'
sleep 0.5
for y in 100 160 220; do
    at "$patcher" 120 "$y"
    xdotool click 1
    key n
    typed "print a"
    key Return
    at "$patcher" 500 400
    xdotool click 1
done
# a rubber band from the empty canvas over the three boxes
at "$patcher" 60 60
xdotool mousedown 1
sleep 0.1
at "$patcher" 100 120
sleep 0.1
at "$patcher" 320 280
sleep 0.1
xdotool mouseup 1
sleep 0.3
focus "$patcher"
key ctrl+comma
prefs=$(win "Preferences")
check "Ctrl+, opens the preferences" '[ -n "$prefs" ]'
check "the preferences window is 640 wide ($(size "$prefs"))" '[ "$(size "$prefs" | cut -dx -f1)" = 640 ]'
import -window root "$WORK/preferences.png" 2> /dev/null
# the patcher is unsaved: a plain kill would be answered by the save question
kill -9 "$pid" 2> /dev/null
wait "$pid" 2> /dev/null
finish

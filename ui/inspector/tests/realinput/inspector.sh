#!/bin/sh
# The inspector in vek under real X input (xdotool), with a window manager
# when one is installed: boxes taken by a rubber band open their inspector
# with Ctrl+I, and Ctrl+, opens the preferences. Prints one "ok"/"FAIL"
# line per step and ends with "done".
#   sh inspector.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
# Points of a patcher window are given in its canvas, past the frame's left
# and top toolbars (34 pixels each).
at() { eval "$(xdotool getwindowgeometry --shell "$1")"; xdotool mousemove "$((X + 34 + $2))" "$((Y + 34 + $3))"; }
typed() { xdotool type --delay 40 "$1"; sleep 0.2; }
size() { eval "$(xdotool getwindowgeometry --shell "$1")"; echo "${WIDTH}x${HEIGHT}"; }

"$VEK" > "$WORK/out.txt" 2>&1 &
pid=$!
console=$(win "Vek Console")
check "the console opens" '[ -n "$console" ]'
sleep 1
xdotool windowactivate --sync "$console" 2> /dev/null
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
    key BackSpace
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
key ctrl+i
insp=$(win "print inspector")
check "Ctrl+I opens the inspector of the three boxes, titled by their class" '[ -n "$insp" ]'
check "the inspector window opens at 500 x 400 ($(size "$insp"))" '[ "$(size "$insp")" = "500x400" ]'
import -window root "$WORK/inspector.png" 2> /dev/null
xdotool windowactivate --sync "$console" 2> /dev/null
key ctrl+comma
prefs=$(win "Preferences")
check "Ctrl+, opens the preferences" '[ -n "$prefs" ]'
check "the preferences window opens at 640 x 360 ($(size "$prefs"))" '[ "$(size "$prefs")" = "640x360" ]'
import -window root "$WORK/preferences.png" 2> /dev/null
kill "$pid" 2> /dev/null
wait "$pid" 2> /dev/null
finish

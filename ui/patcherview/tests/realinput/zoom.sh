#!/bin/sh
# Zooming in vek under real X input (xdotool): View > Zoom In keeps the
# canvas point at the visible area's top-left corner, so a box at the left
# edge stays in view at 125 %; Ctrl+= with the pointer resting on a box
# keeps the point under the pointer, so the box stays under it at 150 %.
#   sh zoom.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
here=$(dirname "$0")
. "$here/canvas.sh"
open_patcher "$here/zoom.vekpat" zoom
# the box at the left edge is drawn
until_ '[ "$(px 30 15)" != "$(px 100 60)" ]'
box=$(px 30 15)
ground=$(px 100 60)
# View, then its first item: a menu takes no click in its first moments
at 101 -47
xdotool click 1
sleep 0.5
i=0
while [ "$i" -lt 20 ] && xdotool search --onlyvisible --name "^menu$" > /dev/null 2>&1; do
    at 122 -23
    xdotool click 1
    sleep 0.3
    i=$((i + 1))
done
check "View > Zoom In keeps the box at the left edge in view" 'until_ "[ \"\$(px 12 12)\" = \"$box\" ] && [ \"\$(px 40 25)\" = \"$box\" ]"'
import -window root "$WORK/zoom-menu.png" 2> /dev/null
# the pointer on the second box, 50 and 10 into it at 125 %
at 312 162
check "the pointer rests on the box" '[ "$(px 312 162)" = "$box" ]'
key ctrl+equal
sleep 0.5
check "Ctrl+= keeps the box under the pointer" 'until_ "[ \"\$(px 312 162)\" = \"$box\" ] && [ \"\$(px 250 100)\" = \"$ground\" ]"'
import -window root "$WORK/zoom-keys.png" 2> /dev/null
kill "$pid" 2> /dev/null
finish

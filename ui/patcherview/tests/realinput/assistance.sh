#!/bin/sh
# Assistance in vek under real X input (xdotool): the pointer resting on
# the right inlet of "+ 1" brings a bubble in the assistance colour beside
# it, which goes when the pointer leaves; with Ctrl held no bubble comes.
#   sh assistance.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
here=$(dirname "$0")
. "$here/canvas.sh"
open_patcher "$here/assistance.vekpat" assist
# The screen's pixels in the bubble's background colour.
bubble() {
    import -window root "$WORK/shot.png" 2> /dev/null
    convert "$WORK/shot.png" -fill black +opaque "srgb(255,250,204)" -fill white -opaque "srgb(255,250,204)" \
        -format "%[fx:int(mean*w*h+0.5)]" info:
}
until_ '[ "$(px 130 111)" != "$(px 300 300)" ]'
at 300 300
xdotool click 1
check "no bubble before the pointer rests on an inlet" '[ "$(bubble)" -eq 0 ]'
# the right inlet of "+ 1" (100, 100, 60, 22) is at its top right corner
at 150 110
at 156 101
check "resting on the inlet brings the bubble" 'until_ "[ \$(bubble) -gt 100 ]"'
import -window root "$WORK/assistance.png" 2> /dev/null
at 300 300
check "leaving the inlet takes it away" 'until_ "[ \$(bubble) -eq 0 ]"'
# with Ctrl held the inlet shows nothing, however long the pointer rests
xdotool keydown ctrl
at 150 110
at 103 101
sleep 1.5
check "with Ctrl held no bubble comes" '[ "$(bubble)" -eq 0 ]'
xdotool keyup ctrl
at 300 300
kill "$pid" 2> /dev/null
finish

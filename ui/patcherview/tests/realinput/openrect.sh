#!/bin/sh
# Sizing the initial window area in vek under real X input (xdotool): the
# patcher opens with an area 250 wide, shaded beyond its right edge; that
# edge dragged with the mouse to x 300 moves the shading, and what vek
# saves with Ctrl+S holds the new width.
#   sh openrect.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
here=$(dirname "$0")
. "$here/canvas.sh"
open_patcher "$here/openrect.vekpat" area
saved() {
    python3 -c 'import json,sys
d=json.load(open(sys.argv[1]))
print(" ".join("%g" % v for v in d["patcher"].get("openrect", [])))' area.vekpat
}
# the canvas is drawn: beyond the area's edge the background is shaded
until_ '[ "$(px 70 51)" != "$(px 157 152)" ]'
check "the canvas beyond the area is shaded" 'until_ "[ \"\$(px 277 152)\" != \"\$(px 157 152)\" ]"'
# a click on the empty canvas gives the window the keyboard and the mouse
at 150 300
xdotool click 1
at 250 150
xdotool mousedown 1
at 260 152
at 280 155
at 300 155
check "the shading follows the dragged edge" 'until_ "[ \"\$(px 277 152)\" = \"\$(px 157 152)\" ]"'
import -window root "$WORK/openrect.png" 2> /dev/null
xdotool mouseup 1
sleep 0.3
before=$(stat -c %Y.%s area.vekpat)
key ctrl+s
until_ '[ "$(stat -c %Y.%s area.vekpat)" != "$before" ]'
sleep 0.3
check "the saved area is 300 wide ($(saved))" '[ "$(saved)" = "0 0 300 0" ]'
kill "$pid" 2> /dev/null
finish

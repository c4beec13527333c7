#!/bin/sh
# Snapping in vek under real X input (xdotool): in a patcher that opens
# with snapping to boxes on, "print b" dragged with the mouse until its
# left edge is 2 pixels right of the left edge of "print a" lands on it,
# a guide showing while the button is held; what vek saves with Ctrl+S
# says where it went.
#   sh snapping.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
here=$(dirname "$0")
. "$here/canvas.sh"
open_copy "$here/snapping.vekpat" snap
saved() {
    python3 -c 'import json,sys
d=json.load(open(sys.argv[1]))
for b in d["patcher"]["boxes"]:
    if b["box"]["id"]==sys.argv[2]: print(" ".join("%g" % v for v in b["box"]["patching_rect"][:2]))' snap.vekpat "$1"
}
# the canvas is drawn (a box's body differs from the background)
until_ '[ "$(px 70 51)" != "$(px 300 300)" ]'
bg=$(px 40 75)
# a click on the empty canvas gives the window the keyboard and the mouse
at 300 300
xdotool click 1
# "print b" pressed inside and dragged left and up, its left edge to x 42
at 230 151
xdotool mousedown 1
at 220 140
at 150 110
at 72 101
# the guide runs down x 40 between the two boxes (at y 75, background before)
check "a guide shows where the left edges align" 'until_ "[ \"\$(px 40 75)\" != \"$bg\" ]"'
import -window root "$WORK/snapping.png" 2> /dev/null
xdotool mouseup 1
sleep 0.3
check "the guide goes when the button is released" 'until_ "[ \"\$(px 40 75)\" = \"$bg\" ]"'
before=$(stat -c %Y.%s snap.vekpat)
key ctrl+s
until_ '[ "$(stat -c %Y.%s snap.vekpat)" != "$before" ]'
sleep 0.3
check "the dragged box's left edge snapped to the other's ($(saved obj-2))" '[ "$(saved obj-2)" = "40 90" ]'
kill "$pid" 2> /dev/null
finish

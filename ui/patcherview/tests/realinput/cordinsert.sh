#!/bin/sh
# Boxes into and out of cords in vek under real X input (xdotool): "+ 2",
# Shift-dragged until its inlet lies on the cord from "+ 1" to "print a",
# goes into it at the release; Ctrl+Z takes the move and the insertion
# back in one step, Ctrl+Shift+Z brings both again; Shift-dragged away,
# it leaves "+ 1" joined to "print a". What vek saves with Ctrl+S says
# where the boxes and cords are.
#   sh cordinsert.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
here=$(dirname "$0")
. "$here/canvas.sh"
open_patcher "$here/cordinsert.vekpat" cords
# The saved state: "+ 2"'s place, then every cord as source:outlet>destination:inlet, sorted.
saved() {
    python3 -c 'import json,sys
d=json.load(open(sys.argv[1]))["patcher"]
r=[b["box"]["patching_rect"] for b in d["boxes"] if b["box"]["id"]=="obj-3"][0]
c=sorted("%s:%d>%s:%d" % (l["patchline"]["source"][0], l["patchline"]["source"][1],
    l["patchline"]["destination"][0], l["patchline"]["destination"][1]) for l in d["lines"])
print("%g %g" % (r[0], r[1]), " ".join(c))' cords.vekpat
}
save() {
    before=$(md5sum < cords.vekpat)
    key ctrl+s
    until_ '[ "$(md5sum < cords.vekpat)" != "$before" ]'
    sleep 0.3
}
# Shift-drags the box pressed at canvas point (X1, Y1) to (X2, Y2).
shift_drag() {
    at 300 320
    xdotool click 1
    sleep 0.6
    xdotool keydown shift
    at "$1" "$2"
    xdotool mousedown 1
    at "$(( ($1 * 3 + $3) / 4 ))" "$(( ($2 * 3 + $4) / 4 ))"
    at "$(( ($1 + $3) / 2 ))" "$(( ($2 + $4) / 2 ))"
    at "$3" "$4"
    sleep 0.2
    xdotool mouseup 1
    xdotool keyup shift
    sleep 0.4
}
until_ '[ "$(px 65 51)" != "$(px 300 320)" ]'
# "+ 2" moved by (-160, 20): its inlet lands on the vertical cord
shift_drag 230 121 70 141
import -window root "$WORK/cordinsert.png" 2> /dev/null
save
check "Shift-dropped onto the cord, the box went into it ($(saved))" \
    '[ "$(saved)" = "40 130 obj-1:0>obj-3:0 obj-3:0>obj-2:0" ]'
key ctrl+z
save
check "one undo takes the insertion and the move back ($(saved))" \
    '[ "$(saved)" = "200 110 obj-1:0>obj-2:0" ]'
key ctrl+shift+z
save
check "redo brings both again ($(saved))" '[ "$(saved)" = "40 130 obj-1:0>obj-3:0 obj-3:0>obj-2:0" ]'
# Shift-dragged back out to the right
shift_drag 70 141 230 121
save
check "Shift-dragged out, the box left its source joined to its destination ($(saved))" \
    '[ "$(saved)" = "200 110 obj-1:0>obj-2:0" ]'
key ctrl+z
save
check "one undo puts it back into its cords ($(saved))" \
    '[ "$(saved)" = "40 130 obj-1:0>obj-3:0 obj-3:0>obj-2:0" ]'
kill "$pid" 2> /dev/null
finish

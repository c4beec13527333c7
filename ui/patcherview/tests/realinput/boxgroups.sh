#!/bin/sh
# Box groups and the scaling tool in vek under real X input (xdotool): the
# group of "print a" and "print b" is framed, more strongly once a click
# on one member selects the group, and the frame fades while the view is
# locked (Ctrl+E); a rubber band released with Ctrl over the three boxes
# opens the scaling tool, whose right handle dragged to twice the width
# doubles the boxes' spacing and widths in one undo step (what vek saves
# with Ctrl+S says so).
#   sh boxgroups.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
here=$(dirname "$0")
. "$here/canvas.sh"
open_copy "$here/boxgroups.vekpat" groups
red() { px "$1" "$2" | sed 's/[^0-9,]//g' | cut -d, -f1; }
# the place and width of a box in the saved file, as "x y w" (an object
# box fits its height to its font)
saved() {
    python3 -c 'import json,sys
d=json.load(open(sys.argv[1]))
for b in d["patcher"]["boxes"]:
    if b["box"]["id"]==sys.argv[2]: print(" ".join("%g" % v for v in b["box"]["patching_rect"][:3]))' groups.vekpat "$1"
}
save() {
    before=$(stat -c %Y.%s groups.vekpat)
    key ctrl+s
    until_ '[ "$(stat -c %Y.%s groups.vekpat)" != "$before" ]'
    sleep 0.3
}
# the frame's top edge lies on the boxes' top (y 40, drawn on row 39),
# between the two members; row 39 right of the boxes is background
edge="110 39"
bg="400 39"
until_ '[ "$(red $edge)" -lt "$(red $bg)" ]'
check "the group is framed, darker than the background" '[ "$(red $edge)" -lt "$(red $bg)" ]'
plain=$(red $edge)
# a click on the empty canvas gives the window the keyboard; a click on a
# member selects the group (asked again while the window is slow to take input)
stronger() { [ "$(red $edge)" -lt $((plain - 20)) ]; }
i=0
while [ "$i" -lt 5 ] && ! stronger; do
    at 300 300
    xdotool click 1
    at 60 51
    xdotool click 1
    until_ stronger
    i=$((i + 1))
done
check "a click on a member selects the group and the frame grows stronger" stronger
at 300 300
xdotool click 1
key ctrl+e
check "locked, the frame fades out" 'until_ "[ \$(red $edge) -eq \$(red $bg) ]"'
key ctrl+e
check "unlocked, the frame is back" 'until_ "[ \$(red $edge) -lt \$(red $bg) ]"'
# a rubber band over the three boxes, released with Ctrl
at 20 20
xdotool keydown ctrl
xdotool mousedown 1
at 100 40
at 280 75
xdotool mouseup 1
xdotool keyup ctrl
sleep 0.3
# the tool's right handle (the frame's right edge, halfway down) to twice the width
at 260 51
xdotool mousedown 1
at 300 51
at 400 51
at 480 51
xdotool mouseup 1
sleep 0.3
save
check "the right handle doubled the spacing and the widths ($(saved obj-2); $(saved obj-3))" \
    '[ "$(saved obj-1)" = "40 40 120" ] && [ "$(saved obj-2)" = "200 40 120" ] && [ "$(saved obj-3)" = "360 40 120" ]'
import -window root "$WORK/scaled.png" 2> /dev/null
key ctrl+z
save
check "one undo puts every box back ($(saved obj-2); $(saved obj-3))" \
    '[ "$(saved obj-2)" = "120 40 60" ] && [ "$(saved obj-3)" = "200 40 60" ]'
check "the saved group is kept" 'grep -q "boxgroups" groups.vekpat'
kill "$pid" 2> /dev/null
finish

#!/bin/sh
# The box menus and tips in vek under real X input (xdotool): the pointer
# on the left edge of "print a" brings the round button beside it; a click
# on it opens the box's action menu, whose "Messages" lists what the box
# takes, and the message chosen with the keys makes a box connected to it
# (what Ctrl+S saves says so); Escape takes the button away. Locked, the
# pointer resting on the box shows its hint in a tip below it. The Window
# menu's "Watchpoints" opens the Watchpoints window.
#   sh boxmenus.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
here=$(dirname "$0")
cp "$here/boxmenus.vekpat" menus.vekpat
"$VEK" "$WORK/menus.vekpat" > out.txt 2>&1 &
pid=$!
w=$(win menus)
[ -n "$w" ] || { fail "the patcher's window"; finish; }
# Canvas points: the canvas begins past the menu bar and the top toolbar
# (58 pixels) and the left toolbar (34) of the window's client area.
origin() {
    X=$(xwininfo -id "$w" | sed -n 's/.*Absolute upper-left X: *//p')
    Y=$(xwininfo -id "$w" | sed -n 's/.*Absolute upper-left Y: *//p')
    X=$((X + 34)) Y=$((Y + 58))
}
at() { origin; xdotool mousemove "$((X + $1))" "$((Y + $2))"; sleep 0.2; }
px() { origin; import -window root -crop "1x1+$((X + $1))+$((Y + $2))" -format "%[pixel:p{0,0}]" info:; }
until_() {
    i=0
    while ! eval "$1" && [ "$i" -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
    eval "$1"
}
lines() {
    python3 -c 'import json,sys
d=json.load(open(sys.argv[1]))
print(len(d["patcher"]["lines"]), len(d["patcher"]["boxes"]))' menus.vekpat
}
until_ '[ "$(px 110 131)" != "$(px 300 300)" ]'
bg=$(px 75 131)
at 300 300
xdotool click 1
# the left edge of the box, then the button beside it (left of x 80)
n=0
while [ "$n" -lt 10 ] && [ "$(px 75 131)" = "$bg" ]; do
    at 100 131; at 83 131; sleep 0.3; n=$((n + 1))
done
check "the round button shows beside the box" '[ "$(px 75 131)" != "$bg" ]'
import -window root "$WORK/button.png" 2> /dev/null
key Escape
check "Escape takes the button away" 'until_ "[ \"\$(px 75 131)\" = \"$bg\" ]"'
n=0
while [ "$n" -lt 10 ] && [ "$(px 75 131)" = "$bg" ]; do
    at 100 131; at 83 131; sleep 0.3; n=$((n + 1))
done
at 76 131
xdotool click 1
sleep 0.5
import -window root "$WORK/menu.png" 2> /dev/null
# the menu is centred on the button: "Messages" is 30 pixels below it,
# its list opens to the right; the first message is chosen
at 71 161
sleep 0.5
at 120 161
at 160 161
sleep 0.3
import -window root "$WORK/submenu.png" 2> /dev/null
xdotool click 1
sleep 0.5
at 300 300
xdotool click 1
sleep 0.3
before=$(stat -c %Y.%s menus.vekpat)
key ctrl+s
until_ '[ "$(stat -c %Y.%s menus.vekpat)" != "$before" ]'
sleep 0.3
check "the chosen message made a box connected to the box ($(lines))" '[ "$(lines)" = "1 2" ]'
# locked, resting on the box: the tip below it
key ctrl+e
sleep 0.3
below=$(px 110 168)
at 105 128
at 110 131
check "the hint shows in a tip below the box" 'until_ "[ \"\$(px 110 168)\" != \"$below\" ]"'
import -window root "$WORK/tip.png" 2> /dev/null
# Window > Watchpoints (the menu bar is above the toolbars)
at 241 -47
xdotool click 1
sleep 0.5
at 266 71
xdotool click 1
check "the Window menu's Watchpoints opens its window" '[ -n "$(win Watchpoints)" ]'
kill "$pid" 2> /dev/null
finish

#!/bin/sh
# The drawer of a patcher window in vek under real X input (xdotool): the
# right toolbar's console button opens the drawer on its "Vek" tab, with
# the row of tabs and the console; the "Reference" tab shows the reference
# sidebar (empty here: nothing to list) and leaves the drawer open; the
# console button shows the console again and a second click closes it. The
# console button and the console window's button beside it show different
# icons. A screenshot of the open drawer is left beside the work folder
# (vek-drawer.png).
#   sh drawer.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
here=$(dirname "$0")
cp "$here/drawer.vekpat" drawer.vekpat
"$VEK" "$WORK/drawer.vekpat" > out.txt 2>&1 &
pid=$!
w=$(win drawer)
[ -n "$w" ] || { fail "the patcher's window"; finish; }
size() { xwininfo -id "$w" | sed -n "s/.*$1: *//p"; }
origin() {
    X=$(size "Absolute upper-left X")
    Y=$(size "Absolute upper-left Y")
}
# Points from the window's client corner; the console button sits at the
# foot of the right toolbar, 18 pixels from the right and 49 from the bottom
at() { origin; xdotool mousemove "$((X + $1))" "$((Y + $2))"; sleep 0.2; }
# the width, waited for up to ten seconds to become wider (or narrower) than a width
wider() {
    i=0
    while [ "$(size Width)" -le "$1" ] && [ "$i" -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
    [ "$(size Width)" -gt "$1" ]
}
narrower() {
    i=0
    while [ "$(size Width)" -ge "$1" ] && [ "$i" -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
    [ "$(size Width)" -lt "$1" ]
}
sleep 1
W0=$(size Width)
H0=$(size Height)
# How dark the left part of the icon of a toolbar button centred at a client point is (0 to 1).
ink() {
    origin
    import -window root -crop "24x24+$((X + $1 - 12))+$((Y + $2 - 12))" png:- 2> /dev/null |
        convert - -colorspace gray -threshold 50% -trim +repage -gravity west -crop 40%x100%+0+0 +repage \
            -format "%[fx:1-mean]" info:
}
# the sidebar's console button (right toolbar) and the console window's (bottom toolbar) stand
# side by side at the bottom right: they show different icons
check "the sidebar's console button and the console window's look different" \
    'awk -v a="$(ink "$((W0 - 17))" "$((H0 - 49))")" -v b="$(ink "$((W0 - 15))" "$((H0 - 18))")" "BEGIN { exit !(a - b > 0.2 || b - a > 0.2) }"'
at "$((W0 - 18))" "$((H0 - 49))"
xdotool click 1
check "the console button opens the drawer beside the patcher" "wider $((W0 + 300))"
sleep 0.5
import -window root "$WORK/../vek-drawer.png"
# the tabs share the drawer's width: "Reference" is the second of seven
at "$((W0 + 4 + 400 * 3 / 14))" 35
xdotool click 1
check "the Reference tab leaves the drawer open" "wider $((W0 + 300))"
at "$((W0 - 18))" "$((H0 - 49))"
xdotool click 1
check "the console button shows the console again" "wider $((W0 + 300))"
sleep 0.5
# "Mappings", the sixth tab, shows the mappings window in the open drawer
at "$((W0 + 4 + 400 * 11 / 14))" 35
xdotool click 1
sleep 1
check "the Mappings tab keeps the drawer open" "wider $((W0 + 300))"
import -window root "$WORK/../vek-drawer-mappings.png"
at "$((W0 - 18))" "$((H0 - 49))"
xdotool click 1
sleep 0.5
check "the console button brings the console back" "wider $((W0 + 300))"
at "$((W0 - 18))" "$((H0 - 49))"
xdotool click 1
check "a second click on it closes the drawer open on the console" "narrower $((W0 + 100))"
finish

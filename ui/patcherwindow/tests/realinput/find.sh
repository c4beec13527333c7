#!/bin/sh
# The find bar of a patcher window in vek under real X input (xdotool):
# Ctrl+E unlocks the patcher, Ctrl+F opens the bar with the field focused,
# "print" and Return search it; Prev right after the search selects the
# last box found ("print a": boxes are found from the front), Backspace
# deletes it and Ctrl+S saves: the file keeps the other two "print" boxes
# and "+ 1". A screenshot of the open bar is left beside the work folder
# (vek-find.png).
#   sh find.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
here=$(dirname "$0")
cp "$here/find.vekpat" find.vekpat
"$VEK" "$WORK/find.vekpat" > out.txt 2>&1 &
pid=$!
w=$(win find)
[ -n "$w" ] || { fail "the patcher's window"; finish; }
size() { xwininfo -id "$w" | sed -n "s/.*$1: *//p"; }
at() {
    X=$(size "Absolute upper-left X")
    Y=$(size "Absolute upper-left Y")
    xdotool mousemove "$((X + $1))" "$((Y + $2))"
    sleep 0.2
}
has() { grep -c "\"$1\"" find.vekpat; }
sleep 1
# focus by a click on the empty canvas
at 300 300
xdotool click 1
key ctrl+e
key ctrl+f
xdotool type --delay 50 print
key Return
sleep 0.5
import -window root "$WORK/../vek-find.png"
# "Prev" follows the field and "Select All" in the bar below the top toolbar
at 234 70
xdotool click 1
sleep 0.3
key BackSpace
key ctrl+s
i=0
while [ "$(has "print a")" != 0 ] && [ "$i" -lt 50 ]; do sleep 0.2; i=$((i + 1)); done
check "Prev after the search selected the last box found, which was deleted" "[ $(has 'print a') = 0 ]"
check "the other boxes stay" "[ $(has 'print b') = 1 ] && [ $(has 'print c') = 1 ] && [ $(has '+ 1') = 1 ]"
finish

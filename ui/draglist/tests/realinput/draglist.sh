#!/bin/sh
# A drag list in vek under real X input (xdotool), owned by the test
# external's box "draglistowner" (three rows, photo mode, reorder handle):
# the owner paints the rows; a press on a row's first pixels (the reorder
# handle) sends no press to the owner, one further right does; the second
# item of a row's menu comes back as 1; "showview 1" shows the photos the
# owner paints, and a press on one reaches it; "showview 0" brings the list
# back. Screenshots beside the work folder (vek-draglist*.png).
#   sh draglist.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
here=$(dirname "$0")
cp "$here/draglist.vekpat" draglist.vekpat
cp "$DRAGLIST_EXTERNAL" .
"$VEK" "$WORK/draglist.vekpat" > out.txt 2>&1 &
pid=$!
w=$(win draglist)
[ -n "$w" ] || { fail "the patcher's window"; finish; }
said() {
    i=0
    while ! grep -q "$1" out.txt && [ "$i" -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
    grep -q "$1" out.txt
}
presses() { grep -c "draglistowner itemmousedown" out.txt; }
check "the owner paints every row" "said 'draglistowner paint 2'"
sleep 0.5
# the canvas lies past the left toolbar (34 pixels) and the menu bar and
# top toolbar (59); the list's box is at (0, 0), its rows 30 high
origin_of "$w"
cx=$((X + 34))
cy=$((Y + 59))
row() { echo $((cy + 30 * $1 + 15)); }
import -window root "$WORK/../vek-draglist.png"
check "row 0 is the owner's red" "until_pixel is $((cx + 140)) $(row 0) 'srgb(255,0,0)'"
check "row 1 is the owner's green" "until_pixel is $((cx + 140)) $(row 1) 'srgb(0,153,0)'"
xdotool mousemove $((cx + 4)) "$(row 1)" click 1
sleep 0.5
check "a press on the reorder handle reaches no owner" "[ $(presses) -eq 0 ]"
xdotool mousemove $((cx + 140)) "$(row 1)" click 1
check "a press past the handle reaches the owner" "said 'draglistowner itemmousedown 1'"
check "once" "[ $(presses) -eq 1 ]"
# a right click on row 2: its menu; the second item is chosen by keys
xdotool mousemove $((cx + 140)) "$(row 2)" click 3
i=0
while ! xdotool search --onlyvisible --name "^menu$" > /dev/null 2>&1 && [ "$i" -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
sleep 0.5
import -window root "$WORK/../vek-draglist-menu.png"
key Down
key Down
key Return
check "the menu's second item comes back as 1" "said 'draglistowner menu 2 1'"
# "showview 1" (the message box at (20, 200)): the photos, painted blue by
# the owner, in 2 columns 100 wide
click_until_not $((cx + 70)) $((cy + 211)) $((cx + 50)) "$(row 1)" 'srgb(0,153,0)' 6
import -window root "$WORK/../vek-draglist-photos.png"
check "showview 1 shows the owner's photos" "until_pixel is $((cx + 50)) $((cy + 50)) 'srgb(0,0,255)'"
xdotool mousemove $((cx + 150)) $((cy + 50)) click 1
check "a press on a photo reaches the owner" "said 'draglistowner photomousedown 1'"
click_until_not $((cx + 200)) $((cy + 211)) $((cx + 50)) $((cy + 50)) 'srgb(0,0,255)' 6
check "showview 0 brings the list back" "until_pixel is $((cx + 140)) $(row 0) 'srgb(255,0,0)'"
finish

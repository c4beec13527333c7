#!/bin/sh
# The File Preferences window opened in vek from a message box with real X
# input (xdotool): it comes up titled "File Preferences", 585 wide, its
# table 380 high with the window's toolbar strip below it, and
# a second click shows the same window rather than a new one; closed with
# Ctrl+W, the next click makes it again.
#   sh open.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
cp "$(dirname "$0")/open.vekpat" open.vekpat
"$VEK" "$WORK/open.vekpat" > out.txt 2>&1 &
pid=$!
w=$(win open)
[ -n "$w" ] || { fail "the patcher's window"; finish; }
sleep 1
X=$(xwininfo -id "$w" | sed -n 's/.*Absolute upper-left X: *//p')
Y=$(xwininfo -id "$w" | sed -n 's/.*Absolute upper-left Y: *//p')
# a click on the message box, past the menu bar and the toolbars
xdotool mousemove "$((X + 34 + 60))" "$((Y + 58 + 50))" click 1
f=$(win "File Preferences")
[ -n "$f" ] || { fail "the message opens the File Preferences window"; finish; }
sleep 1
W=$(xwininfo -id "$f" | sed -n 's/.*Width: *//p')
H=$(xwininfo -id "$f" | sed -n 's/.*Height: *//p')
check "the window is 585 wide ($W)" '[ "$W" = 585 ]'
check "the window holds the 380 high table ($H)" '[ "$H" -ge 380 ] && [ "$H" -le 420 ]'
xdotool mousemove "$((X + 34 + 60))" "$((Y + 58 + 50))" click 1
sleep 1
n=$(xdotool search --onlyvisible --name "File Preferences" 2> /dev/null | wc -l)
check "a second click shows the one window ($n)" '[ "$n" = 1 ]'
# closed, it is made again on the next click
xdotool windowactivate --sync "$f" 2> /dev/null
key ctrl+w
i=0
while xdotool search --onlyvisible --name "File Preferences" > /dev/null 2>&1 && [ "$i" -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
xdotool mousemove "$((X + 34 + 60))" "$((Y + 58 + 50))" click 1
g=$(win "File Preferences")
check "after Ctrl+W the message opens it again" '[ -n "$g" ]'
grep -q "could not make fpviewer" out.txt && fail "the table box is made"
kill "$pid" 2> /dev/null
finish

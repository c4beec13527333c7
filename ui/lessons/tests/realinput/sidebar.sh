#!/bin/sh
# The lessons sidebar in vek under real X input (xdotool): the console
# button opens the drawer, its "Lessons" tab shows the shipped lessons as
# squares by level over a list of 100-pixel rows; hovering a square shows
# its bubble, which hides itself, and a click anywhere in the second row
# ("Counting Time") opens that lesson's work patcher. Screenshots beside the work
# folder (vek-lessons*.png).
#   sh sidebar.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
here=$(dirname "$0")
cp "$here/sidebar.vekpat" sidebar.vekpat
"$VEK" "$WORK/sidebar.vekpat" > out.txt 2>&1 &
pid=$!
w=$(win sidebar)
[ -n "$w" ] || { fail "the patcher's window"; finish; }
size() { xwininfo -id "$w" | sed -n "s/.*$1: *//p"; }
origin() {
    X=$(size "Absolute upper-left X")
    Y=$(size "Absolute upper-left Y")
}
at() { origin; xdotool mousemove "$((X + $1))" "$((Y + $2))"; sleep 0.2; }
wider() {
    i=0
    while [ "$(size Width)" -le "$1" ] && [ "$i" -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
    [ "$(size Width)" -gt "$1" ]
}
sleep 1
W0=$(size Width)
H0=$(size Height)
at "$((W0 - 18))" "$((H0 - 49))"
xdotool click 1
check "the console button opens the drawer" "wider $((W0 + 300))"
sleep 0.5
# "Lessons" is the fourth of the seven tabs
at "$((W0 + 4 + 400 * 7 / 14))" 35
xdotool click 1
sleep 1.5
import -window root "$WORK/../vek-lessons.png"
# the grey levels of a strip across the drawer at a height in the window
levels() {
    origin
    import -window root -crop "380x4+$((X + W0 + 10))+$((Y + $1))" -colorspace gray -depth 8 txt:- |
        sed 1d | awk '{print $4}' | sort -u | wc -l
}
# the sidebar starts 48 pixels down the window: the first level's squares
# 27 pixels below that, then with topics the list from 162, rows 100 high
check "the sidebar shows the first level's squares" "[ $(levels 88) -ge 2 ]"
check "the first row shows its lesson's text" "[ $(levels 245) -gt 3 ]"
# hovering the first square shows its bubble (a window of its own) below
# it, hidden 2.5 s later
bubble() { xdotool search --onlyvisible --name "^lesson bubble$" 2> /dev/null | head -n 1; }
at "$((W0 + 28))" 88
sleep 0.2
at "$((W0 + 29))" 88
sleep 0.6
b=$(bubble)
import -window root "$WORK/../vek-lessons-bubble.png"
check "hovering a square shows its bubble" "[ -n \"$b\" ]"
check "the bubble is at least 130 wide" "[ -n \"$b\" ] && [ \$(xwininfo -id $b | sed -n 's/.*Width: *//p') -ge 130 ]"
sleep 3
check "the bubble hides itself 2.5 s later" "[ -z \"\$(bubble)\" ]"
at "$((W0 + 60))" 400
xdotool click 1
l=$(win "lesson Counting Time")
check "a click in the second row opens its lesson" "[ -n \"$l\" ]"
import -window root "$WORK/../vek-lessons-opened.png"
check "vek keeps running" "kill -0 $pid"
finish

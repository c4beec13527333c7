#!/bin/sh
# The snapshots sidebar in vek under real X input (xdotool): the drawer's
# "Snapshots" tab shows the patcher's snapshots (nothing is selected, and a
# parameter makes the patcher take snapshots); a click on "New..." takes one
# while the number holds 42, which then shows as a row; after "77" the
# click on the row's marker restores it and the number prints 42 again.
# Screenshots beside the work folder (vek-snapshots*.png).
#   sh snapshots.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
here=$(dirname "$0")
cp "$here/snapshots.vekpat" snapshots.vekpat
"$VEK" "$WORK/snapshots.vekpat" > out.txt 2>&1 &
pid=$!
w=$(win snapshots)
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
# the count of lines of vek's output that say "vol: N", waited for up to ten seconds to reach a count
printed() {
    i=0
    while [ "$(grep -c "vol: $1" out.txt)" -lt "$2" ] && [ "$i" -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
    [ "$(grep -c "vol: $1" out.txt)" -ge "$2" ]
}
# a screenshot of the drawer's list, as text (one grey level a pixel)
list() { import -window "$w" -crop "300x120+$((W0 + 4))+$1" -colorspace gray -depth 8 txt:- | sed 1d | cut -d' ' -f4; }
check "the number starts at 42" "printed 42 1"
sleep 1
W0=$(size Width)
H0=$(size Height)
at "$((W0 - 18))" "$((H0 - 49))"
xdotool click 1
check "the console button opens the drawer" "wider $((W0 + 300))"
sleep 0.5
# "Snapshots" is the fifth of the seven tabs
at "$((W0 + 4 + 400 * 9 / 14))" 35
xdotool click 1
sleep 1
# the list's rows, 24 pixels each, start 48 pixels down the drawer: the
# header, then one row a snapshot, then "New..."
row() { echo $((48 + 24 * $1 + 12)); }
# the grey levels in a strip of a list row, from a screenshot of the window
levels() {
    origin
    import -window root -crop "200x16+$((X + W0 + 60))+$((Y + $(row "$1") - 8))" -colorspace gray -depth 8 txt:- |
        sed 1d | awk '{print $4}' | sort -u | wc -l
}
check "the sidebar lists New... under the header, and nothing below" "[ $(levels 2) -le 2 ]"
at "$((W0 + 100))" "$(row 1)"
xdotool click 1
i=0
while [ "$(levels 2)" -le 2 ] && [ "$i" -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
check "a click on New... takes a snapshot: New... moves down a row" "[ $(levels 2) -gt 2 ]"
import -window root "$WORK/../vek-snapshots.png"
# the message 77, clicked in the patcher (which opens locked)
at 176 149
xdotool click 1
check "the number changes to 77" "printed 77 1"
# the current-snapshot marker of the first row restores it
at "$((W0 + 4 + 20))" "$(row 1)"
xdotool click 1
check "a click on the snapshot's marker restores 42" "printed 42 2"
import -window root "$WORK/../vek-snapshots-restored.png"
finish

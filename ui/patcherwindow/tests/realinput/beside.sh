#!/bin/sh
# A tool window's first place in vek under a window manager and real X
# input (xdotool): the Watchpoints window and the inspector window, opened
# from a patcher that stands where their own first places would cover it,
# open beside the patcher, on the screen, without covering it.
#   sh beside.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
cp "$(dirname "$0")/beside.vekpat" beside.vekpat
"$VEK" "$WORK/beside.vekpat" > out.txt 2>&1 &
pid=$!
w=$(win beside)
[ -n "$w" ] || { fail "the patcher's window"; finish; }
sleep 1
# left, top, right and bottom of a window's client area
edges() { xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
    /Width/ {w = $NF} /Height/ {h = $NF} END {print x, y, x + w, y + h}'; }
set -- $(edges "$w")
pl=$1 pt=$2 pr=$3 pb=$4
# the message box, in the canvas past the menu bar and the toolbars
xdotool mousemove "$((pl + 34 + 60))" "$((pt + 58 + 30))" click 1
t=$(win Watchpoints)
[ -n "$t" ] || { fail "the message opens the Watchpoints window"; finish; }
sleep 1
set -- $(edges "$t")
tl=$1 tt=$2 tr=$3 tb=$4
check "the Watchpoints window ($tl $tt $tr $tb) opens right of the patcher ($pl $pt $pr $pb)" '[ "$tl" -gt "$pr" ]'
check "and on the screen" '[ "$tr" -le 1280 ] && [ "$tt" -ge 0 ] && [ "$tb" -le 800 ]'
# Ctrl+E unlocks the patcher, a click selects the message box and Ctrl+I
# opens the inspector window on it
xdotool windowactivate --sync "$w" 2> /dev/null
xdotool mousemove "$((pl + 34 + 300))" "$((pt + 58 + 200))" click 1
key ctrl+e
xdotool mousemove "$((pl + 34 + 60))" "$((pt + 58 + 30))" click 1
sleep 0.3
key ctrl+i
n=$(win inspector)
[ -n "$n" ] || { fail "Ctrl+I opens the inspector"; finish; }
sleep 1
set -- $(edges "$n")
nl=$1 nt=$2 nr=$3 nb=$4
check "the inspector ($nl $nt $nr $nb) opens right of the patcher" '[ "$nl" -gt "$pr" ]'
check "and on the screen" '[ "$nr" -le 1280 ] && [ "$nt" -ge 0 ] && [ "$nb" -le 800 ]'
import -window root "$WORK/../vek-beside.png" 2> /dev/null
kill "$pid" 2> /dev/null
finish

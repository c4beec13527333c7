#!/bin/sh
# The MIDI setup window's place in vek under a window manager and real X
# input (xdotool): opened from a message box, dragged by its title bar
# 100 pixels right and down, closed with Ctrl+W and opened again, it comes
# back where it was dragged to, twice over.
#   sh place.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
cp "$(dirname "$0")/place.vekpat" place.vekpat
"$VEK" "$WORK/place.vekpat" > out.txt 2>&1 &
pid=$!
w=$(win place)
[ -n "$w" ] || { fail "the patcher's window"; finish; }
sleep 1
# X and Y: the client area's corner of a window
corner() {
    X=$(xwininfo -id "$1" | sed -n 's/.*Absolute upper-left X: *//p')
    Y=$(xwininfo -id "$1" | sed -n 's/.*Absolute upper-left Y: *//p')
}
# a click on the message box, past the menu bar and the toolbars
open_setup() {
    corner "$w"
    xdotool mousemove "$((X + 34 + 60))" "$((Y + 58 + 50))" click 1
    m=$(win "MIDI Setup")
    sleep 1
}
open_setup
[ -n "$m" ] || { fail "the message opens the MIDI setup window"; finish; }
for round in 1 2; do
    corner "$m"
    x0=$X y0=$Y
    xdotool mousemove "$((X + 100))" "$((Y - 10))" mousedown 1
    sleep 0.2
    xdotool mousemove "$((X + 150))" "$((Y + 40))"
    sleep 0.2
    xdotool mousemove "$((X + 200))" "$((Y + 90))"
    sleep 0.2
    xdotool mouseup 1
    sleep 0.5
    corner "$m"
    moved="$X $Y"
    check "round $round: the title bar drags the window from $x0 $y0 to $moved" '[ "$moved" = "$((x0 + 100)) $((y0 + 100))" ]'
    xdotool windowactivate --sync "$m" 2> /dev/null
    key ctrl+w
    i=0
    while xdotool search --onlyvisible --name "MIDI Setup" > /dev/null 2>&1 && [ "$i" -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
    open_setup
    [ -n "$m" ] || { fail "round $round: the message opens the window again"; finish; }
    corner "$m"
    check "round $round: it opens again at $X $Y, where it was dragged to" '[ "$X $Y" = "$moved" ]'
done
kill "$pid" 2> /dev/null
finish

#!/bin/sh
# The toolbar controls of a patcher window in vek under real X input
# (xdotool) and screenshots: the zoom item's menu zooms the canvas, the
# transport item starts the transport and lights the beats as they pass,
# and Return in the search field of a window without an owner says that
# there is no documentation browser.
# Prints one "ok"/"FAIL" line per step and ends with "done".
#   sh toolbaritems.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
HERE=$(dirname "$0")
cp "$HERE/toolbaritems.vekpat" "$WORK/tb.vekpat"

"$VEK" "$WORK/tb.vekpat" > "$WORK/out.txt" 2>&1 &
pid=$!
w=$(win "tb")
check "the patcher's window opens" '[ -n "$w" ]'
xdotool windowactivate --sync "$w" 2> /dev/null
eval "$(xdotool getwindowgeometry --shell "$w")"
# the client's own corner: under a window manager xdotool's counts the frame
X=$(xwininfo -id "$w" | sed -n 's/.*Absolute upper-left X: *//p')
Y=$(xwininfo -id "$w" | sed -n 's/.*Absolute upper-left Y: *//p')
# the colour (rrggbb) of the window's pixel at x, y
pixel() {
    import -window root -crop "1x1+$((X + $1))+$((Y + $2))" -depth 8 txt:- 2> /dev/null |
        sed -n 's/.*#\([0-9A-Fa-f]\{6\}\).*/\1/p' | tr 'a-f' 'A-F'
}
# waits (up to 10 s) until the pixel at x, y is (not, with "!") colour c
until_pixel() {
    n=0
    while [ "$n" -lt 50 ]; do
        p=$(pixel "$1" "$2")
        if [ "$3" = "!" ]; then [ "$p" != "$4" ] && return 0; else [ "$p" = "$3" ] && return 0; fi
        sleep 0.2; n=$((n + 1))
    done
    return 1
}
# the canvas starts below the menu bar and the top toolbar, right of the left one
top=$((24 + 34))
# the red box, 40 wide in the canvas's middle (250, 150), which zooming keeps
until_pixel $((34 + 250)) $((top + 150)) FF0000
check "the red box shows at 100%" '[ "$(pixel $((34 + 250)) $((top + 150)))" = FF0000 ]'
check "and not at canvas 215, 115" '[ "$(pixel $((34 + 215)) $((top + 115)))" != FF0000 ]'

# the zoom item, fifth in the bottom toolbar: its menu drops below the
# text, 16 pixels an entry; 200% is the 7th
entry=$((HEIGHT - 3 + 6 * 16))
under=$(pixel 150 "$entry")
xdotool mousemove $((X + 125)) $((Y + HEIGHT - 18)) click 1
# the menu is open once the entry's pixel changes (a loaded machine can
# take longer than a fixed pause)
until_pixel 150 "$entry" ! "$under"
sleep 0.3
xdotool mousemove $((X + 150)) $((Y + entry))
sleep 0.3
xdotool click 1
check "choosing 200% zooms the canvas" 'until_pixel $((34 + 215)) $((top + 115)) FF0000'

# the transport item, left of the search field at the top toolbar's end;
# lit, a beat's segment takes the active window's "toolbar_enabled_off"
cx=$((WIDTH - 160 - 17))
cy=$((24 + 17))
# the lit segment, 1 to 4 clockwise from 12 o'clock, or 0
lit() {
    for s in "1 7 -7" "2 7 7" "3 -7 7" "4 -7 -7"; do
        set -- $s
        [ "$(pixel $((cx + $2)) $((cy + $3)))" = 303030 ] && { echo "$1"; return; }
    done
    echo 0
}
# waits (up to 10 s) until lit answers other than $1
until_lit_not() {
    n=0
    while [ "$n" -lt 50 ]; do
        [ "$(lit)" != "$1" ] && return 0
        sleep 0.2; n=$((n + 1))
    done
    return 1
}
check "a stopped transport lights no beat" '[ "$(lit)" = 0 ]'
xdotool mousemove $((X + cx)) $((Y + cy)) click 1
check "a click starts the transport: a beat lights" 'until_lit_not 0'
first=$(lit)
check "and the beats pass: another lights" 'until_lit_not "$first"'
xdotool mousemove $((X + cx)) $((Y + cy)) click 1
n=0
while [ "$(lit)" != 0 ] && [ "$n" -lt 50 ]; do sleep 0.2; n=$((n + 1)); done
check "a second click pauses it" '[ "$(lit)" = 0 ]'

# the search field: typing searches nothing, Return says what is missing
xdotool mousemove $((X + WIDTH - 80)) $((Y + cy)) click 1
sleep 0.3
xdotool type --delay 50 "abc"
key Return
n=0
while ! grep -q "no documentation browser" "$WORK/out.txt" && [ "$n" -lt 50 ]; do sleep 0.2; n=$((n + 1)); done
check "Return without an owner says there is no browser" 'grep -q "no documentation browser to search for abc" "$WORK/out.txt"'
kill "$pid" 2> /dev/null
wait "$pid" 2> /dev/null
finish

#!/bin/sh
# The calendar window in vek under real X input (xdotool): a click on the
# right toolbar's calendar item opens a 240 x 270 window at the canvas's
# right edge, 35 below its top; its "Stream View" tab replaces the month
# grid, a second click on the item closes it, the next one shows the stream
# again, and a click outside closes it.
# Prints one "ok"/"FAIL" line per step and ends with "done".
#   sh calendarwindow.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
cat > "$WORK/cal.vekpat" << 'PATCH'
{"patcher": {"fileversion": 1, "rect": [100, 100, 500, 334], "boxes": [], "lines": []}}
PATCH
"$VEK" "$WORK/cal.vekpat" > "$WORK/out.txt" 2>&1 &
pid=$!
w=$(win "cal")
check "the patcher's window opens" '[ -n "$w" ]'
xdotool windowactivate --sync "$w" 2> /dev/null
eval "$(xdotool getwindowgeometry --shell "$w")"
X=$(xwininfo -id "$w" | sed -n 's/.*Absolute upper-left X: *//p')
Y=$(xwininfo -id "$w" | sed -n 's/.*Absolute upper-left Y: *//p')
# the calendar item: the fourth place of the right toolbar, below the top toolbar
ix=$((X + WIDTH - 17)); iy=$((Y + 139))
# the visible 240 x 270 window's "x y", or nothing
popup() {
    for p in $(xdotool search --onlyvisible --name "" 2> /dev/null); do
        g=$(xwininfo -id "$p" 2> /dev/null)
        if echo "$g" | grep -q "Width: 240" && echo "$g" | grep -q "Height: 270"; then
            echo "$(echo "$g" | sed -n 's/.*Absolute upper-left X: *//p') $(echo "$g" | sed -n 's/.*Absolute upper-left Y: *//p')"
            return
        fi
    done
}
until_popup() { n=0; while [ "$n" -lt 25 ]; do p=$(popup); [ "$1" = open ] && [ -n "$p" ] && return 0;
    [ "$1" = closed ] && [ -z "$p" ] && return 0; sleep 0.2; n=$((n + 1)); done; return 1; }
xdotool mousemove "$ix" "$iy" click 1
check "a click on the calendar item opens the window" 'until_popup open'
set -- $(popup)
px=$1; py=$2
# the canvas: right of the left toolbar (34), left of the right one, below the menu bar and top toolbar (58)
check "at the canvas's right edge, 35 below its top ($px, $py)" \
    '[ "$px" -eq $((X + WIDTH - 34 - 240)) ] && [ "$py" -eq $((Y + 58 + 35)) ]'
grid=$(steady_pixel $((px + 120)) $((py + 45)))
xdotool mousemove $((px + 180)) $((py + 15)) click 1
check "the Stream View tab replaces the month grid" 'until_pixel not $((px + 120)) $((py + 45)) "$grid"'
stream=$(steady_pixel $((px + 120)) $((py + 45)))
xdotool mousemove "$ix" "$iy" click 1
check "a second click on the item closes it" 'until_popup closed'
xdotool mousemove "$ix" "$iy" click 1
check "the next click opens it again" 'until_popup open'
check "showing the stream, chosen before" 'until_pixel is $((px + 120)) $((py + 45)) "$stream"'
xdotool mousemove $((X + 100)) $((Y + 200)) click 1
check "a click outside closes it" 'until_popup closed'
kill -9 "$pid" 2> /dev/null
wait "$pid" 2> /dev/null
finish

#!/bin/sh
# The README's first walk-through in vek under real X input (xdotool):
# open the example, unlock, place an object box with "n" and type
# "print me", connect the message box to it, lock, click the message box,
# save, and run the saved patcher headless with vekrun (VEKRUN). Prints
# one "ok"/"FAIL" line per step and ends with "done".
#   sh walkthrough.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"

cp "$EXAMPLE" "$WORK/walk.vekpat"
"$VEK" "$WORK/walk.vekpat" > "$WORK/out.txt" 2>&1 &
pid=$!
w=$(win "^walk$")
check "the example opens in its window" '[ -n "$w" ]'
[ -n "$w" ] || finish
# Waits up to 10 s for a line of vek's output.
posted() {
    i=0
    while [ "$i" -lt 100 ]; do
        [ "$(grep -c "^$1\$" "$WORK/out.txt")" -ge "${2:-1}" ] && return 0
        sleep 0.1; i=$((i + 1))
    done
    return 1
}
check "it runs: the load bang prints hello world" 'posted "hello: hello world"'
# The message box "hello world" is at 200,100 in the patcher (below the
# 60-pixel bars); focus goes to the window by a click on an empty spot.
at "$w" 300 250; xdotool click 1; sleep 0.3
white=$(steady_pixel "$((X + 420))" "$((Y + 300))")
key ctrl+e
origin_of "$w"
check "Ctrl+E unlocks: the canvas lightens" 'until_pixel not "$((X + 420))" "$((Y + 300))" "$white"'
at "$w" 300 250
key n
xdotool type "print me"; sleep 0.3
at "$w" 450 300; xdotool click 1; sleep 0.5
# From the message box's outlet (bottom left) to the new box's inlet.
origin_of "$w"
xdotool mousemove $((X + 239)) $((Y + 177)) mousedown 1 mousemove $((X + 270)) $((Y + 220)) \
    sleep 0.1 mousemove $((X + 308)) $((Y + 253)) sleep 0.2 mouseup 1
sleep 0.5
key ctrl+e
at "$w" 270 168; xdotool click 1
check "locked, a click on the message box reaches the new box" 'posted "me: hello world"'
key ctrl+s
i=0
while ! grep -q '"print me"' "$WORK/walk.vekpat" && [ "$i" -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
check "Ctrl+S saves the new box" 'grep -q "\"print me\"" "$WORK/walk.vekpat"'
"$VEKRUN" "$WORK/walk.vekpat" > "$WORK/headless.txt" 2>&1
check "vekrun runs the saved patcher" 'grep -qx "me: hello world" "$WORK/headless.txt" && grep -qx "answer: 42" "$WORK/headless.txt"'
finish

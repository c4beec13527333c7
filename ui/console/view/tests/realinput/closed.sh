#!/bin/sh
# A console the user closes stays closed, in vek under real X input
# (xdotool) and a window manager: the console opens at the first start,
# the window manager's close (Alt+F4) closes it, a click on "; vek quit"
# quits, and the second start opens the patcher without the console; the
# saved preferences hold "vekatstartup" off.
#   sh closed.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
here=$(dirname "$0")
cp "$here/closed.vekpat" closed.vekpat
start() { "$VEK" "$WORK/closed.vekpat" >> out.txt 2>&1 & pid=$!; }
# Waits up to 30 s for vek to end.
ended() {
    i=0
    while kill -0 "$pid" 2> /dev/null && [ "$i" -lt 300 ]; do sleep 0.1; i=$((i + 1)); done
    ! kill -0 "$pid" 2> /dev/null
}
gone() {
    i=0
    while xdotool search --onlyvisible --name "$1" > /dev/null 2>&1 && [ "$i" -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
    ! xdotool search --onlyvisible --name "$1" > /dev/null 2>&1
}
quit() {
    eval "$(xdotool getwindowgeometry --shell "$1")"
    xdotool mousemove "$((X + 34 + 50))" "$((Y + 34 + 41))" click 1
}
start
console=$(win "^Vek Console$")
p=$(win "^closed$")
check "the first start opens the console" '[ -n "$console" ] && [ -n "$p" ]'
xdotool windowactivate --sync "$console" 2> /dev/null
sleep 0.3
key alt+F4
check "Alt+F4 closes the console" 'gone "^Vek Console$"'
sleep 0.5
quit "$p"
check "a click on \"; vek quit\" quits" 'ended'
prefs=$(find "$HOME" -name vekpreferences.vekpref | head -n 1)
check "the saved preferences hold vekatstartup off" \
    'tr -d " \n\t" < "$prefs" | grep -q "\"vekatstartup\":\[*0"'
start
p=$(win "^closed$")
sleep 2
check "the second start opens the patcher and not the console" \
    '[ -n "$p" ] && ! xdotool search --onlyvisible --name "^Vek Console$" > /dev/null 2>&1'
finish

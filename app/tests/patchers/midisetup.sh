#!/bin/sh
# Drives vek on midisetup.vekpat with real X input (xdotool): a click on the
# message "; vek midisetup" opens the "MIDI Setup" window (its geometry is
# printed), closing it and clicking again opens it where it was; a double
# click on the dvwindow box opens its "Dictionary" window; Ctrl+Q quits.
#   sh midisetup.sh VEK WORK     (the patcher is in WORK)
. "$(dirname "$0")/vekdriver.sh"
start_vek midisetup
heard "ready: bang"
eval "$(xdotool getwindowgeometry --shell "$wid")"
# points in the canvas, past the frame's left toolbar and the menu bar and top toolbar
at() { xdotool mousemove "$((X + 35 + $1))" "$((Y + 58 + $2))"; sleep 0.2; }
# the window named $1 once it shows, clicking at $2 $3 until it does (input is at times lost under load)
window_after_click() {
  t=0; w=""
  while [ -z "$w" ] && [ "$t" -lt 5 ]; do
    at "$2" "$3"; xdotool click ${4:-1}
    w=$(timeout 6 xdotool search --sync --onlyvisible --name "$1" | head -n 1)
    t=$((t + 1))
  done
  echo "$w"
}
midi=$(window_after_click "MIDI Setup" 30 30)
[ -n "$midi" ] || { echo "no MIDI Setup window"; kill -9 "$pid"; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$midi" | sed 's/^/M/')"
echo "midi setup at $MX $MY size $MWIDTH $MHEIGHT bottom $((MY + MHEIGHT))"
# a click on the window's empty rows gives it the keyboard, then Ctrl+W closes it
xdotool mousemove "$((MX + 200))" "$((MY + MHEIGHT - 20))"; sleep 0.2; xdotool click 1; sleep 0.3
xdotool key ctrl+w
n=0
while xdotool search --onlyvisible --name "MIDI Setup" > /dev/null 2>&1 && [ "$n" -lt 50 ]; do sleep 0.1; n=$((n + 1)); done
xdotool search --onlyvisible --name "MIDI Setup" > /dev/null 2>&1 && echo "the window stayed" || echo "midi setup closed"
midi=$(window_after_click "MIDI Setup" 30 30)
[ -n "$midi" ] && echo "midi setup again"
dict=$(window_after_click "Dictionary" 40 110 "--repeat 2 --delay 80 1")
[ -n "$dict" ] && echo "dictionary window shown"
t=0
while kill -0 "$pid" 2> /dev/null && [ "$t" -lt 5 ]; do
  at 300 250; xdotool click 1; xdotool key ctrl+q
  n=0
  while kill -0 "$pid" 2> /dev/null && [ "$n" -lt 20 ]; do sleep 0.1; n=$((n + 1)); done
  t=$((t + 1))
done
wait_exit

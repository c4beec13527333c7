#!/bin/sh
# Drives vek on debugger.vekpat with real X input (xdotool): at load tracing
# goes on; a click on "go" sends through a cord whose watchpoint breaks, so
# "print got" hears nothing while the message is held; Ctrl+Q then only
# explains why not (the alert's window); a click on "; vek tracecontinue"
# lets the message go on.
#   sh debugger.sh VEK WORK     (the patcher is in WORK)
. "$(dirname "$0")/vekdriver.sh"
start_vek debugger
heard "ready: bang"
eval "$(xdotool getwindowgeometry --shell "$wid")"
at() { xdotool mousemove "$((X + 35 + $1))" "$((Y + 58 + $2))"; sleep 0.2; }
at 35 131
xdotool click 1
sleep 1
grep -q "got: go" "$WORK/out.txt" && echo "not held"
# under load a key that follows posted lines is at times lost: ask until the alert shows
t=0
until [ -n "$alert" ] || [ "$t" -ge 5 ]; do
  xdotool key --window "$wid" ctrl+q
  alert=$(timeout 4 xdotool search --sync --onlyvisible --name "Quitting is not possible now" | head -n 1)
  t=$((t + 1))
done
[ -n "$alert" ] && echo "alert shown"
sleep 0.5
kill -0 "$pid" 2> /dev/null && echo "alive after quit"
import -window root "$WORK/shot.png" 2> /dev/null
xdotool key Return
sleep 0.5
at 260 131
xdotool click 1
heard "got: go"
quit_vek

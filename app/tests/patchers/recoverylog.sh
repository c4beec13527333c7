#!/bin/sh
# Drives vek on recoverylog.vekpat with real X input (xdotool): a click on
# the canvas, edit mode, select all, then three arrow presses, each an undo
# step; once the third has reached the recovery log, vek is killed as a
# crash would end it. The log is copied to WORK/log.txt.
#   sh recoverylog.sh VEK WORK LOGS     (LOGS: the folder of the logs)
LOGS=$3
. "$(dirname "$0")/vekdriver.sh"
start_vek recoverylog
sleep 1
eval "$(xdotool getwindowgeometry --shell "$wid")"
xdotool mousemove "$((X + 400))" "$((Y + 300))" click 1
sleep 0.3
xdotool key ctrl+e; sleep 0.3
xdotool key ctrl+a; sleep 0.3
# the size of the log, 0 while there is none
logsize() {
  log=$(find "$LOGS" -name 'stack-*.log' 2> /dev/null | head -n 1)
  if [ -n "$log" ]; then wc -c < "$log"; else echo 0; fi
}
# each press waits (up to 10 s) until the log has taken its step
for k in 1 2 3; do
  before=$(logsize)
  xdotool key Right
  i=0
  while [ "$(logsize)" = "$before" ] && [ "$i" -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
done
i=0
while [ "$i" -lt 100 ]; do
  log=$(find "$LOGS" -name 'stack-*.log' 2> /dev/null | head -n 1)
  [ -n "$log" ] && [ "$(wc -l < "$log")" -ge 3 ] && break
  sleep 0.1; i=$((i + 1))
done
kill -9 "$pid"
wait "$pid" 2> /dev/null
ls "$LOGS" > "$WORK/logs.txt" 2>&1
[ -n "$log" ] && cp "$log" "$WORK/log.txt"
echo "vek killed"

#!/bin/sh
# Drives vek on widgets.vekpat with real X input (xdotool) and a screenshot:
# the pointer enters the box named "target", moves on it and leaves it;
# print's popup, banged by the external every 100 ms, shows its activity
# light (255, 230, 128) next to its box;
# a click on the close button box "closer" reaches its client, which quits.
# The test external beside the patcher posts what it hears.
#   sh widgets.sh VEK WORK     (the patcher and the external are in WORK)
VEK=$1
WORK=$2
"$VEK" "$WORK/widgets.vekpat" > "$WORK/out.txt" 2>&1 &
pid=$!
wid=$(timeout 30 xdotool search --sync --onlyvisible --name widgets | head -n 1)
if [ -z "$wid" ]; then
  echo "no window"; kill "$pid"; exit 1
fi
sleep 1
eval "$(xdotool getwindowgeometry --shell "$wid")"
at() { xdotool mousemove "$((X + $1))" "$((Y + $2))"; sleep 0.4; }
at 200 20
at 200 160
at 210 170
at 200 20
import -window root "$WORK/shot.png"
convert "$WORK/shot.png" -define histogram:unique-colors=true -format %c histogram:info:- > "$WORK/colours.txt"
at 330 350
xdotool click 1
i=0
while kill -0 "$pid" 2> /dev/null && [ "$i" -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
if kill -0 "$pid" 2> /dev/null; then
  echo "vek did not quit"; kill "$pid"; exit 1
fi
wait "$pid"
echo "vek exited with $?"

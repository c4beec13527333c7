#!/bin/sh
# Drives vek on widgets.vekpat with real X input (xdotool) and a screenshot:
# the pointer enters the box named "target", moves on it and leaves it;
# print's popup, banged by the external every 100 ms, shows its activity
# light (255, 230, 128) next to its box;
# a click on the close button box "closer" reaches its client, which quits.
# The test external beside the patcher posts what it hears.
#   sh widgets.sh VEK WORK     (the patcher and the external are in WORK)
. "$(dirname "$0")/vekdriver.sh"
start_vek widgets
# the first tick shows the patcher runs and its window has been drawn
heard "tick: bang"
eval "$(xdotool getwindowgeometry --shell "$wid")"
# points in the canvas, past the frame's left and top toolbars (34 pixels each)
at() { xdotool mousemove "$((X + 34 + $1))" "$((Y + 34 + $2))"; sleep 0.2; }
at 200 20
at 200 160
heard "boxmouseenter target"
at 210 170
heard "boxmousemove target"
at 200 20
heard "boxmouseleave target"
# the popup's light comes with the next bang: look until it is on screen
n=0
while [ "$n" -lt 20 ]; do
  import -window root "$WORK/shot.png"
  convert "$WORK/shot.png" -define histogram:unique-colors=true -format %c histogram:info:- > "$WORK/colours.txt"
  grep -q "#FFE680" "$WORK/colours.txt" && break
  sleep 0.2; n=$((n + 1))
done
at 330 350
xdotool click 1
wait_exit

#!/bin/sh
# Drives vek on datatest.vekpat with real X input (xdotool) and screenshots:
# at load "list 2 5" makes the fcb box output 2 5 30; the cells of the
# jdatatest and fcb boxes show their clients' colours; the pointer entering
# the jdatatest box makes it post "boxmouseenter"; a double click on the
# text cell of row 2, column "five", and "7.5" typed with Return send the
# value to the box, which posts "some other value row 2"; Ctrl+Q quits.
#   sh datatest.sh VEK WORK     (the patcher is in WORK)
. "$(dirname "$0")/vekdriver.sh"
start_vek datatest
# waits (up to 10 s) until the screen shows the colour (#RRGGBB)
shows() {
  n=0
  while [ "$n" -lt 50 ]; do
    import -window root "$WORK/shot.png"
    convert "$WORK/shot.png" -define histogram:unique-colors=true -format %c histogram:info:- > "$WORK/colours.txt"
    grep -q "$1" "$WORK/colours.txt" && { echo "shown $1"; return; }
    sleep 0.2; n=$((n + 1))
  done
}
heard "ready: bang"
eval "$(xdotool getwindowgeometry --shell "$wid")"
# points in the canvas, past the frame's left toolbar and the menu bar and top toolbar
at() { xdotool mousemove "$((X + 35 + $1))" "$((Y + 58 + $2))"; sleep 0.2; }
# the table's "two" column on even rows, the grid's odd columns on even rows
shows "#D7E889"
shows "#B2CCCC"
at 200 20
at 150 150
heard "boxmouseenter"
# the text cell of row 2 in column "five" (header 40, section header and
# row 1 above it, 18 pixels each; five columns of 50)
at 240 145
xdotool click --repeat 2 --delay 80 1
sleep 0.3
xdotool type --delay 60 "7.5"
xdotool key Return
heard "some other value row 2"
quit_vek

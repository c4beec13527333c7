#!/bin/sh
# Drives vek on datatest.vekpat with real X input (xdotool) and screenshots:
# the pointer entering the jdatatest box makes it post "boxmouseenter";
# the table's cells show their client's colours; a click on "list 2 5"
# makes the fcb box output 2 5 30 and paint that cell selected; a click on
# "; vek quit" quits.
#   sh datatest.sh VEK WORK     (the patcher is in WORK)
VEK=$1
WORK=$2
"$VEK" "$WORK/datatest.vekpat" > "$WORK/out.txt" 2>&1 &
pid=$!
wid=$(timeout 30 xdotool search --sync --onlyvisible --name datatest | head -n 1)
if [ -z "$wid" ]; then
  echo "no window"; kill "$pid"; exit 1
fi
# waits (up to 10 s) until vek has printed TEXT
heard() {
  n=0
  while ! grep -q "$1" "$WORK/out.txt" && [ "$n" -lt 100 ]; do sleep 0.1; n=$((n + 1)); done
}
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
# the "two" column's colour on even rows, and the grid's cells
shows "#D7E889"
at 200 20
at 150 150
heard "boxmouseenter"
at 390 311
xdotool click 1
heard "grid: 2 5 30"
# the selected cell's grey
shows "#ABABAB"
at 40 351
xdotool click 1
i=0
while kill -0 "$pid" 2> /dev/null && [ "$i" -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
if kill -0 "$pid" 2> /dev/null; then
  echo "vek did not quit"; kill "$pid"; exit 1
fi
wait "$pid"
echo "vek exited with $?"

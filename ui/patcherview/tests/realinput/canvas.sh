# Sourced by the canvas drivers after realinput.sh. open_copy FILE NAME
# copies the patcher FILE to NAME.vekpat in WORK, starts vek on it (pid)
# and finds its window (w); then origin, at X Y and px X Y work in canvas
# points, and until_ CONDITION waits up to ten seconds for a condition.
open_copy() {
    cp "$1" "$2.vekpat"
    "$VEK" "$WORK/$2.vekpat" > out.txt 2>&1 &
    pid=$!
    w=$(win "$2")
    [ -n "$w" ] || { fail "the patcher's window"; finish; }
}
# The canvas begins past the menu bar and the top toolbar (58 pixels) and
# the left toolbar (34) of the window's client area.
origin() {
    X=$(xwininfo -id "$w" | sed -n 's/.*Absolute upper-left X: *//p')
    Y=$(xwininfo -id "$w" | sed -n 's/.*Absolute upper-left Y: *//p')
    X=$((X + 34)) Y=$((Y + 58))
}
at() { origin; xdotool mousemove "$((X + $1))" "$((Y + $2))"; sleep 0.1; }
px() { origin; import -window root -crop "1x1+$((X + $1))+$((Y + $2))" -format "%[pixel:p{0,0}]" info:; }
until_() {
    i=0
    while ! eval "$1" && [ "$i" -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
    eval "$1"
}

# Sourced by the canvas drivers after realinput.sh: open_patcher SOURCE COPY
# copies the patcher file into WORK, opens it in vek ($pid) and finds its
# window ($w, named after the copy); then canvas points for at (move the
# pointer) and px (a pixel's colour), and until_ to wait for a condition.
open_patcher() {
    cp "$1" "$2.vekpat"
    "$VEK" "$WORK/$2.vekpat" > out.txt 2>&1 &
    pid=$!
    w=$(win "$2")
    [ -n "$w" ] || { fail "the patcher's window"; finish; }
}
# Canvas points: the canvas begins past the menu bar and the top toolbar
# (58 pixels) and the left toolbar (34) of the window's client area.
origin() {
    X=$(xwininfo -id "$w" | sed -n 's/.*Absolute upper-left X: *//p')
    Y=$(xwininfo -id "$w" | sed -n 's/.*Absolute upper-left Y: *//p')
    X=$((X + 34)) Y=$((Y + 58))
}
at() { origin; xdotool mousemove "$((X + $1))" "$((Y + $2))"; sleep 0.1; }
px() { origin; import -window root -crop "1x1+$((X + $1))+$((Y + $2))" -format "%[pixel:p{0,0}]" info:; }
# waits up to ten seconds for a condition
until_() {
    i=0
    while ! eval "$1" && [ "$i" -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
    eval "$1"
}

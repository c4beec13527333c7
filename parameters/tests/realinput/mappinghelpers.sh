# Sourced by the mapping drivers after realinput.sh, with their folder in
# "here": vek started on the mapping patcher (its window in "w"), points and
# pixels of the window, the type colours, the map written by "w", and
# locking the window.
open_patcher() {
    sed "s#WORKDIR#$WORK#" "$here/mapping.vekpat" > mapping.vekpat
    "$VEK" "$WORK/mapping.vekpat" > out.txt 2>&1 &
    pid=$!
    w=$(win mapping)
    [ -n "$w" ] || { fail "the patcher's window"; finish; }
}
# Points of the window from its client area's corner (where the menu bar
# begins, with or without a window manager's frame): the "level" box, the
# disabled box, the canvas's edge.
origin() {
    X=$(xwininfo -id "$w" | sed -n 's/.*Absolute upper-left X: *//p')
    Y=$(xwininfo -id "$w" | sed -n 's/.*Absolute upper-left Y: *//p')
}
at() { origin; xdotool mousemove "$((X + $1))" "$((Y + $2))"; sleep 0.2; }
px() { origin; import -window root -crop "1x1+$((X + $1))+$((Y + $2))" -format "%[pixel:p{0,0}]" info:; }
shows() {
    i=0
    while seen=$(px "$1" "$2"); [ "$seen" != "$3" ] && [ "$i" -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
    [ "$seen" = "$3" ]
}
# Whether a point turns to a colour of the type within ten seconds: "blue"
# (the MIDI colour: blue well above red) or "orange" (the key colour: red
# well above blue); the rendering may differ in the last bits by build.
tinted() {
    i=0
    while seen=$(px "$1" "$2"); ! is_tint "$seen" "$3" && [ "$i" -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
    is_tint "$seen" "$3"
}
is_tint() {
    set -- $(echo "$1" | tr -c '0-9\n' ' ') "$2"
    [ $# -eq 4 ] || return 1
    if [ "$4" = blue ]; then [ "$3" -gt $(($1 + 50)) ]; else [ "$1" -gt $(($3 + 50)) ]; fi
}
# the map written by "w", waited for up to five seconds
written() {
    rm -f out.vekmap
    key Escape
    key w
    i=0
    while [ ! -s out.vekmap ] && [ "$i" -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
    cat out.vekmap 2> /dev/null
}
frame="37 150"
# A click on the empty canvas gives the window the keyboard; Command-E locks
# it, which changes the canvas's colour: from then on keys reach it. The
# locked colour is left in "plain".
lock_window() {
    unlocked=$(px $frame)
    i=0
    while [ "$i" -lt 5 ]; do
        at 200 320
        xdotool click 1
        key ctrl+e
        j=0
        while plain=$(px $frame); [ "$plain" = "$unlocked" ] && [ "$j" -lt 30 ]; do sleep 0.1; j=$((j + 1)); done
        [ "$plain" != "$unlocked" ] && break
        i=$((i + 1))
    done
    check "Command-E locks the patcher" '[ "$plain" != "$unlocked" ]'
}

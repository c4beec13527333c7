#!/bin/sh
# Parameter mapping in vek under real X input (xdotool): "midi 1" sent to a
# mappings box two subpatchers deep puts the whole patcher in MIDI mapping
# mode (dimmed, framed in the type's colour) and Escape leaves it; in key
# mapping mode a click gives the parameter the learning focus, the next key
# is learned and then drives it, Backspace removes the mapping and a
# Command-click enables a disabled parameter and focuses it. The patcher's
# own keys ("m", "k", "w") switch the modes and write the map to a file.
#   sh mapping.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
here=$(dirname "$0")
sed "s#WORKDIR#$WORK#" "$here/mapping.vekpat" > mapping.vekpat
"$VEK" "$WORK/mapping.vekpat" > out.txt 2>&1 &
pid=$!
w=$(win mapping)
[ -n "$w" ] || { fail "the patcher's window"; finish; }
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
# a click on the empty canvas gives the window the keyboard; Command-E locks
# it, which changes the canvas's colour: from then on keys reach it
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
key m
check "midi 1 to the deep mappings box frames the patcher in the MIDI colour" 'tinted $frame blue'
key Escape
check "Escape leaves mapping mode" 'shows $frame "$plain"'
key k
check "key mapping mode has the key colour" 'tinted $frame orange'
at 100 110
xdotool click 1
key a
# the learned key then toggles the parameter (asked again while the machine is slow to answer)
i=0
while ! grep -q "level: 1" out.txt && [ "$i" -lt 4 ]; do
    key a
    j=0
    while ! grep -q "level: 1" out.txt && [ "$j" -lt 20 ]; do sleep 0.1; j=$((j + 1)); done
    i=$((i + 1))
done
check "a click focuses the parameter, the next key is learned and then toggles it" 'grep -q "level: 1" out.txt'
map=$(written)
check "the learned key is written to the map" 'echo "$map" | grep -q "\"level\"" && echo "$map" | grep -q "0.modifiers.97.code.key"'
key k
at 100 110
xdotool click 1
key BackSpace
map=$(written)
check "Backspace removes the focused parameter's mapping: an empty map writes no key" \
    '[ -n "$map" ] && ! echo "$map" | grep -q parameter_map'
key k
at 100 170
xdotool keydown ctrl click 1 keyup ctrl
sleep 0.3
key b
map=$(written)
check "a Command-click enables the disabled parameter and focuses it" 'echo "$map" | grep -q "0.modifiers.98.code.key"'
kill "$pid" 2> /dev/null
finish

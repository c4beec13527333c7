#!/bin/sh
# Parameter mapping in vek under real X input (xdotool): "midi 1" sent to a
# mappings box two subpatchers deep puts the whole patcher in MIDI mapping
# mode (dimmed, framed in the type's colour) and Escape leaves it; in key
# mapping mode a click gives the parameter the learning focus, the next key
# is learned and then drives it, Backspace removes the mapping and a
# Command-click enables a disabled parameter and focuses it; the box's
# mapping menu (a right click) deletes a mapping; "open" shows the mappings
# window, again after it was closed. The patcher's own keys ("m", "k", "w",
# "o") switch the modes, write the map to a file and open the window.
#   sh mapping.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
here=$(dirname "$0")
. "$here/mappinghelpers.sh"
open_patcher
lock_window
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
# learned again, then deleted through the box's mapping menu (a right click;
# the keys choose its second item, "Delete Mapping")
key k
at 100 110
xdotool click 1
key a
at 100 110
xdotool click 3
sleep 0.5
key Down
key Down
key Return
map=$(written)
check "the mapping menu's Delete Mapping removes the mapping" '[ -n "$map" ] && ! echo "$map" | grep -q parameter_map'
key k
at 100 170
xdotool keydown ctrl click 1 keyup ctrl
sleep 0.3
key b
map=$(written)
check "a Command-click enables the disabled parameter and focuses it" 'echo "$map" | grep -q "0.modifiers.98.code.key"'
# "open" to the mappings box opens the mappings window; closed, it opens again
key o
mw=$(win "Mappings in")
check "open shows the mappings window" '[ -n "$mw" ]'
if [ -n "$mw" ]; then
    mx=$(xwininfo -id "$mw" | sed -n 's/.*Absolute upper-left X: *//p')
    my=$(xwininfo -id "$mw" | sed -n 's/.*Absolute upper-left Y: *//p')
    xdotool mousemove "$((mx + 300))" "$((my + 400))" click 1
    sleep 0.3
    key ctrl+w
    i=0
    while xdotool search --onlyvisible --name "Mappings in" > /dev/null 2>&1 && [ "$i" -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
    check "Command-W closes it" '! xdotool search --onlyvisible --name "Mappings in" > /dev/null 2>&1'
    # a click on the canvas beside every box gives the patcher the keyboard
    # again (asked again while the machine is slow to answer)
    i=0
    while [ "$i" -lt 3 ]; do
        at 450 320
        xdotool click 1
        key o
        j=0
        while again=$(xdotool search --onlyvisible --name "Mappings in" 2> /dev/null | head -n 1); \
            [ -z "$again" ] && [ "$j" -lt 50 ]; do sleep 0.1; j=$((j + 1)); done
        [ -n "$again" ] && break
        i=$((i + 1))
    done
    check "open shows it again" '[ -n "$again" ]'
fi
kill "$pid" 2> /dev/null
finish

#!/bin/sh
# Save As with the patcher's types in vek under real X input (xdotool),
# with a window manager when one is installed: the chooser shows the name
# without its extension, and the name confirmed gets the chosen type's.
# Prints one "ok"/"FAIL" line per step and ends with "done".
#   sh savetypes.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"

"$VEK" > "$WORK/out.txt" 2>&1 &
pid=$!
console=$(win "Vek Console")
check "the console opens" '[ -n "$console" ]'
sleep 1
xdotool windowactivate --sync "$console" 2> /dev/null
key ctrl+n
patcher=$(win "Untitled1")
check "Ctrl+N opens Untitled1" '[ -n "$patcher" ]'
xdotool windowactivate --sync "$patcher" 2> /dev/null
sleep 0.5
key ctrl+shift+s
chooser=$(win "Save As")
check "Ctrl+Shift+S asks where to save" '[ -n "$chooser" ]'
i=0
while [ "$(xdotool getwindowfocus 2> /dev/null)" != "$chooser" ] && [ "$i" -lt 30 ]; do sleep 0.1; i=$((i + 1)); done
# confirmed at once: the name shown, without its extension, gets the type's
key Return
i=0
while [ ! -f "$WORK/Untitled1.vekpat" ] && [ "$i" -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
check "the name gets the patcher type's extension" '[ -f "$WORK/Untitled1.vekpat" ]'
check "and nothing else was written" '[ "$(ls "$WORK" | grep -c vekpat)" -eq 1 ]'
kill "$pid" 2> /dev/null
wait "$pid" 2> /dev/null
finish

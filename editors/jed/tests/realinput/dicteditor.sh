#!/bin/sh
# The dict box's text editor in vek under real X input: a double-click
# opens "Dictionary Editor" with the dictionary as JSON, a second brings
# the same window back, and what is typed there is the dictionary once
# the window closes (closing asks nothing: the window is a scratch one).
#   sh dicteditor.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
cp "$(dirname "$0")/dicteditor.vekpat" dicteditor.vekpat
"$VEK" "$WORK/dicteditor.vekpat" > "$WORK/out.txt" 2>&1 &
pid=$!
w=$(win "^dicteditor$")
[ -n "$w" ] || { fail "the patcher's window"; finish; }
# a point of the canvas, past the menu bar and the toolbars
canvas() { origin_of "$w"; xdotool mousemove "$((X + 34 + $1))" "$((Y + 58 + $2))"; sleep 0.2; }
xdotool windowactivate --sync "$w" 2> /dev/null
canvas 50 71
xdotool click --repeat 2 --delay 80 1
ed=$(win "^Dictionary Editor$")
check "a double-click on the dict box opens Dictionary Editor" '[ -n "$ed" ]'
xdotool windowactivate --sync "$w" 2> /dev/null
canvas 50 71
xdotool click --repeat 2 --delay 80 1
sleep 0.5
check "a second double-click brings the same window back" \
    '[ "$(xdotool search --onlyvisible --name "^Dictionary Editor$" | wc -l)" -eq 1 ] && [ "$(xdotool getactivewindow)" = "$ed" ]'
xdotool windowactivate --sync "$ed" 2> /dev/null
sleep 0.3
key ctrl+a
xdotool type --delay 60 '{"typed": 1, "more": [2, 3]}'
sleep 0.3
key ctrl+w
i=0
while [ -n "$(xdotool search --onlyvisible --name "^Dictionary Editor$" 2> /dev/null)" ] && [ "$i" -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
check "closing the changed window asks nothing" '[ -z "$(xdotool search --onlyvisible --name "^Dictionary Editor$" 2> /dev/null)" ] && [ -z "$(xdotool search --onlyvisible --name "Save changes" 2> /dev/null)" ]'
xdotool windowactivate --sync "$w" 2> /dev/null
canvas 40 31
xdotool click 1
i=0
while ! grep -q "keys: typed more" out.txt && [ "$i" -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
check "the typed JSON is the dictionary" 'grep -q "keys: typed more" out.txt'
# with the external editor on, a text without a file asks first
canvas 250 31
xdotool click 1
sleep 0.5
canvas 50 71
xdotool click --repeat 2 --delay 80 1
q=$(win "unsaved")
check "with the external editor on, the unsaved text asks whether to save it first" '[ -n "$q" ]'
# ticked and No: the built-in window, and the choice is kept
settle "$q"
origin_of "$q"
xdotool mousemove "$((X + 58))" "$((Y + 96))" click 1
sleep 0.3
xdotool mousemove "$((X + 223))" "$((Y + 145))" click 1
ed=$(win "^Dictionary Editor$")
check "ticked and No: the built-in window opens" '[ -n "$ed" ]'
prefs=$(find "$HOME" -name vekexttextprefs.json 2> /dev/null | head -n 1)
check "and the choice is written to vekexttextprefs.json" \
    '[ -n "$prefs" ] && tr -d " \t\n" < "$prefs" | grep -qx "{\"defaultresponse\":2}" || { cat "$prefs"; false; }'
xdotool windowactivate --sync "$ed" 2> /dev/null
key ctrl+w
sleep 0.5
xdotool windowactivate --sync "$w" 2> /dev/null
canvas 50 71
xdotool click --repeat 2 --delay 80 1
ed=$(win "^Dictionary Editor$")
check "the next one opens without asking" '[ -n "$ed" ] && [ -z "$(xdotool search --onlyvisible --name "unsaved" 2> /dev/null)" ]'
import -window root "$WORK/../vek-dictquestion.png" 2> /dev/null
kill "$pid" 2> /dev/null
finish

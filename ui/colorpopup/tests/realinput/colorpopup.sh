#!/bin/sh
# The colour popup in vek under real X input (xdotool): a message box sends
# "; vek editcolors", which opens "Interface Colors"; a click on a colour
# cell opens the popup under it; "▼" steps to the first host colour
# palette and a click on its first swatch gives the cell that colour.
# Prints one "ok"/"FAIL" line per step and ends with "done".
#   sh colorpopup.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
cat > "$WORK/colour.vekpat" << 'PATCH'
{"patcher": {"fileversion": 1, "rect": [100, 100, 400, 300], "locked": 1, "boxes": [
 {"box": {"vekclass": "message", "id": "obj-1", "patching_rect": [20, 20, 150, 22], "text": "; vek editcolors"}}],
 "lines": []}}
PATCH
"$VEK" "$WORK/colour.vekpat" > "$WORK/out.txt" 2>&1 &
pid=$!
patcher=$(win "colour")
check "the patcher opens" '[ -n "$patcher" ]'
eval "$(xdotool getwindowgeometry --shell "$patcher")"
xdotool windowactivate --sync "$patcher" 2> /dev/null
sleep 0.5
xdotool mousemove "$((X + 34 + 60))" "$((Y + 34 + 30))" click 1
editor=$(win "Interface Colors")
check "; vek editcolors opens Interface Colors" '[ -n "$editor" ]'
eval "$(xdotool getwindowgeometry --shell "$editor")"
ex=$X
ey=$Y
# the second row's colour cell (name column 260 wide is cut by the window: the cell starts at 160)
cx=$((ex + 220))
cy=$((ey + 90))
# a point below the cell where the popup's swatch grid comes
gx=$((ex + 117 + 3 + 10))
gy=$((ey + 107 + 203 + 9))
# the window drawn whole before the click (a loaded machine maps it first)
cell=$(steady_pixel "$cx" "$cy")
before=$(steady_pixel "$gx" "$gy")
check "a click on the colour cell opens the popup under it" 'click_until_not "$cx" "$cy" "$gx" "$gy" "$before" 3'
import -window root "$WORK/popup.png" 2> /dev/null
empty=$(steady_pixel "$gx" "$gy")
# "▼" until the first palette with colours (the user palettes are empty)
check "presses on the next palette reach the first host colour palette" \
    'click_until_not "$((ex + 117 + 28))" "$((ey + 107 + 270))" "$gx" "$gy" "$empty" 8'
swatch=$(pixel "$gx" "$gy")
xdotool mousemove "$gx" "$gy" click 1
check "the swatch ($swatch) becomes the cell's colour (was $cell)" 'until_pixel is "$((cx + 40))" "$cy" "$swatch" && [ "$swatch" != "$cell" ]'
import -window root "$WORK/chosen.png" 2> /dev/null
kill -9 "$pid" 2> /dev/null
wait "$pid" 2> /dev/null
finish

#!/bin/sh
# The colour well in vek under real X input (xdotool): a click on a well in
# a locked patcher opens the colour popup under it; "▼" steps to the first
# host colour palette and a click on its first swatch gives the well that
# colour, which leaves its outlet for a "print" box and shows in the swatch.
# Prints one "ok"/"FAIL" line per step and ends with "done".
#   sh colorwell.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
# The bounds "minx miny maxx maxy" of the screen's pixels of a colour (#rrggbb).
bounds() {
    import -window root "$WORK/shot.png" 2> /dev/null
    convert "$WORK/shot.png" txt:- | grep -i "$1" |
        sed 's/^\([0-9]*\),\([0-9]*\):.*/\1 \2/' |
        awk 'NR == 1 { a = $1; b = $2; c = $1; d = $2 } { if ($1 < a) a = $1; if ($2 < b) b = $2; if ($1 > c) c = $1; if ($2 > d) d = $2 } END { if (NR) print a, b, c, d }'
}
cat > "$WORK/well.vekpat" << 'PATCH'
{"patcher": {"fileversion": 1, "rect": [100, 100, 400, 300], "locked": 1, "boxes": [
 {"box": {"vekclass": "colorwell", "id": "obj-1", "patching_rect": [150, 30, 30, 30], "color": [0.2, 0.4, 0.6, 1.0]}},
 {"box": {"vekclass": "newobj", "id": "obj-2", "patching_rect": [150, 120, 80, 22], "text": "print well"}}],
 "lines": [{"patchline": {"source": ["obj-1", 0], "destination": ["obj-2", 0]}}]}}
PATCH
"$VEK" "$WORK/well.vekpat" > "$WORK/out.txt" 2>&1 &
pid=$!
patcher=$(win "well")
check "the patcher opens" '[ -n "$patcher" ]'
xdotool windowactivate --sync "$patcher" 2> /dev/null
i=0
while [ "$i" -lt 50 ]; do
    b=$(bounds "#336699")
    [ -n "$b" ] && break
    sleep 0.2; i=$((i + 1))
done
check "the well shows its colour" '[ -n "$b" ]'
set -- $b
# the swatch is a circle 3 pixels inside the box
left=$(($1 - 3)); top=$(($2 - 3))
cx=$((left + 15)); cy=$((top + 15))
# the popup: 204 wide, centred under the box, 4 below it; its grid 203 down
px=$((left + 15 - 102)); py=$((top + 30 + 4))
gx=$((px + 13)); gy=$((py + 212))
before=$(pixel "$gx" "$gy")
xdotool mousemove "$cx" "$cy" click 1
check "a click on the well opens the popup under it" 'until_pixel not "$gx" "$gy" "$before"'
empty=$(steady_pixel "$gx" "$gy")
# "▼" until the first palette with colours (the user palettes are empty)
check "presses on the next palette reach the first host colour palette" \
    'click_until_not "$((px + 28))" "$((py + 270))" "$gx" "$gy" "$empty" 8'
swatch=$(pixel "$gx" "$gy")
xdotool mousemove "$gx" "$gy" click 1
n=0
while ! grep -q "^well: " "$WORK/out.txt" && [ "$n" -lt 50 ]; do sleep 0.2; n=$((n + 1)); done
check "the picked colour leaves the well's outlet" 'grep -q "^well: " "$WORK/out.txt"'
check "the swatch ($swatch) becomes the well's colour" 'until_pixel is "$cx" "$cy" "$swatch"'
import -window root "$WORK/picked.png" 2> /dev/null
kill -9 "$pid" 2> /dev/null
wait "$pid" 2> /dev/null
finish

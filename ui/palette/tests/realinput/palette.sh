#!/bin/sh
# The object palette in vek under real X input (xdotool), with a window
# manager when one is installed: a double click on a locked patcher's
# "palettepopup" box, whose description (pal.json, the test's own) lists a
# toggle and a button, opens the "Palette" window; hovering the first icon
# writes its name under the icons; releasing the mouse on it puts a toggle
# in the middle of the patcher's view (its dark square is drawn there).
# Prints one "ok"/"FAIL" line per step and ends with "done".
#   sh palette.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
# The screen's pixels of an area (w x h at x, y), as text.
area() { import -window root -crop "$3x$4+$1+$2" txt:- 2> /dev/null | tail -n +2; }
# The first screen point of a colour (as "#RRGGBB") in a window, "x,y" from its top left.
first() {
    import -window "$1" "$WORK/shot.png" 2> /dev/null
    convert "$WORK/shot.png" txt:- 2> /dev/null | grep -i -m 1 "$2" | cut -d: -f1
}
cat > pal.json <<'DOC'
{"categories": [{"name": "Interface", "primary_classes": ["toggle"], "secondary_classes": ["button"]}]}
DOC
cat > pal.vekpat <<DOC
{"patcher": {"fileversion": 1, "rect": [100, 100, 600, 500], "locked": 1, "boxes": [
  {"box": {"id": "mark", "vekclass": "panel", "patching_rect": [0, 0, 12, 12], "bgcolor": [0.0, 1.0, 0.0, 1.0], "rounded": 0}},
  {"box": {"id": "pal", "vekclass": "newobj", "text": "palettepopup $WORK/pal.json", "patching_rect": [40, 40, 200, 22]}}],
  "lines": []}}
DOC

"$VEK" "$WORK/pal.vekpat" > "$WORK/out.txt" 2>&1 &
pid=$!
patcher=$(win "pal")
check "pal.vekpat opens" '[ -n "$patcher" ]'
sleep 1
mark=$(first "$patcher" "#00FF00")
check "the canvas's corner mark is drawn" '[ -n "$mark" ]'
[ -n "$mark" ] || mark=0,0
origin_of "$patcher"
cx=$((X + ${mark%,*}))
cy=$((Y + ${mark#*,}))
# the middle of the view, before anything is put there
eval "$(xdotool getwindowgeometry --shell "$patcher" 2> /dev/null)"
middle=$(area $((X + WIDTH / 2 - 10)) $((Y + HEIGHT / 2 - 10)) 60 60)
xdotool mousemove $((cx + 60)) $((cy + 50))
sleep 0.3
xdotool click --repeat 2 --delay 80 1
palette=$(win "^Palette$")
check "a double click on the box opens the palette" '[ -n "$palette" ]'
sleep 1
# the palette's canvas (one row of icons: 81 high) ends the window; the
# first icon lies at 12, 12 of it, 24 wide, the text under the icons at y 49
eval "$(xdotool getwindowgeometry --shell "${palette:-0}" 2> /dev/null)"
px=$X
py=$((Y + HEIGHT - 81))
under=$(area $((px + 8)) $((py + 49)) 100 16)
xdotool mousemove $((px + 24)) $((py + 24))
i=0
while [ "$(area $((px + 8)) $((py + 49)) 100 16)" = "$under" ] && [ "$i" -lt 25 ]; do
    xdotool mousemove $((px + 23)) $((py + 24)); sleep 0.1
    xdotool mousemove $((px + 24)) $((py + 24)); sleep 0.1; i=$((i + 1))
done
check "hovering the first icon writes under the icons" '[ "$(area $((px + 8)) $((py + 49)) 100 16)" != "$under" ]'
xdotool click 1
eval "$(xdotool getwindowgeometry --shell "$patcher" 2> /dev/null)"
i=0
while [ "$(area $((X + WIDTH / 2 - 10)) $((Y + HEIGHT / 2 - 10)) 60 60)" = "$middle" ] && [ "$i" -lt 50 ]; do
    sleep 0.1; i=$((i + 1))
done
check "releasing the mouse on the icon puts a toggle in the middle of the patcher" \
    '[ "$(area $((X + WIDTH / 2 - 10)) $((Y + HEIGHT / 2 - 10)) 60 60)" != "$middle" ]'
kill -9 "$pid" 2> /dev/null
wait "$pid" 2> /dev/null
finish

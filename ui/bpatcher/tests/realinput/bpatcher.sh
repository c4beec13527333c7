#!/bin/sh
# A bpatcher in vek under real X input (xdotool), with a window manager when
# one is installed: a patcher whose bpatcher shows inner.vekpat (a toggle)
# opens with the inner patcher drawn in the box inside its light-blue frame;
# other.vekpat dropped on the box from outside (XDND) replaces its content;
# a right click on the unlocked box offers its items, and the second, "New
# View of other.vekpat", opens a window of that patcher; locked
# (Ctrl+E), a click on the inner toggle reaches it and turns it on, and
# with "lockeddragscroll" a Ctrl+Shift drag moves the content with it.
# Prints one "ok"/"FAIL" line per step and ends with "done".
#   sh bpatcher.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
# The screen's pixels of an area (w x h at x, y), as text.
area() { import -window root -crop "$3x$4+$1+$2" txt:- 2> /dev/null | tail -n +2; }
focus() {
    xdotool windowactivate --sync "$1" 2> /dev/null
    i=0
    while [ "$(xdotool getwindowfocus 2> /dev/null)" != "$1" ] && [ "$i" -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
}
cat > inner.vekpat <<'DOC'
{"patcher": {"fileversion": 1, "rect": [0, 0, 200, 150], "boxes": [
  {"box": {"id": "tog", "vekclass": "toggle", "patching_rect": [20, 20, 40, 40]}}], "lines": []}}
DOC
cat > other.vekpat <<'DOC'
{"patcher": {"fileversion": 1, "rect": [0, 0, 200, 150], "boxes": [
  {"box": {"id": "tog", "vekclass": "toggle", "patching_rect": [20, 20, 40, 40]}},
  {"box": {"id": "more", "vekclass": "toggle", "patching_rect": [100, 60, 40, 40]}}], "lines": []}}
DOC
cat > outer.vekpat <<'DOC'
{"patcher": {"fileversion": 1, "rect": [100, 100, 500, 400], "locked": 0, "boxes": [
  {"box": {"id": "bp", "vekclass": "bpatcher", "name": "inner.vekpat", "lockeddragscroll": 1, "patching_rect": [40, 40, 200, 150]}}],
  "lines": []}}
DOC

"$VEK" "$WORK/outer.vekpat" > "$WORK/out.txt" 2>&1 &
pid=$!
patcher=$(win "outer")
check "outer.vekpat opens" '[ -n "$patcher" ]'
sleep 1
import -window root "$WORK/unlocked.png" 2> /dev/null
# the frame's top-left corner is the box's: light blue (ADD8E6)
corner=$(convert "$WORK/unlocked.png" txt:- 2> /dev/null | grep -i -m 1 "#ADD8E6" | cut -d: -f1)
check "the unlocked bpatcher has its light-blue frame" '[ -n "$corner" ]'
bx=${corner%,*}
by=${corner#*,}
[ -n "$corner" ] || { bx=0; by=0; }
# the inner toggle lies at 20, 20 of the box, 40 wide
before=$(area $((bx + 20)) $((by + 20)) 40 40)
check "the inner patcher's toggle is drawn in the box" \
    '[ "$(printf "%s\n" "$before" | awk "{print \$3}" | sort -u | wc -l)" -gt 1 ]'
focus "$patcher"
empty=$(area $((bx + 100)) $((by + 60)) 40 40)
dropped=""
"$XDNDDROP" $((bx + 150)) $((by + 120)) "$WORK/other.vekpat" && dropped=1
check "the dropped file is taken" '[ -n "$dropped" ]'
i=0
while [ "$(area $((bx + 100)) $((by + 60)) 40 40)" = "$empty" ] && [ "$i" -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
check "the box shows the dropped patcher (its second toggle is drawn)" \
    '[ "$(area $((bx + 100)) $((by + 60)) 40 40)" != "$empty" ]'
xdotool mousemove $((bx + 150)) $((by + 110))
xdotool click 3
# the class's two items, a separator and the reference item fill the
# menu's window: the second item lies at two fifths of its height
menu=$(win "^menu$")
check "a right click on the unlocked box shows its menu" '[ -n "$menu" ]'
eval "$(xdotool getwindowgeometry --shell "${menu:-0}" 2> /dev/null)"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT * 2 / 5))
view=$(pick_until_window "^\[other\]$")
check "a right click and its second item open a new view of the held patcher" '[ -n "$view" ]'
focus "$patcher"
key ctrl+e
sleep 0.5
check "the locked bpatcher has no frame" '! area "$bx" "$by" 1 1 | grep -qi "#ADD8E6"'
locked=$(area $((bx + 20)) $((by + 20)) 40 40)
xdotool mousemove $((bx + 40)) $((by + 40))
xdotool click 1
sleep 0.5
import -window root "$WORK/clicked.png" 2> /dev/null
after=$(area $((bx + 20)) $((by + 20)) 40 40)
check "a click on the inner toggle reaches it (its drawing changes)" '[ "$locked" != "$after" ]'
# the toggle, 40 wide at 20, 20 of the box, moves 60 to the right
xdotool mousemove $((bx + 150)) $((by + 110))
xdotool keydown ctrl shift mousedown 1
for step in 20 40 60; do xdotool mousemove $((bx + 150 + step)) $((by + 110)); done
xdotool mouseup 1 keyup shift ctrl
i=0
while [ "$(area $((bx + 80)) $((by + 20)) 40 40)" != "$after" ] && [ "$i" -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
check "a Ctrl+Shift drag in the locked view moves the content" '[ "$(area $((bx + 80)) $((by + 20)) 40 40)" = "$after" ]'
kill -9 "$pid" 2> /dev/null
wait "$pid" 2> /dev/null
finish

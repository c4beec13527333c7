#!/bin/sh
# "Open Original" in vek under real X input: a right click on an unlocked
# bpatcher that shows inner.vekpat and its first item open the file itself
# in a window of its own, beside the box's view of it.
# Prints one "ok"/"FAIL" line per step and ends with "done".
#   sh openoriginal.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
cat > inner.vekpat <<'DOC'
{"patcher": {"fileversion": 1, "rect": [700, 300, 200, 150], "boxes": [
  {"box": {"id": "tog", "vekclass": "toggle", "patching_rect": [20, 20, 40, 40]}}], "lines": []}}
DOC
cat > outer.vekpat <<'DOC'
{"patcher": {"fileversion": 1, "rect": [100, 100, 500, 400], "locked": 0, "boxes": [
  {"box": {"id": "bp", "vekclass": "bpatcher", "name": "inner.vekpat", "patching_rect": [40, 40, 200, 150]}}],
  "lines": []}}
DOC

"$VEK" "$WORK/outer.vekpat" > "$WORK/out.txt" 2>&1 &
pid=$!
patcher=$(win "^outer$")
check "outer.vekpat opens" '[ -n "$patcher" ]'
sleep 1
X=$(xwininfo -id "${patcher:-0}" | sed -n 's/.*Absolute upper-left X: *//p')
Y=$(xwininfo -id "${patcher:-0}" | sed -n 's/.*Absolute upper-left Y: *//p')
# the canvas begins 34 right and 58 below the client area's corner
xdotool mousemove $((X + 34 + 40 + 150)) $((Y + 58 + 40 + 110))
xdotool click 3
menu=$(win "^menu$")
check "a right click on the unlocked box shows its menu" '[ -n "$menu" ]'
eval "$(xdotool getwindowgeometry --shell "${menu:-0}" 2> /dev/null)"
# "Open Original inner.vekpat" is the first of its two items, a separator
# and the reference item
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 8))
import -window root "$WORK/menu.png" 2> /dev/null
original=$(pick_until_window "^inner$")
check "its first item opens the file in a window of its own" '[ -n "$original" ]'
import -window root "$WORK/original.png" 2> /dev/null
kill -9 "$pid" 2> /dev/null
wait "$pid" 2> /dev/null
finish

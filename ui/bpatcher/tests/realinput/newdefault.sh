#!/bin/sh
# "New Patcher With Contents of" in vek under real X input: with a default
# template set (a package's green template), a right click on an unlocked
# embedded bpatcher and its first item open an untitled window that has the
# template's place and the box's two toggles.
# Prints one "ok"/"FAIL" line per step and ends with "done".
#   sh newdefault.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
templates="$HOME/Documents/Vek 8/Packages/greenery/templates"
mkdir -p "$templates"
cat > "$templates/green.vekpat" <<'DOC'
{"patcher": {"fileversion": 1, "rect": [600, 100, 400, 300], "boxes": [], "lines": []}}
DOC
cat > outer.vekpat <<'DOC'
{"patcher": {"fileversion": 1, "rect": [100, 100, 400, 300], "locked": 0, "boxes": [
  {"box": {"id": "bp", "vekclass": "bpatcher", "embed": 1, "patching_rect": [40, 40, 200, 150], "patcher":
    {"fileversion": 1, "rect": [0, 0, 200, 150], "boxes": [
      {"box": {"id": "a", "vekclass": "toggle", "patching_rect": [20, 20, 40, 40]}},
      {"box": {"id": "b", "vekclass": "toggle", "patching_rect": [100, 60, 40, 40]}}], "lines": []}}},
  {"box": {"id": "m", "vekclass": "message", "text": "; vek default_template green", "patching_rect": [260, 40, 120, 36]}},
  {"box": {"id": "lb", "vekclass": "newobj", "text": "loadbang", "patching_rect": [260, 10, 60, 22]}}],
  "lines": [{"patchline": {"source": ["lb", 0], "destination": ["m", 0]}}]}}
DOC

"$VEK" "$WORK/outer.vekpat" > "$WORK/out.txt" 2>&1 &
pid=$!
patcher=$(win "outer")
check "outer.vekpat opens" '[ -n "$patcher" ]'
sleep 1
eval "$(xdotool getwindowgeometry --shell "${patcher:-0}" 2> /dev/null)"
import -window root "$WORK/outer.png" 2> /dev/null
xdotool mousemove $((X + 40 + 180)) $((Y + 40 + 130))
xdotool click 3
menu=$(win "^menu$")
check "a right click on the unlocked box shows its menu" '[ -n "$menu" ]'
eval "$(xdotool getwindowgeometry --shell "${menu:-0}" 2> /dev/null)"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 6))
import -window root "$WORK/menu.png" 2> /dev/null
new=$(pick_until_window "Untitled")
check "the first item opens an untitled window" '[ -n "$new" ]'
sleep 1
import -window root "$WORK/new.png" 2> /dev/null
X=0; Y=0
eval "$(xdotool getwindowgeometry --shell "${new:-0}" 2> /dev/null)"
# the template's rectangle places the window's canvas, past the left
# toolbar (an untitled one without it opens at the screen's top left); its
# canvas starts 33, 39 in
check "the window stands where the template's rectangle puts it ($X, $Y)" '[ "$X" -ge 556 ] && [ "$X" -le 586 ]'
empty=$(steady_pixel $((X + 330)) $((Y + 260)))
# the box's toggles at 20, 20 and 100, 60, 40 wide
for spot in "20 20" "100 60"; do
    set -- $spot
    p=$(pixel $((X + 33 + $1 + 20)) $((Y + 39 + $2 + 20)))
    check "a toggle of the box is drawn at $1, $2 ($p)" '[ "$p" != "$empty" ]'
done
kill -9 "$pid" 2> /dev/null
wait "$pid" 2> /dev/null
finish

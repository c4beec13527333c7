#!/bin/sh
# Prototype drops in vek under real X input, with a window manager when one
# is installed: the application's "big-toggle" prototype file, dropped from
# outside (XDND) on the empty canvas, makes its 60 x 60 dark toggle there;
# dropped on a red toggle of the patcher, it is applied to it (the red goes,
# the box keeps its place and takes the prototype's size), and Ctrl+Z
# brings the red toggle back.
# Prints one "ok"/"FAIL" line per step and ends with "done".
#   sh prototype.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
# The count of pixels of a colour (as "#RRGGBB") in the window's picture.
pixels() {
    import -window "$1" "$WORK/shot.png" 2> /dev/null
    convert "$WORK/shot.png" txt:- 2> /dev/null | grep -ci "$2"
}
# Waits up to 5 s for the count of a colour to differ from $3.
changes() {
    i=0
    while [ "$(pixels "$1" "$2")" = "$3" ] && [ "$i" -lt 25 ]; do sleep 0.2; i=$((i + 1)); done
}
proto="$(dirname "$VEK")/resources/object-prototypes/toggle/big-toggle.vekproto"
check "the application ships the big-toggle prototype" '[ -f "$proto" ]'
cat > protos.vekpat <<'DOC'
{"patcher": {"fileversion": 1, "rect": [100, 100, 500, 400], "locked": 0, "boxes": [
  {"box": {"id": "tog", "vekclass": "toggle", "patching_rect": [40, 40, 40, 40], "bgcolor": [1.0, 0.0, 0.0, 1.0]}}],
  "lines": []}}
DOC

"$VEK" "$WORK/protos.vekpat" > "$WORK/out.txt" 2>&1 &
pid=$!
patcher=$(win "protos")
check "protos.vekpat opens" '[ -n "$patcher" ]'
sleep 1
import -window root "$WORK/before.png" 2> /dev/null
# the red toggle's top-left corner on the screen
corner=$(convert "$WORK/before.png" txt:- 2> /dev/null | grep -i -m 1 "#FF0000" | cut -d: -f1)
check "the red toggle is drawn" '[ -n "$corner" ]'
bx=${corner%,*}
by=${corner#*,}
[ -n "$corner" ] || { bx=0; by=0; }
dark=$(pixels "$patcher" "#333333")
red=$(pixels "$patcher" "#FF0000")
dropped=""
"$XDNDDROP" $((bx + 200)) $((by + 120)) "$proto" && dropped=1
check "the prototype file dropped on the canvas is taken" '[ -n "$dropped" ]'
changes "$patcher" "#333333" "$dark"
made=$(pixels "$patcher" "#333333")
check "a dark toggle of the prototype's 60 x 60 is made ($dark -> $made dark pixels)" \
    '[ $((made - dark)) -gt 2500 ]'
dropped=""
"$XDNDDROP" $((bx + 20)) $((by + 20)) "$proto" && dropped=1
check "the prototype file dropped on the toggle is taken" '[ -n "$dropped" ]'
changes "$patcher" "#FF0000" "$red"
check "the prototype is applied to the red toggle (no red is left)" '[ "$(pixels "$patcher" "#FF0000")" -eq 0 ]'
applied=$(pixels "$patcher" "#333333")
check "the toggle turns dark at its place with the prototype's size ($made -> $applied dark pixels)" \
    '[ $((applied - made)) -gt 2500 ]'
xdotool windowactivate --sync "$patcher" 2> /dev/null
key ctrl+z
changes "$patcher" "#FF0000" 0
check "Ctrl+Z brings the red toggle back" '[ "$(pixels "$patcher" "#FF0000")" -gt 0 ]'
kill -9 "$pid" 2> /dev/null
wait "$pid" 2> /dev/null
finish

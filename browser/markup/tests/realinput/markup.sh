#!/bin/sh
# The markup box in vek under real X input (xdotool), in a locked patcher:
# a click on its link whose target is "; markrecv clicked 1 2" reaches the
# receiver; a click on a message box "set"s a text with an orange bold word
# and a link tag, which shows, and a click on that link sends "link type
# refpage name x" out of the box's outlet. Prints one "ok"/"FAIL" line per
# step and ends with "done".
#   sh markup.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
# clicks the middle of the bounds "minx miny maxx maxy"
click_middle() {
    xdotool mousemove "$((($1 + $3) / 2))" "$((($2 + $4) / 2))" click 1
}
cat > "$WORK/markup.vekpat" << 'PATCH'
{"patcher": {"fileversion": 1, "rect": [100, 100, 600, 400], "locked": 1, "boxes": [
 {"box": {"vekclass": "markup", "id": "m", "patching_rect": [20, 20, 400, 100], "bgcolor": [1.0, 1.0, 0.0, 1.0],
  "fontsize": 24, "linkbold": 1, "text": "<a href='; markrecv clicked 1 2'>receiver</a>"}},
 {"box": {"vekclass": "message", "id": "set", "patching_rect": [20, 200, 540, 22],
  "text": "set <font color='#FF8000'><b>Orange</b></font> and <LINK type='refpage' name='x'>refpage</LINK>"}},
 {"box": {"vekclass": "newobj", "id": "out", "patching_rect": [20, 150, 80, 22], "text": "print out"}},
 {"box": {"vekclass": "newobj", "id": "r", "patching_rect": [200, 250, 100, 22], "text": "r markrecv"}},
 {"box": {"vekclass": "newobj", "id": "got", "patching_rect": [200, 300, 80, 22], "text": "print got"}}],
 "lines": [{"patchline": {"source": ["m", 0], "destination": ["out", 0]}},
  {"patchline": {"source": ["set", 0], "destination": ["m", 0]}},
  {"patchline": {"source": ["r", 0], "destination": ["got", 0]}}]}}
PATCH
"$VEK" "$WORK/markup.vekpat" > "$WORK/out.txt" 2>&1 &
pid=$!
patcher=$(win "markup")
check "the patcher opens" '[ -n "$patcher" ]'
xdotool windowactivate --sync "$patcher" 2> /dev/null
# the box's background marks the canvas's origin
bg=$(until_bounds "#FFFF00")
check "the markup box shows its background" '[ -n "$bg" ]'
set -- $bg
ox=$(($1 - 20)); oy=$(($2 - 20))
link=$(until_bounds "#0000FF")
check "its link shows in the link colour" '[ -n "$link" ]'
click_middle $link
check "a click on the link reaches the receiver" 'until_line "got: clicked 1 2"'
xdotool mousemove "$((ox + 60))" "$((oy + 211))" click 1
orange=$(until_bounds "#FF8000")
check "the text set by the message box shows its orange word" '[ -n "$orange" ]'
set -- $orange
left=$1; top=$2; bottom=$4
check "in the box ($orange)" '[ "$left" -ge "$((ox + 20))" ] && [ "$top" -ge "$((oy + 20))" ] && [ "$bottom" -le "$((oy + 120))" ]'
link=$(until_bounds "#0000FF")
check "the link tag shows in the link colour" '[ -n "$link" ]'
set -- $link
linkleft=$1
check "after the orange word ($link)" '[ "$linkleft" -gt "$((left + 60))" ]'
click_middle $link
check "a click on the link tag sends it out of the outlet" 'until_line "out: link type refpage name x"'
import -window root "$WORK/../vek-markup.png" 2> /dev/null
kill -9 "$pid" 2> /dev/null
wait "$pid" 2> /dev/null
finish

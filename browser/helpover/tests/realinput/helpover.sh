#!/bin/sh
# The operator help bubble in vek under real X input (xdotool): a click on
# a message box bangs the test box "helpoverprobe", which opens a bubble for
# "==" under itself; the bubble shows its link in the link colour, and a
# click on the link sends "showdoc" with the operators' document to the
# kernel object and closes the bubble; so does a click on its information
# button. Prints one "ok"/"FAIL" line per step
# and ends with "done".
#   sh helpover.sh VEK WORK   (VEK_HELPOVER_EXTERNALS: the folder of helpoverprobe)
. "$VEK_TEST_SUPPORT/realinput.sh"
until_gone() {
    i=0
    while [ "$i" -lt 50 ]; do
        [ -z "$(bounds "$1")" ] && return 0
        sleep 0.2; i=$((i + 1))
    done
    return 1
}
# a line of the output seen a number of times, waited for up to 15 s
until_count() {
    i=0
    while [ "$i" -lt 75 ]; do
        [ "$(grep -cxF "$1" "$WORK/out.txt")" = "$2" ] && return 0
        sleep 0.2; i=$((i + 1))
    done
    return 1
}
settings="$XDG_DATA_HOME/Orbel/Vek 8/Settings"
mkdir -p "$settings"
printf 'vek setsearchpath 5 "%s";\n' "$VEK_HELPOVER_EXTERNALS" > "$settings/veksearchpaths.txt"
cat > "$WORK/helpover.vekpat" << 'PATCH'
{"patcher": {"fileversion": 1, "rect": [100, 100, 600, 400], "locked": 1, "boxes": [
 {"box": {"vekclass": "markup", "id": "mark", "patching_rect": [20, 20, 40, 20], "bgcolor": [1.0, 1.0, 0.0, 1.0], "text": " "}},
 {"box": {"vekclass": "message", "id": "go", "patching_rect": [20, 80, 60, 22], "text": "bang"}},
 {"box": {"vekclass": "newobj", "id": "probe", "patching_rect": [20, 130, 110, 22], "text": "helpoverprobe"}}],
 "lines": [{"patchline": {"source": ["go", 0], "destination": ["probe", 0]}}]}}
PATCH
"$VEK" "$WORK/helpover.vekpat" > "$WORK/out.txt" 2>&1 &
pid=$!
patcher=$(win "helpover")
check "the patcher opens" '[ -n "$patcher" ]'
xdotool windowactivate --sync "$patcher" 2> /dev/null
mark=$(until_bounds "#FFFF00")
check "the marker shows" '[ -n "$mark" ]'
set -- $mark
ox=$(($1 - 20)); oy=$(($2 - 20))
xdotool mousemove "$((ox + 40))" "$((oy + 91))" click 1
check "the click on the message box opens a bubble" 'until_line "helpoverprobe: bubble helpover"'
link=$(until_bounds "#6[DE]D1FF")
check "the bubble shows its link in the link colour" '[ -n "$link" ]'
set -- $link
linktop=$2
check "under the box ($link)" '[ "$linktop" -gt "$((oy + 152))" ]'
xdotool mousemove "$((($1 + $3) / 2))" "$((($2 + $4) / 2))" click 1
check "a click on the link opens the operators' document" 'until_line "showdoc oru_common_operators.vekvig.xml"'
check "and closes the bubble" 'until_gone "#6[DE]D1FF"'
# the information button, clicked through the letter on it, does the same
xdotool mousemove "$((ox + 40))" "$((oy + 91))" click 1
button=$(until_bounds "#9[DE]A[78]B[CD]")
check "a second bubble shows its button" '[ -n "$button" ]'
set -- $button
xdotool mousemove "$((($1 + $3) / 2))" "$((($2 + $4) / 2))" click 1
check "a click on the button opens the document too" 'until_count "showdoc oru_common_operators.vekvig.xml" 2'
check "and closes the bubble" 'until_gone "#9[DE]A[78]B[CD]"'
import -window root "$WORK/../vek-helpover.png" 2> /dev/null
kill -9 "$pid" 2> /dev/null
wait "$pid" 2> /dev/null
finish

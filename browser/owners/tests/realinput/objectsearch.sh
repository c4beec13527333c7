#!/bin/sh
# The object search controller in vek under real X input (xdotool): the
# test box "objectsearchprobe" makes a controller, which the start-up
# registered, for the patcher's results box; the box shows its three rows
# of 22 pixels in the controller's colours (cyan, magenta, cyan), and a
# click on a message box bangs the probe, which gives the controller the
# search text "osc" and posts the rows it answers. Prints one "ok"/"FAIL"
# line per step and ends with "done".
#   sh objectsearch.sh VEK WORK   (VEK_OBJECTSEARCH_EXTERNALS: the folder of objectsearchprobe)
. "$VEK_TEST_SUPPORT/realinput.sh"
settings="$XDG_DATA_HOME/Orbel/Vek 8/Settings"
mkdir -p "$settings"
printf 'vek setsearchpath 5 "%s";\n' "$VEK_OBJECTSEARCH_EXTERNALS" > "$settings/veksearchpaths.txt"
cat > "$WORK/objectsearch.vekpat" << 'PATCH'
{"patcher": {"fileversion": 1, "rect": [100, 100, 600, 400], "locked": 1, "boxes": [
 {"box": {"vekclass": "newobj", "id": "probe", "patching_rect": [20, 130, 130, 22], "text": "objectsearchprobe"}},
 {"box": {"vekclass": "markup", "id": "mark", "patching_rect": [20, 20, 40, 20], "bgcolor": [1.0, 1.0, 0.0, 1.0], "text": " "}},
 {"box": {"vekclass": "message", "id": "go", "patching_rect": [20, 80, 60, 22], "text": "bang"}},
 {"box": {"vekclass": "results", "id": "list", "patching_rect": [200, 20, 200, 150], "controllername": "osprobe"}}],
 "lines": [{"patchline": {"source": ["go", 0], "destination": ["probe", 0]}}]}}
PATCH
"$VEK" "$WORK/objectsearch.vekpat" > "$WORK/out.txt" 2>&1 &
pid=$!
patcher=$(win "objectsearch")
check "the patcher opens" '[ -n "$patcher" ]'
check "the start-up registered the controller class" 'until_line "objectsearchprobe: controller made"'
xdotool windowactivate --sync "$patcher" 2> /dev/null
mark=$(until_bounds "#FFFF00")
check "the marker shows" '[ -n "$mark" ]'
set -- $mark
ox=$(($1 - 20)); oy=$(($2 - 20))
light=$(until_bounds "#00FFFF")
dark=$(until_bounds "#FF00FF")
check "the results box shows light rows ($light)" '[ -n "$light" ]'
check "and a dark one ($dark)" '[ -n "$dark" ]'
set -- $light
lighttop=$2; lightbottom=$4
set -- $dark
darktop=$2; darkbottom=$4
check "three rows of 22: light, dark, light" '[ "$lightbottom" -eq "$((lighttop + 65))" ] && [ "$darktop" -eq "$((lighttop + 22))" ] && [ "$darkbottom" -eq "$((lighttop + 43))" ]'
xdotool mousemove "$((ox + 40))" "$((oy + 91))" click 1
check "a new search text gives new rows" 'until_line "objectsearchprobe: rows huey_osc dewey_osc louie_osc quack_osc"'
check "and the rows still show" '[ -n "$(until_bounds "#FF00FF")" ]'
import -window root "$WORK/../vek-objectsearch.png" 2> /dev/null
finish

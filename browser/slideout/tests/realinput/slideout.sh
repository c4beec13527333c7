#!/bin/sh
# The play button and the image browser in vek under real X input
# (xdotool), in a locked patcher: a click on a "playcircle" box turns its
# play triangle into the pause bars and a second click back; the left
# toolbar's image browser button opens the browser over the window, and a
# click in the patcher outside it closes it. Prints one "ok"/"FAIL" line
# per step and ends with "done"; a screenshot of the open browser is left
# beside the work folder (vek-slideout.png).
#   sh slideout.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
# How dark a screen pixel is, 0 to 1.
dark() {
    import -window root -crop "1x1+$1+$2" png:- 2> /dev/null | convert - -colorspace gray -format "%[fx:1-mean]" info:
}
until_dark() { # x y: waits up to 5 s for the pixel to be dark (1) or light (0)
    i=0
    while [ "$i" -lt 25 ]; do
        d=$(dark "$1" "$2")
        awk -v d="$d" -v want="$3" 'BEGIN { exit !((want == 1 && d > 0.5) || (want == 0 && d < 0.3)) }' && return 0
        sleep 0.2; i=$((i + 1))
    done
    return 1
}
windows() { xdotool search --onlyvisible --pid "$pid" 2> /dev/null | wc -l; }
until_windows() { # count: waits up to 10 s for that many visible windows
    i=0
    while [ "$(windows)" -ne "$1" ] && [ "$i" -lt 50 ]; do sleep 0.2; i=$((i + 1)); done
    [ "$(windows)" -eq "$1" ]
}
cat > "$WORK/slideout.vekpat" << 'PATCH'
{"patcher": {"fileversion": 1, "rect": [100, 100, 640, 420], "locked": 1, "boxes": [
 {"box": {"vekclass": "markup", "id": "mark", "patching_rect": [20, 20, 20, 20], "bgcolor": [1.0, 1.0, 0.0, 1.0], "text": "m"}},
 {"box": {"vekclass": "playcircle", "id": "play", "patching_rect": [60, 40, 44, 44]}}], "lines": []}}
PATCH
"$VEK" "$WORK/slideout.vekpat" > "$WORK/out.txt" 2>&1 &
pid=$!
patcher=$(win "slideout")
check "the patcher opens" '[ -n "$patcher" ]'
xdotool windowactivate --sync "$patcher" 2> /dev/null
mark=$(until_bounds "#FFFF00")
check "the canvas shows its marker" '[ -n "$mark" ]'
set -- $mark
ox=$(($1 - 20)); oy=$(($2 - 20))
# the middle of the icon: inside the triangle, between the pause bars
cx=$((ox + 60 + 22)); cy=$((oy + 40 + 22))
check "the play button shows its triangle" "until_dark $cx $cy 1"
xdotool mousemove "$cx" "$cy" click 1
check "a click shows the pause bars" "until_dark $cx $cy 0"
xdotool mousemove "$cx" "$cy" click 1
check "a second click the triangle again" "until_dark $cx $cy 1"
before=$(windows)
size() { xwininfo -id "$patcher" | sed -n "s/.*$1: *//p"; }
origin_of "$patcher"
H=$(size Height)
# the image browser's button sits at the foot of the left toolbar
xdotool mousemove "$((X + 17))" "$((Y + H - 49))" click 1
check "the toolbar button opens the image browser" "until_windows $((before + 1))"
sleep 1
import -window root "$WORK/../vek-slideout.png" 2> /dev/null
xdotool mousemove "$((ox + 400))" "$((oy + 300))" click 1
check "a click in the patcher outside closes it" "until_windows $before"
kill -9 "$pid" 2> /dev/null
wait "$pid" 2> /dev/null
finish

#!/bin/sh
# Help by class name in vek under real X input (xdotool): the patcher asks
# "vek" for help at load ("openhelp" with a class name alone, and with a
# help name that has no file), and the pointer on the left edge of
# "print a" brings the box's round button, whose menu's "Open Help"
# asks for the help of print. Each says once on the console that there is
# no help file.
#   sh help.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
cat > help.vekpat <<'DOC'
{"patcher": {"fileversion": 1, "rect": [100, 100, 500, 400], "locked": 0, "boxes": [
 {"box": {"id": "obj-1", "vekclass": "newobj", "text": "print a", "patching_rect": [80, 120, 60, 22]}},
 {"box": {"id": "obj-2", "vekclass": "newobj", "text": "loadbang", "patching_rect": [250, 40, 60, 22]}},
 {"box": {"id": "obj-3", "vekclass": "message", "patching_rect": [250, 80, 220, 22],
  "text": "; vek openhelp vkhelpalone; vek openhelp vkhelpnamed vkhelpnofile"}}],
 "lines": [{"patchline": {"source": ["obj-2", 0], "destination": ["obj-3", 0]}}]}}
DOC
"$VEK" "$WORK/help.vekpat" > out.txt 2>&1 &
pid=$!
w=$(win help)
[ -n "$w" ] || { fail "the patcher's window"; finish; }
said() { grep -c "no help file found for $1\$" out.txt; }
until_() {
    i=0
    while ! eval "$1" && [ "$i" -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
    eval "$1"
}
check "openhelp with a class name alone says so once" 'until_ "[ \"\$(said vkhelpalone)\" = 1 ]"'
check "openhelp with a help name without a file names the class" 'until_ "[ \"\$(said vkhelpnamed)\" = 1 ]"'
# Canvas points: the canvas begins past the menu bar and the top toolbar
# (58 pixels) and the left toolbar (34) of the window's client area.
origin() {
    X=$(xwininfo -id "$w" | sed -n 's/.*Absolute upper-left X: *//p')
    Y=$(xwininfo -id "$w" | sed -n 's/.*Absolute upper-left Y: *//p')
    X=$((X + 34)) Y=$((Y + 58))
}
at() { origin; xdotool mousemove "$((X + $1))" "$((Y + $2))"; sleep 0.2; }
px() { origin; import -window root -crop "1x1+$((X + $1))+$((Y + $2))" -format "%[pixel:p{0,0}]" info:; }
until_ '[ "$(px 110 131)" != "$(px 300 300)" ]'
bg=$(px 75 131)
at 300 300
xdotool click 1
# the left edge of the box, then the button beside it (left of x 80)
n=0
while [ "$n" -lt 10 ] && [ "$(px 75 131)" = "$bg" ]; do
    at 100 131; at 83 131; sleep 0.3; n=$((n + 1))
done
check "the round button shows beside the box" '[ "$(px 75 131)" != "$bg" ]'
menu_at "$w" $((34 + 76)) $((58 + 131))
check "a click on it shows the box's menu" 'xdotool search --onlyvisible --name "^menu$" > /dev/null 2>&1'
# the menu is centred on the button: "Open Help" is its second item; a
# menu takes no click in its first moments, so it is clicked while it stays
at 71 141
sleep 0.3
import -window root "$WORK/hover.png" 2> /dev/null
i=0
while [ "$i" -lt 20 ] && xdotool search --onlyvisible --name "^menu$" > /dev/null 2>&1; do
    xdotool click 1
    sleep 0.3; i=$((i + 1))
done
check "Open Help says once that print has no help file" 'until_ "[ \"\$(said print)\" = 1 ]"'
sleep 1
check "and nothing more" '[ "$(grep -c "no help file" out.txt)" = 3 ]'
kill "$pid" 2> /dev/null
finish

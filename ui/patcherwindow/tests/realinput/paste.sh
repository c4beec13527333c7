#!/bin/sh
# A paste of many boxes (PASTE_BOXES, 100,000 by default) in vek under real X input (xdotool): the boxes
# of one patcher are copied (Ctrl+A, Ctrl+C) and pasted into another
# (Ctrl+V). The paste shows its progress panel over the window; Escape
# cancels it and the patcher keeps its one box; a second paste arrives
# whole, one undo (Ctrl+Z) takes it all back and one redo (Ctrl+Shift+Z)
# brings it again. Each state is saved (Ctrl+S) and its boxes counted; the
# seconds the paste took (until its panel went), its save, and its undo and
# its redo with the save after each are printed. A screenshot
# of the second paste's panel is left beside the work folder
# (vek-paste.png).
#   sh paste.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
n=${PASTE_BOXES:-100000}
awk -v n="$n" 'BEGIN {
    printf "{\"patcher\": {\"fileversion\": 1, \"rect\": [40, 40, 500, 400], \"boxes\": [";
    for (i = 0; i < n; i++)
        printf "%s{\"box\": {\"id\": \"obj-%d\", \"vekclass\": \"newobj\", \"text\": \"t\", \"patching_rect\": [%d, %d, 40, 20]}}",
            (i ? "," : ""), i, (i % 200) * 50, int(i / 200) * 30;
    printf "], \"lines\": []}}\n" }' > many.vekpat
printf '%s\n' '{"patcher": {"fileversion": 1, "rect": [560, 40, 500, 400], "boxes": [' \
    '{"box": {"id": "obj-1", "vekclass": "newobj", "text": "print one", "patching_rect": [20, 20, 80, 22]}}], "lines": []}}' \
    > target.vekpat
"$VEK" "$WORK/many.vekpat" "$WORK/target.vekpat" > out.txt 2>&1 &
pid=$!
boxes() { grep -o '"patching_rect"' target.vekpat | wc -l; }
now() { date +%s.%N; }
# the seconds since a time of now, to a tenth
since() { echo "$(now) $1" | awk '{ printf "%.1f", $1 - $2 }'; }
# Saves (the save waits for the edit before it) and waits up to 60 s until
# the file holds a count of boxes; prints the seconds since a time of now.
saved_with() {
    xdotool key ctrl+s
    i=0
    while [ "$(boxes)" != "$1" ] && [ "$i" -lt 300 ]; do sleep 0.2; i=$((i + 1)); done
    since "$2"
}
many=$(win many)
target=$(win target)
[ -n "$many" ] && [ -n "$target" ] || { fail "the patchers' windows"; finish; }
size() { xwininfo -id "$1" | sed -n "s/.*$2: *//p"; }
# a click on the empty canvas of a window at X Y within it
click_in() {
    xdotool windowactivate --sync "$1" 2> /dev/null
    X=$(size "$1" "Absolute upper-left X")
    Y=$(size "$1" "Absolute upper-left Y")
    xdotool mousemove "$((X + $2))" "$((Y + $3))" click 1
    sleep 0.3
}
# a point of the panel's face, right of its label, over the window's middle
face() { echo "$(( $(size "$target" "Absolute upper-left X") + $(size "$target" Width) / 2 + 100 ))" \
    "$(( $(size "$target" "Absolute upper-left Y") + $(size "$target" Height) / 2 - 30 ))"; }
panel="srgb(232,232,232)"
sleep 2
# patchers open locked: Ctrl+E unlocks, on a click between boxes
click_in "$many" 79 84
key ctrl+e
key ctrl+a
sleep 2
key ctrl+c
sleep 3
click_in "$target" 300 300
key ctrl+e
set -- $(face)
px=$1; py=$2
xdotool key ctrl+v
check "the paste shows its progress panel" "until_pixel is $px $py '$panel'"
xdotool key Escape
check "Escape ends the paste and its panel" "until_pixel not $px $py '$panel'"
sleep 1
key ctrl+s
sleep 1
check "the cancelled paste left the patcher's one box" "[ $(boxes) = 1 ]"
t=$(now)
xdotool key ctrl+v
until_pixel is "$px" "$py" "$panel" && cp "$WORK/shot.png" "$WORK/../vek-paste.png"
# the pasted boxes are selected once made: many boxes take a while
i=0
while [ "$(pixel "$px" "$py")" = "$panel" ] && [ "$i" -lt 300 ]; do sleep 0.2; i=$((i + 1)); done
echo "time the paste of $n boxes: $(since "$t") s"
t=$(now)
echo "time its save: $(saved_with $((n + 1)) "$t") s"
check "the second paste arrived whole" "[ $(boxes) = $((n + 1)) ]"
t=$(now)
xdotool key ctrl+z
echo "time its undo and the save after: $(saved_with 1 "$t") s"
check "one undo took the paste back" "[ $(boxes) = 1 ]"
t=$(now)
xdotool key ctrl+shift+z
echo "time its redo and the save after: $(saved_with $((n + 1)) "$t") s"
check "one redo brought the paste again" "[ $(boxes) = $((n + 1)) ]"
finish

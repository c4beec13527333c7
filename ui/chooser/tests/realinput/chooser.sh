#!/bin/sh
# The chooser in vek under real X input (xdotool): a locked patcher fills a
# chooser with a, "b c" and d at load; a click on a row sends the item out
# of outlet 1 before the index out of outlet 0, a double click sends them
# out of outlets 3 and 2, and typing a letter selects the matching row.
# Prints one "ok"/"FAIL" line per step and ends with "done".
#   sh chooser.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
# The least y of the screen's pixels of a colour (#rrggbb), and an x among them.
top_of() {
    import -window root "$WORK/shot.png" 2> /dev/null
    convert "$WORK/shot.png" txt:- | grep -i "$1" | sed 's/^\([0-9]*\),\([0-9]*\):.*/\1 \2/' |
        sort -n -k2 -k1 | awk 'NR == 1 { print $1 + 40, $2 }'
}
cat > "$WORK/choose.vekpat" << 'PATCH'
{"patcher": {"fileversion": 1, "rect": [100, 100, 500, 400], "locked": 1, "boxes": [
 {"box": {"vekclass": "chooser", "id": "obj-1", "patching_rect": [20, 60, 200, 200],
  "bgcolor": [0.2, 0.4, 0.6, 1.0], "stripecolor": [0.6, 0.4, 0.2, 1.0]}},
 {"box": {"vekclass": "newobj", "id": "obj-2", "patching_rect": [300, 20, 60, 22], "text": "loadbang"}},
 {"box": {"vekclass": "message", "id": "obj-3", "patching_rect": [300, 50, 150, 22], "text": "clear, append a, append b c, append d"}},
 {"box": {"vekclass": "newobj", "id": "obj-4", "patching_rect": [240, 280, 60, 22], "text": "print index"}},
 {"box": {"vekclass": "newobj", "id": "obj-5", "patching_rect": [240, 310, 60, 22], "text": "print item"}},
 {"box": {"vekclass": "newobj", "id": "obj-6", "patching_rect": [320, 280, 60, 22], "text": "print dindex"}},
 {"box": {"vekclass": "newobj", "id": "obj-7", "patching_rect": [320, 310, 60, 22], "text": "print ditem"}}],
 "lines": [{"patchline": {"source": ["obj-2", 0], "destination": ["obj-3", 0]}},
  {"patchline": {"source": ["obj-3", 0], "destination": ["obj-1", 0]}},
  {"patchline": {"source": ["obj-1", 0], "destination": ["obj-4", 0]}},
  {"patchline": {"source": ["obj-1", 1], "destination": ["obj-5", 0]}},
  {"patchline": {"source": ["obj-1", 2], "destination": ["obj-6", 0]}},
  {"patchline": {"source": ["obj-1", 3], "destination": ["obj-7", 0]}}]}}
PATCH
"$VEK" "$WORK/choose.vekpat" > "$WORK/out.txt" 2>&1 &
pid=$!
patcher=$(win "choose")
check "the patcher opens" '[ -n "$patcher" ]'
xdotool windowactivate --sync "$patcher" 2> /dev/null
i=0
while [ "$i" -lt 50 ]; do
    first=$(top_of "#996633")
    second=$(top_of "#336699")
    [ -n "$first" ] && [ -n "$second" ] && break
    sleep 0.2; i=$((i + 1))
done
check "the chooser shows its striped rows" '[ -n "$first" ] && [ -n "$second" ]'
set -- $first; x=$1; y1=$2
set -- $second; y2=$2
h=$((y2 - y1))
check "rows are a row height apart ($h)" '[ "$h" -gt 8 ] && [ "$h" -lt 60 ]'
# lines of the console output from a marker on
since() { sed -n "$1,\$p" "$WORK/out.txt" | grep -E "^(index|item|dindex|ditem): "; }
wait_for() { n=0; while ! grep -q "$1" "$WORK/out.txt" && [ "$n" -lt 50 ]; do sleep 0.2; n=$((n + 1)); done; }
mark=$(($(wc -l < "$WORK/out.txt") + 1))
xdotool mousemove "$x" "$((y1 + h + h / 2))" click 1
wait_for "^index: 1"
check "a click on row 2 sends its item, then its index" \
    '[ "$(since $mark | tr "\n" "|")" = "item: \"b c\"|index: 1|" ]'
sleep 0.6
mark=$(($(wc -l < "$WORK/out.txt") + 1))
xdotool mousemove "$x" "$((y1 + 2 * h + h / 2))" click --repeat 2 --delay 80 1
wait_for "^dindex: 2"
check "a double click on row 3 sends its item and index out of outlets 3 and 2" \
    'since $mark | grep -q "^ditem: d" && since $mark | grep -q "^dindex: 2"'
sleep 0.6
mark=$(($(wc -l < "$WORK/out.txt") + 1))
xdotool type --delay 100 a
wait_for "^item: a"
check "typing a selects the row a" 'since $mark | grep -q "^item: a"'
kill -9 "$pid" 2> /dev/null
wait "$pid" 2> /dev/null
finish

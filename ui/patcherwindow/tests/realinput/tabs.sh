#!/bin/sh
# A patcher window's tabs in vek under real X input (xdotool): a subpatcher
# saved with "showontab" shows as a second tab beside the root patcher's; a
# click on it shows the subpatcher's canvas, whose message box then takes
# clicks, and a click on the root's tab brings the root's canvas back. A
# screenshot of the subpatcher's tab is left beside the work folder
# (vek-tabs.png).
#   sh tabs.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
cat > "$WORK/tabs.vekpat" << 'PATCH'
{"patcher": {"fileversion": 1, "rect": [100, 100, 400, 300], "locked": 1, "toolbarvisible": 0, "boxes": [
 {"box": {"vekclass": "message", "id": "obj-1", "patching_rect": [200, 160, 50, 22], "text": "root"}},
 {"box": {"vekclass": "newobj", "id": "obj-2", "patching_rect": [200, 220, 60, 22], "text": "print tab"}},
 {"box": {"vekclass": "newobj", "id": "obj-3", "patching_rect": [40, 220, 60, 22], "text": "p alpha",
  "patcher": {"fileversion": 1, "rect": [0, 0, 400, 300], "locked": 1, "showontab": 1, "boxes": [
   {"box": {"vekclass": "message", "id": "obj-1", "patching_rect": [40, 40, 50, 22], "text": "alpha"}},
   {"box": {"vekclass": "outlet", "id": "obj-2", "patching_rect": [40, 120, 30, 30]}}],
   "lines": [{"patchline": {"source": ["obj-1", 0], "destination": ["obj-2", 0]}}]}}}],
 "lines": [{"patchline": {"source": ["obj-1", 0], "destination": ["obj-2", 0]}},
  {"patchline": {"source": ["obj-3", 0], "destination": ["obj-2", 0]}}]}}
PATCH
"$VEK" "$WORK/tabs.vekpat" > "$WORK/out.txt" 2>&1 &
pid=$!
w=$(win "tabs")
[ -n "$w" ] || { fail "the patcher's window"; finish; }
xdotool windowactivate --sync "$w" 2> /dev/null
sleep 1
size() { xwininfo -id "$w" | sed -n "s/.*$1: *//p"; }
at() {
    X=$(size "Absolute upper-left X")
    Y=$(size "Absolute upper-left Y")
    xdotool mousemove "$((X + $1))" "$((Y + $2))"
    sleep 0.3
}
# waits up to ten seconds for a line of the output
heard() {
    n=0
    while ! grep -q "^$1" "$WORK/out.txt" && [ "$n" -lt 50 ]; do sleep 0.2; n=$((n + 1)); done
    grep -q "^$1" "$WORK/out.txt"
}
# under the 24-pixel menu bar, the 26-pixel tab bar and the canvas; the
# root's tab ("tabs (root)", about 100 pixels long) is first and current
bar=37
top=50
at 225 $((top + 171))
xdotool click 1
check "the root's tab shows the root's canvas" 'heard "tab: root"'
# "alpha", the second tab
at 134 "$bar"
xdotool click 1
sleep 0.5
import -window root "$WORK/../vek-tabs.png"
at 65 $((top + 51))
xdotool click 1
check "the subpatcher's tab shows its canvas, which takes clicks" 'heard "tab: alpha"'
at 40 "$bar"
xdotool click 1
sleep 0.5
at 225 $((top + 171))
xdotool click 1
check "the root's tab brings the root's canvas back" '[ "$(grep -c "^tab: root" "$WORK/out.txt")" -ge 2 ]'
finish

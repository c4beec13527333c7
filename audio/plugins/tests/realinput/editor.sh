#!/bin/sh
# The plug-in's editor window in vek under a window manager and real X
# input (xdotool): the test external "pluginowner" (PLUGINOWNER, copied
# beside the patcher) plays the engine's object and opens the test plug-in's
# editor (BUNDLE). The window, titled with the plug-in's name, shows the
# plug-in's own editor at its size (a screenshot's pixels); activated, it is
# the vek object's active window; closed by the window manager at the
# user's request, the owner hears "windowclosing" and the component is
# gone; the owner's own close after opening again tells nothing.
#   PLUGINOWNER=... BUNDLE=... sh editor.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
cp "$PLUGINOWNER" "$WORK/"
cat > editor.vekpat << PATCHER
{"patcher": {"fileversion": 1, "rect": [400, 400, 700, 600],
 "boxes": [{"box": {"id": "obj-1", "vekclass": "newobj", "text": "pluginowner $BUNDLE $WORK/report.txt", "patching_rect": [20, 20, 300, 22]}}],
 "lines": []}}
PATCHER
reported() { grep -qx "$1" report.txt 2> /dev/null; }
wait_report() {
    i=0
    while ! reported "$1" && [ "$i" -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
    reported "$1"
}
"$VEK" "$WORK/editor.vekpat" > out.txt 2>&1 &
pid=$!
w=$(win VekTestGain)
[ -n "$w" ] || { fail "the editor window titled VekTestGain opens"; cat out.txt; finish; }
ok "the editor window titled VekTestGain opens"
check "the owner finds the editor component" "wait_report 'component yes'"
sleep 1
size=$(xwininfo -id "$w" | sed -n 's/.*\(Width\|Height\): *//p' | tr '\n' ' ')
check "the window is the editor's size, 320 x 120 ($size)" "[ '$size' = '320 120 ' ]"
import -window "$w" shot.png 2> /dev/null
pixel=$(convert shot.png -format '%[hex:p{160,60}]' info: 2> /dev/null | cut -c1-6)
check "the window shows the plug-in's own editor (pixel $pixel)" "[ '$pixel' = '204060' ]"
xdotool windowactivate --sync "$w" 2> /dev/null
check "activated, it is the vek object's active window" "wait_report 'activewindow yes'"
check "and its active non-floating window" "wait_report 'activenonfloatingwindow yes'"
xdotool windowactivate --sync "$w" 2> /dev/null
key alt+F4
check "closed by the window manager, the owner hears windowclosing" "wait_report 'closings 1'"
check "after the user's close the owner's own open and close tell nothing more" "wait_report done && reported 'closings 1'"
check "the component is gone" "reported 'component no'"
i=0
while kill -0 "$pid" 2> /dev/null && [ "$i" -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
check "vek quits" "! kill -0 $pid 2> /dev/null"
kill "$pid" 2> /dev/null
finish

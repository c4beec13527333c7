#!/bin/sh
# A patcher window's place in vek under a window manager and real X input
# (xdotool): a patcher saved at 60, 60, 760, 520 is opened, saved with
# Ctrl+S and quit with Ctrl+Q ten times over, with its toolbars shown and
# hidden; each round the window stands where it stood, at the same size,
# and the saved rectangle is the one it was opened with.
#   sh windowplace.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
saved() {
    python3 -c 'import json,sys
print(" ".join("%g" % v for v in json.load(open(sys.argv[1]))["patcher"]["rect"]))' place.vekpat
}
geometry() { xwininfo -id "$1" | sed -n 's/.*\(Absolute upper-left [XY]\|Width\|Height\): *//p' | tr '\n' ' '; }
for toolbars in 1 0; do
    cat > place.vekpat << PATCHER
{"patcher": {"fileversion": 1, "rect": [60, 60, 760, 520], "toolbarvisible": $toolbars,
 "boxes": [{"box": {"id": "obj-1", "vekclass": "newobj", "text": "print a", "patching_rect": [40, 40, 60, 22]}}],
 "lines": []}}
PATCHER
    first=
    round=1
    while [ "$round" -le 10 ]; do
        "$VEK" "$WORK/place.vekpat" > out.txt 2>&1 &
        pid=$!
        w=$(win place)
        [ -n "$w" ] || { fail "the patcher's window (toolbars $toolbars, round $round)"; finish; }
        # the window manager has framed and placed the window
        sleep 1
        now=$(geometry "$w")
        [ -n "$first" ] || first=$now
        [ "$now" = "$first" ] || fail "toolbars $toolbars, round $round: the window stands at $now, not $first"
        xdotool windowactivate --sync "$w" 2> /dev/null
        before=$(stat -c %y place.vekpat)
        key ctrl+s
        i=0
        while [ "$(stat -c %y place.vekpat)" = "$before" ] && [ "$i" -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
        key ctrl+q
        i=0
        while kill -0 "$pid" 2> /dev/null && [ "$i" -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
        finish_vek=$(kill -0 "$pid" 2> /dev/null && echo running)
        [ -z "$finish_vek" ] || { fail "Ctrl+Q ends vek (toolbars $toolbars, round $round)"; finish; }
        [ "$(saved)" = "60 60 760 520" ] || fail "toolbars $toolbars, round $round: the saved rect is $(saved)"
        round=$((round + 1))
    done
    ok "toolbars $toolbars: ten rounds keep the window at $first and the rect at $(saved)"
done
finish

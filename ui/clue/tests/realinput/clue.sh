#!/bin/sh
# The clue window in vek under real X input (xdotool) and a window manager:
# "; vek showclue" opens it asking the window manager to keep it above
# (it stays in front of the patcher the user clicks), and its pixels show
# the annotation of the box the pointer rests on, a glossary term ("; vek
# jargon") and the clue of the highlighted menu item. A screenshot of each
# is left beside the work folder (vek-clue-*.png).
#   sh clue.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
here=$(dirname "$0")
cp "$here/cluetest.vekpat" cluetest.vekpat
"$VEK" "$WORK/cluetest.vekpat" > out.txt 2>&1 &
pid=$!
p=$(win "^cluetest$")
c=$(win '^Clue$')
[ -n "$p" ] && [ -n "$c" ] || { fail "the patcher and the clue window"; finish; }
geometry() { xwininfo -id "$1" | sed -n "s/.*$2: *//p"; }
# A point of the patcher's canvas (past the left toolbar, the menu bar and the top toolbar).
at() { xdotool mousemove "$(($(geometry "$p" "Absolute upper-left X") + 34 + $1))" \
    "$(($(geometry "$p" "Absolute upper-left Y") + 58 + $2))"; sleep 0.3; }
# The clue window's own pixels: how many are dark (text), and a checksum.
clue_png() {
    import -window root -crop "$(geometry "$c" Width)x$(geometry "$c" Height)+$(geometry "$c" "Absolute upper-left X")+$(geometry "$c" "Absolute upper-left Y")" \
        png:- 2> /dev/null
}
ink() { clue_png | convert - -colorspace gray -threshold 50% -format "%[fx:int(w*h*(1-mean)+0.5)]" info:; }
sum() { clue_png | md5sum | cut -d' ' -f1; }
# Waits up to ten seconds for the clue window to show text other than a checksum's.
new_text() {
    i=0
    while { [ "$(sum)" = "$1" ] || [ "$(ink)" -lt 40 ]; } && [ "$i" -lt 50 ]; do sleep 0.2; i=$((i + 1)); done
    [ "$(sum)" != "$1" ] && [ "$(ink)" -ge 40 ]
}
hex() { printf "0x%x" "$1"; }
# Whether window A is stacked above window B.
above() {
    xprop -root _NET_CLIENT_LIST_STACKING | tr -d ',' | tr ' ' '\n' | grep -n "^0x" |
        awk -v a="$(hex "$1")" -v b="$(hex "$2")" -F: '$2 == a { pa = $1 } $2 == b { pb = $1 } END { exit !(pa > pb && pb) }'
}
sleep 1
check "the clue window asks the window manager to keep it above" \
    'xprop -id "$c" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE'
at 300 240
xdotool click 1
sleep 0.5
check "a click in the patcher leaves the clue window in front of it" 'above "$c" "$p"'
empty=$(sum)
at 60 191
check "the pointer resting on a box shows its annotation" 'new_text "$empty"'
clue_png > "$WORK/../vek-clue-annotation.png"
annotation=$(sum)
at 60 131
xdotool click 1
check "a glossary term shows its text" 'new_text "$annotation"'
clue_png > "$WORK/../vek-clue-jargon.png"
jargon=$(sum)
xdotool mousemove "$(($(geometry "$p" "Absolute upper-left X") + 25))" "$(($(geometry "$p" "Absolute upper-left Y") + 11))" click 1
sleep 0.7
xdotool mousemove_relative 20 20
sleep 0.3
xdotool mousemove_relative 0 4
check "the highlighted menu item shows its clue" 'new_text "$jargon"'
clue_png > "$WORK/../vek-clue-menu.png"
key Escape
finish

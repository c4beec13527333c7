#!/bin/sh
# The inspector's font menu in vek under real X input (xdotool): Ctrl+E
# unlocks a patcher, a click selects its box, Ctrl+I opens the box's
# inspector, and a click on the Font Name value opens the font menu, whose
# first item, "Show Fonts", opens the Fonts panel. A screenshot of the
# menu is left in the work folder (fontmenu.png).
#   sh fontmenu.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
here=$(dirname "$0")
cp "$here/fontmenu.vekpat" fontmenu.vekpat
"$VEK" "$WORK/fontmenu.vekpat" > out.txt 2>&1 &
pid=$!
w=$(win fontmenu)
[ -n "$w" ] || { fail "the patcher's window"; finish; }
sleep 1
xdotool windowactivate --sync "$w" 2> /dev/null
at "$w" 300 300
xdotool click 1
key ctrl+e
# the box, past the frame's left and top toolbars
at "$w" 84 85
xdotool click 1
key ctrl+i
inspector=$(win "print inspector")
check "Ctrl+I opens the box's inspector" '[ -n "$inspector" ]'
[ -n "$inspector" ] || { kill -9 "$pid"; finish; }
sleep 1
# the Font Name value on the Layout tab
menu_at "$inspector" 359 377
import -window root "$WORK/fontmenu.png"
key Down
key Return
fonts=$(win "^Fonts$")
check "the font menu's Show Fonts opens the Fonts panel" '[ -n "$fonts" ]'
kill -9 "$pid" 2> /dev/null
wait "$pid" 2> /dev/null
finish

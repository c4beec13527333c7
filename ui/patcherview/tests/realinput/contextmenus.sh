#!/bin/sh
# The context menus of an unlocked patcher window in vek under real X
# input (xdotool): a right click on an inlet shows the inlet's menu and no
# other; one on a cord shows the cord's, whose "Watch" gives the cord a
# watchpoint and whose "Watchpoints" opens their window. Edit > MIDI
# Mapping turns mapping mode on (the canvas dims inside a frame), a right
# click on the toggle then shows the mapping menu alone, whose first item
# disables its parameter, a click on "print a" shows it too, and the menu
# item, checked now, turns the mode off again. What Ctrl+S saves says
# what the menus did.
#   sh contextmenus.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
here=$(dirname "$0")
. "$here/canvas.sh"
open_patcher "$here/contextmenus.vekpat" menus
# the cord's watchpoint flags and the toggle's "parameter_enable", as saved
saved() {
    python3 -c 'import json,sys
d=json.load(open(sys.argv[1]))["patcher"]
cord=d["lines"][0]["patchline"]
tog=[b["box"] for b in d["boxes"] if b["box"]["id"]=="tog"][0]
print(cord.get("watchpoint_flags", "none"), tog.get("parameter_enable", 0))' menus.vekpat
}
menus() { xdotool search --onlyvisible --name "^menu$" 2> /dev/null | wc -l; }
# menu_at X Y BUTTON: clicks at canvas point X, Y until a menu shows (a click the
# loaded machine loses is made again), up to five times; then its window's
# geometry (X, Y, WIDTH, HEIGHT) once it has settled
menu_at() {
    n=0
    while [ "$n" -lt 5 ]; do
        at "$1" "$2"
        xdotool click "$3"
        i=0
        while [ "$(menus)" = 0 ] && [ "$i" -lt 30 ]; do sleep 0.1; i=$((i + 1)); done
        [ "$(menus)" = 0 ] || break
        n=$((n + 1))
    done
    sleep 1
    m=$(xdotool search --onlyvisible --name "^menu$" 2> /dev/null | head -n 1)
    eval "$(xdotool getwindowgeometry --shell "${m:-0}" 2> /dev/null)"
}
# the colours of a w x h area at x, y of the screen, one a line
colours() { import -window root -crop "$3x$4+$1+$2" txt:- 2> /dev/null | tail -n +2 | awk '{print $3}' | sort -u; }
# clicks the item under the pointer until its menu goes (a menu takes no
# click in its first moments)
pick() {
    i=0
    while [ "$(menus)" -gt 0 ] && [ "$i" -lt 20 ]; do xdotool click 1; sleep 0.3; i=$((i + 1)); done
}
dismiss() {
    i=0
    while [ "$(menus)" -gt 0 ] && [ "$i" -lt 10 ]; do key Escape; i=$((i + 1)); done
}
until_ '[ "$(px 112 52)" != "$(px 300 300)" ]'
canvas=$(px 300 300)
edge=$(px 3 200)

# the inlet of "print a" at its top left corner
menu_at 103 161 3
import -window root "$WORK/inlet.png" 2> /dev/null
# the inlet's menu lists the box's messages and attributes; the box's own
# holds one item
check "a right click on an inlet shows one menu ($(menus))" '[ "$(menus)" = 1 ]'
check "the menu is the inlet's (${HEIGHT:-0} pixels high)" '[ "${HEIGHT:-0}" -gt 100 ]'
dismiss

# the cord runs down from the toggle's outlet at x 109
menu_at 109 110 3
import -window root "$WORK/cord.png" 2> /dev/null
check "a right click on a cord shows a menu ($(menus))" '[ "$(menus)" = 1 ]'
xdotool mousemove $((X + WIDTH / 2)) $((Y + 11))
pick
menu_at 109 110 3
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 11))
watchpoints=$(pick_until_window "^Watchpoints$")
check "the cord menu's last item opens the Watchpoints window" '[ -n "$watchpoints" ]'
dismiss

# Edit > MIDI Mapping, the next to last item of the Edit menu
edit_menu() {
    menu_at 40 -47 1
    item=$((Y + HEIGHT - 33))
    menuleft=$X
}
edit_menu
import -window root "$WORK/edit.png" 2> /dev/null
xdotool mousemove $((X + WIDTH / 2)) "$item"
pick
# the overlay dims the canvas and frames it in the mode's colour
check "MIDI mapping mode dims and frames the canvas" \
    'until_ "[ \"\$(px 300 300)\" != \"$canvas\" ] && [ \"\$(px 3 200)\" != \"$edge\" ]"'
import -window root "$WORK/mapping.png" 2> /dev/null
menu_at 112 52 3
import -window root "$WORK/mappingmenu.png" 2> /dev/null
check "a right click on the toggle shows one menu in mapping mode ($(menus))" '[ "$(menus)" = 1 ]'
# "Disable for Mapping", its first item
xdotool mousemove $((X + WIDTH / 2)) $((Y + 11))
pick
# a plain click on a box without a parameter opens the mapping menu too
menu_at 130 171 1
check "a click on \"print a\" shows one menu in mapping mode ($(menus))" '[ "$(menus)" = 1 ]'
dismiss
edit_menu
import -window root "$WORK/checked.png" 2> /dev/null
check "the Edit menu's MIDI Mapping is checked" \
    '[ "$(colours $((menuleft + 3)) $((item - 7)) 14 14 | wc -l)" -gt 1 ]'
xdotool mousemove $((X + WIDTH / 2)) "$item"
pick
check "choosing it again leaves mapping mode" \
    'until_ "[ \"\$(px 300 300)\" = \"$canvas\" ] && [ \"\$(px 3 200)\" = \"$edge\" ]"'
edit_menu
check "the item is no longer checked" '[ "$(colours $((menuleft + 3)) $((item - 7)) 14 14 | wc -l)" = 1 ]'
dismiss

at 300 300
xdotool click 1
before=$(stat -c %Y.%s menus.vekpat)
key ctrl+s
until_ '[ "$(stat -c %Y.%s menus.vekpat)" != "$before" ]'
sleep 0.3
check "the cord keeps a watchpoint and the toggle's parameter is disabled ($(saved))" '[ "$(saved)" = "1 0" ]'
kill "$pid" 2> /dev/null
finish

#!/bin/sh
# Edit mode turned on and off with Ctrl+E in vek under real X input: the
# window shows the same pixels as when every box is drawn anew (after a
# zoom in and out), in both directions, with the boxes' kept pictures and
# after an edit made in the other mode (a toggle clicked while locked, a
# message retyped while editing), and with a cord selected.
#   sh locktoggle.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
here=$(dirname "$0")
. "$here/canvas.sh"
open_patcher "$here/locktoggle.vekpat" locks
# the window once drawing has stopped: two shots 0.3 s apart agree
shot() {
    at 300 300
    i=0
    import -window "$w" "$1.png" 2> /dev/null
    while [ "$i" -lt 20 ]; do
        sleep 0.3
        import -window "$w" "$1.b.png" 2> /dev/null
        [ "$(compare -metric AE "$1.png" "$1.b.png" null: 2>&1)" = 0 ] && return 0
        mv "$1.b.png" "$1.png"; i=$((i + 1))
    done
}
same() { [ "$(compare -metric AE "$1.png" "$2.png" null: 2>&1)" = 0 ]; }
# every box drawn anew: zoomed in and back out
redraw() { key ctrl+equal; sleep 0.5; key ctrl+minus; shot "$1"; }
until_ '[ "$(px 52 52)" != "$(px 300 300)" ]'
at 300 300
xdotool click 1
shot u0
key ctrl+e; shot l0
check "locking changes the picture" '! same u0 l0'
key ctrl+e; shot u1
check "unlocked again shows what it first showed" 'same u0 u1'
key ctrl+e; shot l1
check "locked again shows what it first showed" 'same l0 l1'
# locked, the toggle clicked on, the pointer then moved off it
at 52 52
xdotool click 1
at 300 300
key ctrl+e; shot u2
check "the click shows when unlocked" '! same u1 u2'
redraw u2full
check "unlocked after a locked edit shows what a full redraw shows" 'same u2 u2full'
key ctrl+e; key ctrl+e
# unlocked, the message retyped
at 140 51
xdotool click --repeat 2 --delay 80 1
sleep 0.5
key ctrl+a
xdotool type 23
at 300 300
xdotool click 1
shot u3
check "the message shows retyped" '! same u2full u3'
key ctrl+e; shot l3
redraw l3full
check "locked after an unlocked edit shows what a full redraw shows" 'same l3 l3full'
check "and differs from the locked picture before the edits" '! same l1 l3'
# unlocked, a cord selected: plain while locked, as a full redraw shows it both ways
key ctrl+e; shot u4
at 49 92
xdotool click 1
at 300 300
shot u5
check "a click on the cord selects it" '! same u4 u5'
key ctrl+e; shot l5
redraw l5full
check "locked with a cord selected shows what a full redraw shows" 'same l5 l5full'
key ctrl+e; shot u6
redraw u6full
check "unlocked again the cord shows as a full redraw shows it" 'same u6 u6full'
kill "$pid" 2> /dev/null
finish

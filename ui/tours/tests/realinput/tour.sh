#!/bin/sh
# The start-up tour in vek under real X input (xdotool): "showtour" opens
# the "Welcome" window with its first stop centred over the dimmed frame;
# "Next >" shows the second stop, whose mask leaves the lock button of the
# bottom toolbar undimmed; the stop's "pv_togglelock" button unlocks the
# window (the stop's buttons show their dashed outlines), a click on the
# lock button's hole locks it again; "< Back" returns to the first stop,
# whose "Close" ends the tour. Screenshots beside the work folder (vek-tour*.png).
#   sh tour.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
here=$(dirname "$0")
cp "$here/tour.vekpat" tour.vekpat
"$VEK" "$WORK/tour.vekpat" > out.txt 2>&1 &
pid=$!
w=$(win Welcome)
[ -n "$w" ] || { fail "the tour's window"; finish; }
size() { xwininfo -id "$w" | sed -n "s/.*$1: *//p"; }
X=$(size "Absolute upper-left X")
Y=$(size "Absolute upper-left Y")
W=$(size Width)
H=$(size Height)
shot() { import -window root "$WORK/shot.png" 2> /dev/null; }
# the card of the stop (its panel's colour), as "width height x y" on the screen
card() {
    shot
    convert "$WORK/shot.png" -crop "${W}x${H}+${X}+${Y}" +repage -fuzz 2% -fill black +opaque "srgb(245,242,232)" \
        -fill white -opaque "srgb(245,242,232)" -trim -format "%w %h %X %Y" info: | tr '+' ' '
}
settled() {
    a=$(card)
    i=0
    while [ "$i" -lt 30 ]; do
        sleep 0.3
        b=$(card)
        [ "$a" = "$b" ] && break
        a=$b; i=$((i + 1))
    done
    set -- $a
    CW=$1; CH=$2; CX=$((X + $3)); CY=$((Y + $4))
}
# the mean grey level (0-1000) of the window's bottom-left corner, where the lock button is
corner() { shot; convert "$WORK/shot.png" -crop "24x16+$((X + 4))+$((Y + H - 20))" -colorspace gray -format "%[fx:int(1000*mean)]" info:; }
# the number of near-black pixels around the stop's lock button
outlined() {
    shot
    convert "$WORK/shot.png" -crop "124x40+$((CX + 138))+$((CY + 188))" -colorspace gray -threshold 20% -negate \
        -format "%[fx:int(mean*w*h)]" info:
}
click() { xdotool mousemove "$1" "$2"; sleep 0.2; xdotool click 1; sleep 0.3; }
sleep 1
settled
check "the first stop's card, 400 by 240, shows centred on the window ($CW x $CH at $CX $CY)" \
    "[ $CW -eq 400 ] && [ $CH -eq 240 ] && [ $((CX + 200 - X - W / 2)) -le 2 ] && [ $((X + W / 2 - CX - 200)) -le 2 ]"
dim=$(corner)
import -window root "$WORK/../vek-tour.png"
click $((CX + 340)) $((CY + 208))
i=0
while [ "$(corner)" -le $((dim + 50)) ] && [ "$i" -lt 30 ]; do sleep 0.3; i=$((i + 1)); done
lit=$(corner)
check "Next shows the second stop: the lock button is no longer dimmed ($dim, then $lit)" "[ $lit -gt $((dim * 12 / 10)) ]"
settled
import -window root "$WORK/../vek-tour-lock.png"
before=$(outlined)
click $((CX + 200)) $((CY + 208))
i=0
while [ "$(outlined)" -le $((before + 40)) ] && [ "$i" -lt 30 ]; do sleep 0.3; i=$((i + 1)); done
after=$(outlined)
check "the stop's pv_togglelock button unlocks the window: the buttons show ($before, then $after dark pixels)" \
    "[ $after -gt $((before + 40)) ]"
import -window root "$WORK/../vek-tour-unlocked.png"
click $((X + 14)) $((Y + H - 12))
i=0
while [ "$(outlined)" -gt $((before + 40)) ] && [ "$i" -lt 30 ]; do sleep 0.3; i=$((i + 1)); done
check "a click on the lock button's hole locks it again ($(outlined) dark pixels)" "[ $(outlined) -le $((before + 40)) ]"
click $((CX + 60)) $((CY + 208))
i=0
while [ "$(corner)" -gt $((dim + 50)) ] && [ "$i" -lt 30 ]; do sleep 0.3; i=$((i + 1)); done
check "Back returns to the first stop: the lock button is dimmed again ($(corner))" "[ $(corner) -le $((dim + 50)) ]"
settled
click $((CX + 60)) $((CY + 208))
i=0
while xdotool search --onlyvisible --name Welcome > /dev/null 2>&1 && [ "$i" -lt 30 ]; do sleep 0.3; i=$((i + 1)); done
check "Close ends the tour: its window is gone" "! xdotool search --onlyvisible --name Welcome > /dev/null 2>&1"
finish

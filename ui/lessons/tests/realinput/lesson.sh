#!/bin/sh
# The shipped first lesson in vek under real X input (xdotool): a patcher
# sends "; vek openlesson intro.veklesson"; the start patcher opens untitled
# as "lesson Your First Patch" with the lesson window in its drawer, whose
# web view shows the lesson's introduction page from its "html" folder.
# Clicks on the next arrow change the step counter and walk the steps; the
# last step logs the completion in the activity calendar; the previous
# arrow goes back a step. A lesson of the work folder without steps (opened
# first, by its full path) keeps vek running when its arrows are clicked.
# Screenshots beside the work folder (vek-lesson*.png).
#   sh lesson.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
here=$(dirname "$0")
sed "s|@WORK@|$WORK|" "$here/open.vekpat" > open.vekpat
mkdir -p html
echo '<html><body style="background: #fdf8ec">No steps</body></html>' > html/empty.html
echo '{"metadata": {"title": "Empty"}, "files": {"start_patcher": "intro-start.vekpat", "html": "html",
 "htmlintro": "empty.html"}}' > empty.veklesson
"$VEK" "$WORK/open.vekpat" > out.txt 2>&1 &
pid=$!
w=$(win "lesson Your First Patch")
[ -n "$w" ] || { fail "the lesson's work patcher"; finish; }
ok "the start patcher opens untitled as the lesson's work patcher"
shot() { import -window root "$WORK/shot.png" 2> /dev/null; }
# the web view: where the page's background (253 248 236) shows, as "width height x y"
page() {
    shot
    convert "$WORK/shot.png" -fill black +opaque "srgb(253,248,236)" -fill white -opaque "srgb(253,248,236)" \
        -trim -format "%w %h %X %Y" info: | tr '+' ' '
}
i=0
set -- 0 0 0 0
while [ "$i" -lt 60 ]; do
    set -- $(page)
    [ "$1" -gt 100 ] && [ "$2" -gt 100 ] && break
    sleep 0.5; i=$((i + 1))
done
PW=$1; PH=$2; PX=$3; PY=$4
import -window root "$WORK/../vek-lesson.png"
check "the drawer's web view shows the introduction page ($PW by $PH)" "[ $PW -gt 300 ] && [ $PH -gt 100 ]"
# the step counter's row, under the web view
counter() { shot; convert "$WORK/shot.png" -crop "$((PW / 2))x24+${PX}+$((PY + PH))" +repage "$WORK/$1.png"; }
differs() { [ "$(compare -metric AE "$WORK/$1.png" "$WORK/$2.png" null: 2>&1 | cut -d' ' -f1)" -gt 20 ]; }
NY=$((PY + PH + 24 + 21))
click() { xdotool mousemove "$1" "$2"; sleep 0.2; xdotool click 1; sleep 0.8; }
counter intro
click $((PX + PW - 75)) $NY
counter step1
check "next leaves the start prompt for the first step" "differs intro step1"
click $((PX + PW - 75)) $NY
counter step2
check "next shows the second step" "differs step1 step2"
click $((PX + PW - 75)) $NY
click $((PX + PW - 75)) $NY
counter step4
calendar=$(find "$HOME" -name vekcalendar.json 2> /dev/null | head -n 1)
check "the last step logs the completion in the calendar ($calendar)" \
    "grep -q completed_lesson \"$calendar\" && grep -q intro.veklesson \"$calendar\""
click $((PX + 25)) $NY
counter step3
check "previous goes back a step" "differs step4 step3"
import -window root "$WORK/../vek-lesson-step.png"
xdotool windowactivate --sync "$w" key ctrl+w
sleep 1
e=$(win "lesson Empty")
[ -n "$e" ] || { fail "the lesson without steps opens its work patcher"; finish; }
set -- $(page)
click $(($3 + $1 - 75)) $(($4 + $2 + 45))
click $(($3 + 25)) $(($4 + $2 + 45))
import -window root "$WORK/../vek-lesson-empty.png"
check "the arrows of a lesson without steps leave vek running" "kill -0 $pid"
finish

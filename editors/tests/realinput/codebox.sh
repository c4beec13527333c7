#!/bin/sh
# A code box in vek under real X input (xdotool): in the patcher as it
# opens, locked, its editor takes no typing; once Ctrl+E has unlocked it,
# a click in the editor and typed keys edit the code, which Ctrl+S saves
# under "code"; a click on its frame then hands the keys to the patcher,
# so typing no longer reaches the code; a theme change of the text
# background recolours the editor. A screenshot is left beside the work folder (vek-codebox.png).
#   sh codebox.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
here=$(dirname "$0")
cp "$here/codebox.vekpat" codebox.vekpat
"$VEK" "$WORK/codebox.vekpat" > out.txt 2>&1 &
pid=$!
w=$(win codebox)
[ -n "$w" ] || { fail "the patcher's window"; finish; }
code() { sed -n 's/.*"code" *: *"\([^"]*\)".*/\1/p' codebox.vekpat; }
saved() {
    i=0
    while [ "$(code | grep -c "$1")" = 0 ] && [ "$i" -lt 50 ]; do sleep 0.2; i=$((i + 1)); done
}
sleep 1
# a theme change of the text background, from a message box, recolours the editor
origin_of "$w"
white=$(steady_pixel "$((X + 200))" "$((Y + 250))")
xdotool mousemove "$((X + 34 + 340))" "$((Y + 58 + 291))" click 1
check "a theme change recolours the code box's editor (was $white)" "until_pixel is $((X + 200)) $((Y + 250)) 'srgb(255,0,0)'"
# the file opens locked: the editor takes no typing
at "$w" 150 200
xdotool click 1
sleep 0.3
xdotool type --delay 50 "kw"
sleep 0.3
# unlock from the empty canvas, then type into the editor and save
at "$w" 500 450
xdotool click 1
key ctrl+e
at "$w" 150 200
xdotool click 1
sleep 0.3
xdotool type --delay 50 "qz"
sleep 0.3
import -window root "$WORK/../vek-codebox.png"
key ctrl+s
saved qz
check "typed keys reach the code, saved under \"code\"" "code | grep -q 'qz'"
check "the old code stays" "code | grep -q 'let a = 1;'"
check "the code box of a locked patcher is read-only" "! code | grep -q 'kw'"
# a click on the frame takes the keys from the editor to the patcher
at "$w" 200 331
xdotool click 1
sleep 0.3
xdotool type --delay 50 "jj"
sleep 0.3
key ctrl+s
sleep 1
check "after a frame click the editor takes no typing" "code | grep -q 'qz' && ! code | grep -q 'jj'"
finish

#!/bin/sh
# A movie lesson of one step in vek under real X input (xdotool), its movie
# played by the test external "imovie" (3 s, a magenta picture): a click on
# the play button under the movie plays it; at its end the completion popup
# shows its three buttons, and a click on "Close" closes the work patcher
# without asking, leaving vek running. Screenshots beside the work folder
# (vek-movielesson*.png).
#   sh movie.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
here=$(dirname "$0")
sed "s|@WORK@|$WORK|" "$here/movie.vekpat" > movie.vekpat
cp "$MOVIE_EXTERNAL" .
echo '{"metadata": {"title": "Movie"}, "files": {"start_patcher": "intro-start.vekpat", "movie": "m.mov"},
 "steps": [{"start": 0, "description": "Watch the movie"}]}' > movie.veklesson
"$VEK" "$WORK/movie.vekpat" > out.txt 2>&1 &
pid=$!
w=$(win "lesson Movie")
[ -n "$w" ] || { fail "the movie lesson's work patcher"; finish; }
ok "the movie lesson opens its work patcher"
shot() { import -window root "$WORK/shot.png" 2> /dev/null; }
# the bounds of a colour on the screen, as "width height x y"
area() {
    shot
    convert "$WORK/shot.png" ${2:+-crop "$2"} -fill black +opaque "$1" -fill white -opaque "$1" \
        -trim -format "%w %h %X %Y" info: | tr '+' ' '
}
said() {
    i=0
    while ! grep -q "$1" out.txt && [ "$i" -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
    grep -q "$1" out.txt
}
i=0
set -- 0 0 0 0
while [ "$i" -lt 60 ]; do
    set -- $(area "srgb(255,0,255)")
    [ "$1" -gt 100 ] && [ "$2" -gt 50 ] && break
    sleep 0.5; i=$((i + 1))
done
MW=$1; MH=$2; MX=$3; MY=$4
import -window root "$WORK/../vek-movielesson-intro.png"
check "the drawer shows the movie ($MW by $MH)" "[ $MW -gt 100 ] && [ $MH -gt 50 ]"
# the play button: 42 x 42 at 50 from the drawer's left, 24 below the movie
xdotool mousemove $((MX + 71)) $((MY + MH + 45)); sleep 0.2; xdotool click 1
check "the play button plays the movie" "said 'imovie resume'"
# the completion popup, once the movie ends: a window of vek 385 x 142
popup() {
    for id in $(xdotool search --onlyvisible --pid "$pid" 2> /dev/null); do
        g=$(xdotool getwindowgeometry "$id" 2> /dev/null | tr -d '\n')
        case "$g" in *"Geometry: 385x142"*) echo "$id"; return 0 ;; esac
    done
}
i=0
p=
while [ -z "$p" ] && [ "$i" -lt 60 ]; do sleep 0.25; p=$(popup); i=$((i + 1)); done
import -window root "$WORK/../vek-movielesson.png"
[ -n "$p" ] || { fail "the completion popup shows at the movie's end"; finish; }
ok "the completion popup shows at the movie's end"
origin_of "$p"
# the buttons' row, 42 below the popup's top
set -- $(area "srgb(204,204,204)" "385x26+$X+$((Y + 42))")
check "it offers its three buttons ($1 by $2 at $3 $4)" "[ $1 -eq 339 ] && [ $2 -eq 26 ]"
# "Close" is the second, 120 right of "Save"
xdotool mousemove $(($3 + 120 + 49)) $(($4 + 13)); sleep 0.2; xdotool click 1
i=0
while xdotool search --onlyvisible --name "lesson Movie" > /dev/null 2>&1 && [ "$i" -lt 50 ]; do
    sleep 0.2; i=$((i + 1))
done
import -window root "$WORK/../vek-movielesson-closed.png"
check "Close closes the work patcher without asking" "! xdotool search --onlyvisible --name 'lesson Movie' > /dev/null 2>&1"
check "vek keeps running" "kill -0 $pid"
finish

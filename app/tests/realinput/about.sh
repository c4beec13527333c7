#!/bin/sh
# Help > About Vek in vek under real X input (xdotool): the About window is
# 492 x 444, centred on the display, locked and shows its artwork; its
# button copies the support information to the clipboard as JSON (read
# back with Tk). Prints one "ok"/"FAIL" line per step and ends with "done".
#   sh about.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"

"$VEK" > "$WORK/out.txt" 2>&1 &
pid=$!
console=$(win "Vek Console")
check "the console opens" '[ -n "$console" ]'
xdotool windowactivate --sync "$console" 2> /dev/null
# The Help menu of the console's menu bar, then its "About Vek".
i=0
about=
while [ -z "$about" ] && [ "$i" -lt 20 ]; do
    xdotool mousemove --window "$console" 341 11 click 1
    sleep 0.3
    xdotool mousemove --window "$console" 369 87   # the item takes a click once hovered
    sleep 0.3
    xdotool click 1
    j=0
    while [ -z "$about" ] && [ "$j" -lt 20 ]; do
        for w in $(xdotool search --onlyvisible --name "" 2> /dev/null); do
            g=$(xwininfo -id "$w" 2> /dev/null | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w " " h}')
            # 492 wide, 444 high below its menu bar
            set -- $g
            [ "${1:-0}" -eq 492 ] && [ "${2:-0}" -ge 444 ] && [ "${2:-0}" -le 480 ] && about=$w && top=$(($2 - 444))
        done
        [ -z "$about" ] && sleep 0.1
        j=$((j + 1))
    done
    i=$((i + 1))
done
check "Help > About Vek opens a 492 x 444 window" '[ -n "$about" ]'
[ -n "$about" ] || { kill "$pid"; finish; }
x=$(xwininfo -id "$about" | awk '/Absolute upper-left X:/ {print $4}')
y=$(xwininfo -id "$about" | awk '/Absolute upper-left Y:/ {print $4}')
sw=$(xwininfo -root | awk '/Width:/ {print $2}')
sh=$(xwininfo -root | awk '/Height:/ {print $2}')
check "centred on the display ($x, $y on ${sw}x$sh)" '[ $((x + 246 - sw / 2)) -ge -2 ] && [ $((x + 246 - sw / 2)) -le 2 ] && [ $((y + 222 - sh / 2)) -ge -30 ] && [ $((y + 222 - sh / 2)) -le 30 ]'
import -window root "$WORK/about.png"
dark=$(convert "$WORK/about.png" -format "%[fx:int(255*p{$((x + 30)),$((y + top + 300))}.r)]" info: 2> /dev/null)
check "the artwork's dark ground shows (red $dark)" '[ -n "$dark" ] && [ "$dark" -ge 20 ] && [ "$dark" -le 60 ]'

python3 -c 'import tkinter; r = tkinter.Tk(); r.withdraw(); r.clipboard_clear(); r.clipboard_append("none"); r.update()' 2> /dev/null
xdotool windowactivate --sync "$about" 2> /dev/null
clip=
tries=0
while [ "$tries" -lt 5 ]; do
    xdotool mousemove --window "$about" 370 $((top + 10))
    sleep 0.3
    xdotool click 1
    i=0
    while [ "$i" -lt 20 ]; do
        clip=$(python3 -c 'import tkinter; r = tkinter.Tk(); r.withdraw(); print(r.clipboard_get())' 2> /dev/null)
        case "$clip" in *'"eventinterval"'*) break 2 ;; esac
        sleep 0.1; i=$((i + 1))
    done
    tries=$((tries + 1))
done
check "its button copies the support information" 'case "$clip" in *"\"eventinterval\""*"\"packages\""*) true ;; *) false ;; esac'
echo "$clip" > "$WORK/clip.txt"
kill "$pid" 2> /dev/null
wait "$pid" 2> /dev/null
finish

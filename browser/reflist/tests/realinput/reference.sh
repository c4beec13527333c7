#!/bin/sh
# The drawer's "Reference" tab in vek under real X input (xdotool): in a
# patcher of a class name space bound to a dictionary of operators, with
# nothing selected, the tab shows the operator list: a heading and rows of
# the operators below it, where the tab showed nothing before. Screenshots
# beside the work folder (vek-reference*.png).
#   sh reference.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
here=$(dirname "$0")
cp "$here/ops.vekpat" ops.vekpat
cp "$REFLIST_EXTERNAL" .
"$VEK" "$WORK/ops.vekpat" > out.txt 2>&1 &
pid=$!
w=$(win ops)
[ -n "$w" ] || { fail "the patcher's window"; finish; }
size() { xwininfo -id "$w" | sed -n "s/.*$1: *//p"; }
wider() {
    i=0
    while [ "$(size Width)" -le "$1" ] && [ "$i" -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
    [ "$(size Width)" -gt "$1" ]
}
said() {
    i=0
    while ! grep -q "$1" out.txt && [ "$i" -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
    grep -q "$1" out.txt
}
# the number of grey levels in a strip of the drawer, y from the window's top
levels() {
    origin_of "$w"
    import -window root -crop "180x12+$((X + W0 + 30))+$((Y + $1))" -colorspace gray -depth 8 txt:- |
        sed 1d | awk '{print $4}' | sort -u | wc -l
}
check "the patcher's operators are bound" "said 'reflistops ready'"
sleep 1
W0=$(size Width)
H0=$(size Height)
at "$w" "$((W0 - 18))" "$((H0 - 49))"
xdotool click 1
check "the console button opens the drawer" "wider $((W0 + 300))"
sleep 0.5
# "Reference" is the second of the seven tabs
at "$w" "$((W0 + 4 + 400 * 3 / 14))" 35
xdotool click 1
sleep 1.5
import -window root "$WORK/../vek-reference.png"
# below the tab row: the heading, then the first section's header and rows
rows=0
for y in 110 134 158 182; do
    [ "$(levels $y)" -gt 2 ] && rows=$((rows + 1))
done
check "the Reference tab lists the operators" "[ $rows -ge 3 ]"
check "above them, the heading" "[ $(levels 52) -gt 2 ]"
check "no help was asked for" "! grep -q 'no help file found' out.txt"
finish

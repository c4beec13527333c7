#!/bin/sh
# The drawer's inspector in vek under real X input (xdotool): the right
# toolbar's console button opens the drawer, its "Inspector" tab shows the
# window's inspector, empty with nothing selected; a click on a box shows
# its rows there, with readable category headers and the "All" tab's menu
# mark drawn, and a click on a box of another class shows that one's. The
# drawer is told apart by its pixels; screenshots are left in the work
# folder (sidebar-*.png).
#   sh sidebar.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
here=$(dirname "$0")
cp "$here/sidebar.vekpat" sidebar.vekpat
"$VEK" "$WORK/sidebar.vekpat" > out.txt 2>&1 &
pid=$!
w=$(win sidebar)
[ -n "$w" ] || { fail "the patcher's window"; finish; }
size() { xwininfo -id "$w" | sed -n "s/.*$1: *//p"; }
origin() {
    X=$(size "Absolute upper-left X")
    Y=$(size "Absolute upper-left Y")
}
# Points from the window's client corner; the canvas starts past the left
# toolbar (34 pixels) and below the menu bar and the top toolbar (58); the
# console button sits at the foot of the right toolbar, 18 pixels from the
# right and 49 from the bottom.
at() { origin; xdotool mousemove "$((X + $1))" "$((Y + $2))"; sleep 0.2; }
wider() {
    i=0
    while [ "$(size Width)" -le "$1" ] && [ "$i" -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
    [ "$(size Width)" -gt "$1" ]
}
# The drawer's pixels below its tab row, as a checksum.
drawer() { import -window "$w" -crop "360x240+$((W0 + 20))+60" png:- 2> /dev/null | md5sum | cut -d' ' -f1; }
# Waits up to ten seconds for the drawer to show other pixels than a checksum.
changes() {
    i=0
    while [ "$(drawer)" = "$1" ] && [ "$i" -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
    [ "$(drawer)" != "$1" ]
}
sleep 1
W0=$(size Width)
H0=$(size Height)
at "$((W0 - 18))" "$((H0 - 49))"
xdotool click 1
check "the console button opens the drawer" "wider $((W0 + 300))"
console=$(drawer)
# "Inspector" is the first of the seven tabs sharing the drawer's width
at "$((W0 + 4 + 400 / 14))" 35
xdotool click 1
check "the Inspector tab replaces the console in the drawer" "changes $console"
sleep 0.5
empty=$(drawer)
import -window "$w" "$WORK/sidebar-empty.png" 2> /dev/null
# the patcher opens locked: Ctrl+E on its canvas unlocks it for selecting
at 300 300
xdotool click 1
key ctrl+e
at "$((34 + 60))" "$((58 + 50))"
xdotool click 1
check "a click on the print box shows its rows in the drawer" "changes $empty"
sleep 0.5
first=$(drawer)
import -window "$w" "$WORK/sidebar-print.png" 2> /dev/null
# The category headers: rows of the left of the rows' column in the header
# colour (the theme's, else the default light grey), and the dark pixels of
# the titles and triangles on them, as "rows pixels".
headers() {
    convert "$WORK/sidebar-print.png" -crop "180x240+$((W0 + 12))+80" +repage -depth 8 txt:- |
        awk -F'[ :,()]+' 'NR > 1 { y = $2; n[y]++
            if ($3 >= 215 && $3 <= 229 && $4 >= 215 && $4 <= 229 && $5 >= 215 && $5 <= 229) band[y]++
            if ($3 + $4 + $5 < 300) dark[y]++ }
            END { for (y in n) if (band[y] > n[y] / 2) { rows++; ink += dark[y] } print rows + 0, ink + 0 }'
}
read -r bands titles <<EOF
$(headers)
EOF
check "the category headers show their titles on their band ($bands rows, $titles dark pixels)" \
    '[ "$bands" -ge 10 ] && [ "$titles" -ge 100 ]'
# The "All" tab's menu mark, the right end of its title: the middle of a
# drawn triangle is ink, the middle of a missing-glyph box is not.
mark=$(convert "$WORK/sidebar-print.png" -crop "70x22+$((W0 + 332))+52" +repage -colorspace gray -threshold 50% -negate \
    -trim +repage -gravity east -crop 30%x100%+0+0 +repage -trim +repage -format "%[fx:p{int(w/2),int(h/2)}.r]" info:)
check "the All tab's menu mark is drawn" '[ "$mark" = 1 ]'
at "$((34 + 52))" "$((58 + 132))"
xdotool click 1
check "a click on the toggle shows the toggle's rows instead" "changes $first"
sleep 0.5
import -window "$w" "$WORK/sidebar-toggle.png" 2> /dev/null
check "the drawer is still open" "wider $((W0 + 300))"
finish

#!/bin/sh
# The page's vek object in vek under real X input: a loopback page with a
# sub-frame, shown by an on-screen jweb, calls every function of vek and
# reports through vek.outlet; a test owner (vektestwebowner) gets what the
# page sends and calls page functions; message boxes clicked reach bound
# callbacks, change the colour theme, ask for the files dragged in from a
# desktop program (vektestdragsource, a real XDND drag) and open the file
# chooser, cancelled with its button, and the folder chooser, where the
# folder shown is chosen.
#   sh vekext.sh VEK WORK   (the owner external in VEK_WEBOWNER, the drag
#   source in VEK_DRAGSOURCE)
. "$VEK_TEST_SUPPORT/realinput.sh"
here=$(dirname "$0")
cp "$here/vekpages/"*.html "$WORK/"
cp "$VEK_WEBOWNER" "$WORK/"
chmod 755 "$WORK/$(basename "$VEK_WEBOWNER")"
python3 "$here/server.py" "$WORK" "$WORK/port" > "$WORK/server.txt" 2>&1 &
server=$!
i=0
while [ ! -f "$WORK/port" ] && [ "$i" -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
base="http://127.0.0.1:$(cat "$WORK/port")"
box() { # ID CLASS TEXT Y
    printf ' {"box": {"id": "%s", "vekclass": "%s", "text": "%s", "patching_rect": [350, %s, 250, 22]}},\n' "$1" "$2" "$3" "$4"
}
{
    echo '{"patcher": {"fileversion": 1, "rect": [40, 40, 700, 520], "locked": 1, "boxes": ['
    echo " {\"box\": {\"id\": \"web\", \"vekclass\": \"jweb\", \"varname\": \"web\", \"rendermode\": 1, \"patching_rect\": [10, 10, 300, 200]}},"
    box lb newobj loadbang 10
    box own message "own web" 40
    box owner newobj vektestwebowner 70
    box fill message "replace a 1" 100
    box d newobj "dict d" 130
    box load message "read $base/vek.html" 160
    box foo message "foo 1 2" 230
    box theme message "; vek colortheme vekexttest" 260
    box twice message "call 7 twice 3" 290
    box nothing message "call 8 nothing" 320
    box dialog message "opendialog" 350
    box files message "files" 380
    box folder message "openfolder" 410
    echo ' {"box": {"id": "p", "vekclass": "newobj", "text": "print web", "patching_rect": [10, 400, 80, 22]}}],'
    echo ' "lines": ['
    for l in "lb own" "own owner" "lb fill" "fill d" "lb load" "load web" "foo web" "dialog web" "files web" "folder web" "twice owner" \
        "nothing owner"; do
        set -- $l
        echo "  {\"patchline\": {\"source\": [\"$1\", 0], \"destination\": [\"$2\", 0]}},"
    done
    echo '  {"patchline": {"source": ["web", 0], "destination": ["p", 0]}}]}}'
} > "$WORK/vekext.vekpat"

"$VEK" "$WORK/vekext.vekpat" > "$WORK/out.txt" 2>&1 &
pid=$!
until_line() { # a line holding the text, waited for up to 15 s
    i=0
    while [ "$i" -lt 75 ]; do
        grep -qF "$1" "$WORK/out.txt" && return 0
        sleep 0.2; i=$((i + 1))
    done
    return 1
}
lines() { grep -cF "$1" "$WORK/out.txt"; }
w=$(win vekext)
check "the patcher opens" '[ -n "$w" ]'
check "the owner owns the box" 'until_line "owner of web: yes"'
check "the page loads" 'until_line "web: title Vek"'

# the page's calls as they come out of the box, the owner's lines
while IFS='|' read -r what line; do
    check "$what" 'until_line "$line"'
done <<TABLE
vek.outlet(3, 4) gives the list 3 4|web: 3 4
the twelve functions, in name order|web: functions bindInlet-getDict-getDraggedFiles-getDroppedFiles-getTheme-getVekVersion-onThemeChange-openFileDialog-openFolderDialog-outlet-send-setDict
getDict calls back with the content and the extra argument|web: getdict 1 x
setDict replaces the content, not with an array|web: setdict 2 0
getDict of an unknown name gives an empty object|web: nosuch 0
wrong arguments throw nothing|web: threw 0
send reaches the owner's send|owner send x 1
getVekVersion gives the banner and the extra arguments|s 7
getTheme gives the theme dictionary|web: theme 1
getDraggedFiles without a drag gives the empty text|web: dragged 0
the sub-frame has its own vek and its answer|web: subversion 1
TABLE
check "the version banner" 'grep -qE "web: version \"?Version [0-9]+\.[0-9]+\.[0-9]+ \([^)]*\) \(x64 linux\)\"? s 7" "$WORK/out.txt"'
check "getDict answers once" 'until_line "web: getdictcalls 1"'
check "only the page's own send reached the owner" '[ "$(lines "owner send")" = 1 ]'

origin_of "$w"
click() { # the message box at patcher y
    xdotool mousemove "$((cx + 360))" "$((cy + $1 + 11))" click 1
    sleep 0.5
}
# the canvas: the green page's top left is the box's
import -window root "$WORK/shot.png" 2> /dev/null
set -- $(convert "$WORK/shot.png" txt:- | grep -i "#00FF00" | head -n 1 | sed 's/^\([0-9]*\),\([0-9]*\):.*/\1 \2/')
cx=$(($1 - 10)); cy=$(($2 - 10))
click 230
check "a box message reaches the last callback bound to its selector" 'until_line "web: foo2 1 2 e"'
click 230
check "every time" '[ "$(lines "web: foo2 1 2 e")" = 2 ]'
check "the first binding is replaced" '[ "$(lines "web: foo1")" = 0 ]'
click 260
check "a theme change reaches the last theme-change callback" 'until_line "web: themechange2 1"'
click 260
check "every change" '[ "$(lines "web: themechange2 1")" = 2 ] || { sleep 1; [ "$(lines "web: themechange2 1")" = 2 ]; }'
check "the first is replaced" '[ "$(lines "web: themechange1")" = 0 ]'
click 290
check "a page function called by the owner: its value to retval" 'until_line "owner retval 7 6"'
click 320
check "a function returning undefined runs" 'until_line "web: nothing ran"'
sleep 1
check "and sends nothing back" '! grep -q "owner retval 8" "$WORK/out.txt"'
check "the main frame's function ran once, the sub-frame's not" \
    '[ "$(lines "owner retval 7")" = 1 ] && [ "$(lines "sub twice ran")" = 0 ]'
# a file dragged from a desktop program onto the page (XDND), then asked for
printf 'x' > "$WORK/dragme.txt"
"$VEK_DRAGSOURCE" "$WORK/dragme.txt" &
source=$!
s=$(win dragsource)
check "the drag source shows" '[ -n "$s" ]'
xdotool windowmove "$s" 900 600
sleep 0.5
origin_of "$s"
sx=$((X + 60)); sy=$((Y + 40))
xdotool mousemove "$sx" "$sy"
sleep 0.3
xdotool mousedown 1
for step in 1 2 3 4 5 6 7 8; do xdotool mousemove "$((sx - step * 4))" "$((sy - step * 4))"; sleep 0.05; done
for step in 1 2 3 4 5 6 7 8; do
    xdotool mousemove "$((sx + (cx + 160 - sx) * step / 8))" "$((sy + (cy + 60 - sy) * step / 8))"; sleep 0.1
done
sleep 0.5
xdotool mousemove "$((cx + 165))" "$((cy + 65))"
sleep 0.5
xdotool mouseup 1
sleep 0.5
click 380
check "getDraggedFiles names the dragged file" 'until_line "web: dragged 1 file $WORK/dragme.txt exact"'
check "getDroppedFiles gives the text" 'until_line "web: dropped text"'
check "and then the empty text" 'until_line "web: droppedagain 0"'
kill "$source" 2> /dev/null

chooser() { # the message box's y: the chooser it opens ("Choose ..."), in $new
    click "$1"
    new=
    i=0
    while [ -z "$new" ] && [ "$i" -lt 75 ]; do
        sleep 0.2; i=$((i + 1))
        new=$(xdotool search --onlyvisible --name "^Choose" 2> /dev/null | head -n 1)
    done
    sleep 0.5
}
# Clicks a point of window $1, from its bottom right, until the window has
# gone (a dialog still settling can miss the first click), up to ten times.
press_until_gone() {
    n=0
    while [ "$n" -lt 10 ] && xwininfo -id "$1" > /dev/null 2>&1 &&
        xwininfo -id "$1" | grep -q "IsViewable"; do
        origin_of "$1"
        cw=$(xwininfo -id "$1" | sed -n 's/.*Width: *//p'); ch=$(xwininfo -id "$1" | sed -n 's/.*Height: *//p')
        xdotool mousemove "$((X + cw - $2))" "$((Y + ch - $3))" click 1
        sleep 1
        n=$((n + 1))
    done
}
chooser 350
check "openFileDialog shows the file chooser" '[ -n "$new" ]'
import -window root "$WORK/../vek-vekext-chooser.png" 2> /dev/null
# its Cancel button, from the chooser's bottom right
[ -n "$new" ] && press_until_gone "$new" 142 26
check "cancelled, it gives [  ]" 'until_line "web: dialog cancelled"'
chooser 410
check "openFolderDialog shows the chooser" '[ -n "$new" ]'
# Open, with nothing picked: the folder shown is chosen
[ -n "$new" ] && press_until_gone "$new" 54 26
check "the chosen folder is named in the answer" 'until_line "web: folderdialog 1 folder Linux:$WORK exact"'
kill "$server" 2> /dev/null
finish

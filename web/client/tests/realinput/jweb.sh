#!/bin/sh
# The web view box in vek under real X input (xdotool), with the engine
# program and a loopback server: an on-screen page in a locked patcher
# (green a.html) gives onloadstart, onloadend 200, url and title; message
# boxes clicked navigate (read, back, forward, reload) and run script; a
# page's scheme requests reach the outlet and the vek object; alert and
# confirm are answered in the application's questions; unlocking shows the
# grey placeholder, locking the page again; the find bar finds in the page
# and Done clears; an offscreen box shows a page
# beside the patcher named "file://my%20a+b.html" and passes clicks, keys
# and the wheel to it, Ctrl+S saves its url short; a transparent one
# (mode 2) shows the patcher through it; killing the engine
# program (or its crash) is reported and the next read loads again; the
# remote debugging port of the preferences opens the engine's inspector on
# the loopback address only; an offscreen page's drop-down near the
# window's right edge shows as the application's menu moved left, and its
# choice reaches the page; the quit waits for
# the pages and leaves no engine program. Screenshots: vek-jweb-*.png
# beside the work folder.
#   sh jweb.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
here=$(dirname "$0")
cp "$here/pages/"*.html "$WORK/"
python3 "$here/server.py" "$WORK" "$WORK/port" > "$WORK/server.txt" 2>&1 &
server=$!
i=0
while [ ! -f "$WORK/port" ] && [ "$i" -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
port=$(cat "$WORK/port")
base="http://127.0.0.1:$port"
msg() { # ID Y TEXT: a message box below the pages, wired to the first box
    printf ' {"box": {"id": "%s", "vekclass": "message", "text": "%s", "patching_rect": [10, %s, 330, 22]}},\n' "$1" "$3" "$2"
}
{
    echo '{"patcher": {"fileversion": 1, "rect": [40, 40, 860, 600], "locked": 1, "boxes": ['
    echo " {\"box\": {\"id\": \"web\", \"vekclass\": \"jweb\", \"rendermode\": 1, \"url\": \"$base/a.html\", \"patching_rect\": [10, 10, 300, 200]}},"
    echo " {\"box\": {\"id\": \"clear\", \"vekclass\": \"jweb\", \"rendermode\": 2, \"url\": \"$base/clear.html\", \"patching_rect\": [550, 400, 120, 80]}},"
    echo ' {"box": {"id": "local", "vekclass": "jweb", "rendermode": 0, "url": "file://my%20a+b.html", "patching_rect": [350, 10, 300, 200]}},'
    echo " {\"box\": {\"id\": \"drop\", \"vekclass\": \"jweb\", \"rendermode\": 0, \"url\": \"$base/dropdown.html\", \"patching_rect\": [660, 230, 150, 100]}},"
    echo ' {"box": {"id": "p4", "vekclass": "newobj", "text": "print drop", "patching_rect": [680, 340, 80, 22]}},'
    msg m0 230 "read $base/b.html"
    msg m1 260 "back"
    msg m2 290 "forward"
    msg m3 320 "reload"
    msg m4 350 "executejavascript \\\"document.title='x'\\\""
    msg m5 380 "read $base/schemes.html"
    msg m6 410 "read $base/dialogs.html"
    printf ' {"box": {"id": "m8", "vekclass": "message", "text": "read %s/find.html", "patching_rect": [400, 380, 250, 22]}},\n' "$base"
    printf ' {"box": {"id": "m7", "vekclass": "message", "text": "read file://%s/my%%20a+b.html", "patching_rect": [400, 350, 250, 22]}},\n' "$WORK"
    echo ' {"box": {"id": "p1", "vekclass": "newobj", "text": "print web", "patching_rect": [400, 230, 80, 22]}},'
    echo ' {"box": {"id": "p2", "vekclass": "newobj", "text": "print local", "patching_rect": [400, 260, 80, 22]}},'
    echo ' {"box": {"id": "r", "vekclass": "newobj", "text": "r vekreply", "patching_rect": [400, 290, 80, 22]}},'
    echo ' {"box": {"id": "p3", "vekclass": "newobj", "text": "print reply", "patching_rect": [400, 320, 80, 22]}}],'
    echo ' "lines": ['
    for m in m0 m1 m2 m3 m4 m5 m6 m8; do
        echo "  {\"patchline\": {\"source\": [\"$m\", 0], \"destination\": [\"web\", 0]}},"
    done
    echo '  {"patchline": {"source": ["m7", 0], "destination": ["local", 0]}},'
    echo '  {"patchline": {"source": ["web", 0], "destination": ["p1", 0]}},'
    echo '  {"patchline": {"source": ["local", 0], "destination": ["p2", 0]}},'
    echo '  {"patchline": {"source": ["drop", 0], "destination": ["p4", 0]}},'
    echo '  {"patchline": {"source": ["r", 0], "destination": ["p3", 0]}}]}}'
} > "$WORK/web.vekpat"

# the remote debugging port, set in the preferences before the start: a
# port free now, on any address
inspector=$(python3 -c 'import socket; s = socket.socket(); s.bind(("", 0)); print(s.getsockname()[1])')
settings="${XDG_DATA_HOME:-$HOME/.local/share}/Orbel/Vek 8/Settings"
mkdir -p "$settings"
printf '{"preferences": {"jwebremotedebuggingport": %s}}\n' "$inspector" > "$settings/vekpreferences.vekpref"

"$VEK" "$WORK/web.vekpat" > "$WORK/out.txt" 2>&1 &
pid=$!
# a line of the output, waited for up to 15 s
until_line() {
    i=0
    while [ "$i" -lt 75 ]; do
        grep -qxF "$1" "$WORK/out.txt" && return 0
        sleep 0.2; i=$((i + 1))
    done
    return 1
}
lines() { grep -cxF "$1" "$WORK/out.txt"; }
# The top left "x y" of the screen's pixels of a colour (#rrggbb).
topleft() {
    import -window root "$WORK/shot.png" 2> /dev/null
    convert "$WORK/shot.png" txt:- | grep -i "$1" | head -n 1 | sed 's/^\([0-9]*\),\([0-9]*\):.*/\1 \2/'
}
until_colour() {
    i=0
    while [ "$i" -lt 50 ]; do
        t=$(topleft "$1")
        [ -n "$t" ] && { echo "$t"; return 0; }
        sleep 0.2; i=$((i + 1))
    done
}
w=$(win web)
check "the patcher opens" '[ -n "$w" ]'
check "onloadstart" 'until_line "web: onloadstart"'
check "onloadend 200" 'until_line "web: onloadend 200"'
check "url" 'until_line "web: url $base/a.html"'
check "title" 'until_line "web: title \"Page A\""'
# the offscreen page paints where its box is: the canvas's origin
r=$(until_colour "#FF0000")
check "the offscreen page shows in its box" '[ -n "$r" ]'
set -- $r
ox=$(($1 - 350)); oy=$(($2 - 10))
check "the on-screen page shows in its box" 'until_pixel is "$((ox + 150))" "$((oy + 100))" "srgb(0,255,0)"'
g=$(topleft "#00FF00")
check "at its place ($g)" '[ "$g" = "$((ox + 10)) $((oy + 10))" ]'
check "a transparent offscreen page paints its content" 'until_pixel is "$((ox + 570))" "$((oy + 420))" "srgb(255,128,0)"'
check "over the patcher's background" '[ "$(pixel "$((ox + 650))" "$((oy + 460))")" = "$(pixel "$((ox + 720))" "$((oy + 440))")" ]'
import -window root "$WORK/../vek-jweb-locked.png" 2> /dev/null
# the engine's inspector listens at the preference's port, on the loopback
# address only
listeners() { ss -Hltn "( sport = :$inspector )" | awk '{print $4}' | sort -u | tr '\n' ' '; }
i=0
while [ -z "$(listeners)" ] && [ "$i" -lt 50 ]; do sleep 0.2; i=$((i + 1)); done
check "the remote inspector listens on 127.0.0.1:$inspector only ($(listeners))" \
    '[ "$(listeners)" = "127.0.0.1:$inspector " ]'
click() { xdotool mousemove "$((ox + 40))" "$((oy + $1 + 11))" click 1; sleep 0.3; }

click 230
check "read loads another page" 'until_line "web: title \"Page B\"" && until_line "web: url $base/b.html"'
check "and shows it" 'until_pixel is "$((ox + 150))" "$((oy + 100))" "srgb(0,0,255)"'
click 260
check "back" 'until_pixel is "$((ox + 150))" "$((oy + 100))" "srgb(0,255,0)" && [ $(lines "web: title \"Page A\"") -ge 2 ]'
click 290
check "forward" 'until_pixel is "$((ox + 150))" "$((oy + 100))" "srgb(0,0,255)" && [ $(lines "web: title \"Page B\"") -ge 2 ]'
before=$(lines "web: onloadend 200")
click 320
i=0
while [ "$(lines "web: onloadend 200")" = "$before" ] && [ "$i" -lt 50 ]; do sleep 0.2; i=$((i + 1)); done
check "reload loads the page again" '[ "$(lines "web: onloadend 200")" -gt "$before" ]'
click 350
check "executejavascript document.title='x' gives title x" 'until_line "web: title x"'

click 380
check "vekmessage:foo/1/2.5/bar" 'until_line "web: vekmessage foo 1 2.5 bar"'
check "vekmessage:x/" 'until_line "web: vekmessage x"'
check "vek:name/3 reaches the vek object" 'until_line "reply: 333"'
check "the requests come in order" 'until_line "web: vekmessage done"'
check "vekmessage:a is not passed on" '! grep -q "vekmessage a" "$WORK/out.txt"'

ids() { xdotool search --onlyvisible --name "" 2> /dev/null | sort; }
ids > "$WORK/ids0"
click 410
# the alert, then the confirm, each a window of its own: Return presses OK
for q in alert confirm; do
    new=
    i=0
    while [ -z "$new" ] && [ "$i" -lt 75 ]; do
        sleep 0.2; i=$((i + 1))
        ids > "$WORK/ids1"
        new=$(comm -13 "$WORK/ids0" "$WORK/ids1" | head -n 1)
    done
    check "the page's $q shows as a question" '[ -n "$new" ]'
    sleep 0.3
    import -window root "$WORK/../vek-jweb-$q.png" 2> /dev/null
    [ -n "$new" ] && xdotool windowactivate "$new" 2> /dev/null
    key Return
    i=0
    while [ -n "$new" ] && ids | grep -qx "$new" && [ "$i" -lt 25 ]; do sleep 0.2; i=$((i + 1)); done
done
check "alert and confirm answered OK" 'until_line "web: title confirmed"'

# unlocked: the grey placeholder with the url and title lines; locked: the page
xdotool mousemove "$((ox + 500))" "$((oy + 450))" click 1
sleep 0.3
key ctrl+e
check "unlocked, the on-screen page gives way to the grey placeholder" \
    'until_pixel is "$((ox + 150))" "$((oy + 150))" "srgb(221,221,221)"'
import -window root "$WORK/../vek-jweb-unlocked.png" 2> /dev/null
check "the offscreen page stays while unlocked" '[ "$(pixel "$((ox + 500))" "$((oy + 150))")" = "srgb(255,0,0)" ]'
key ctrl+e
check "locked, the page shows again" 'until_pixel not "$((ox + 150))" "$((oy + 150))" "srgb(221,221,221)"'

# the find bar of the locked patcher finds in the on-screen page; Done clears
xdotool mousemove "$((ox + 440))" "$((oy + 391))" click 1
check "the page to find in" 'until_line "web: title Find"'
sleep 0.5
# the pixels of the word, wherever the bar has moved the canvas (the red page marks it)
word() {
    set -- $(topleft "#FF0000")
    convert "$WORK/shot.png" -crop "200x60+$(($1 - 338))+$(($2 + 2))" rgb:- | md5sum
}
plain=$(word)
xdotool mousemove "$((ox + 500))" "$((oy + 560))" click 1
sleep 0.3
key ctrl+f
xdotool type --delay 80 needle
i=0
while [ "$(word)" = "$plain" ] && [ "$i" -lt 25 ]; do sleep 0.2; i=$((i + 1)); done
check "typing in the find bar marks the match in the page" '[ "$(word)" != "$plain" ]'
import -window root "$WORK/../vek-jweb-find.png" 2> /dev/null
key Return
key Escape
i=0
while [ "$(word)" != "$plain" ] && [ "$i" -lt 25 ]; do sleep 0.2; i=$((i + 1)); done
check "Return steps on, Done clears the mark" '[ "$(word)" = "$plain" ]'

# the offscreen page beside the patcher, by its absolute path
check "a short file url loads by its absolute path, %20 a space and + kept" \
    'until_line "local: url file://$WORK/my%20a+b.html" && until_line "local: title Local"'
# a full file url of the patcher's folder is kept short (saved below) and loads
xdotool mousemove "$((ox + 440))" "$((oy + 361))" click 1
i=0
while [ "$(lines "local: title Local")" -lt 2 ] && [ "$i" -lt 50 ]; do sleep 0.2; i=$((i + 1)); done
check "a full file url of the patcher's folder loads" '[ "$(lines "local: title Local")" -ge 2 ]'
xdotool mousemove "$((ox + 500))" "$((oy + 100))" click 1
check "a click reaches the offscreen page" 'until_line "local: title clicked"'
xdotool type --delay 80 q
check "a key reaches it" 'until_line "local: title \"key q\""'
xdotool click 5
check "the wheel reaches it" 'until_line "local: title \"wheel down\""'
# Ctrl+S with the page focused goes to the menus
key ctrl+s
saved() { grep -q '"url" *: *"file://my a+b.html"' "$WORK/web.vekpat"; }
i=0
while ! saved && [ "$i" -lt 25 ]; do sleep 0.2; i=$((i + 1)); done
check "Ctrl+S from the page goes to the menus, and the url is saved short" saved

# a drop-down of an offscreen page near the window's right edge: the
# application's menu under it, moved left to stay inside the window; the
# item chosen there is the page's new value
check "the page with a drop-down" 'until_line "drop: title Drop"'
xdotool mousemove "$((ox + 660 + 115))" "$((oy + 230 + 22))" click 1
menu=
i=0
while [ -z "$menu" ] && [ "$i" -lt 50 ]; do
    sleep 0.2; i=$((i + 1))
    menu=$(xdotool search --onlyvisible --name "^menu$" 2> /dev/null | head -n 1)
done
check "a click on it shows the application's menu" '[ -n "$menu" ]'
sleep 0.3
import -window root "$WORK/../vek-jweb-dropdown.png" 2> /dev/null
origin_of "$w"
right=$((X + $(xwininfo -id "$w" | sed -n 's/.*Width: *//p')))
origin_of "$menu"
mx=$X; my=$Y
mw=$(xwininfo -id "$menu" | sed -n 's/.*Width: *//p'); mh=$(xwininfo -id "$menu" | sed -n 's/.*Height: *//p')
check "the menu is moved left of the element ($mx < $((ox + 750)))" '[ "$mx" -lt "$((ox + 750))" ]'
check "and stays inside the window ($((mx + mw)) <= $right)" '[ "$((mx + mw))" -le "$right" ]'
check "under the element ($my)" '[ "$my" -ge "$((oy + 230 + 30))" ]'
# the last item (a menu takes no click in its first moments: clicked again while it stays)
i=0
while xdotool search --onlyvisible --name "^menu$" > /dev/null 2>&1 && [ "$i" -lt 25 ]; do
    xdotool mousemove "$((mx + 20))" "$((my + mh - 10))" click 1
    sleep 0.3; i=$((i + 1))
done
check "the item chosen in the menu is the page's value" 'until_line "drop: title chose-c3"'

# the engine program killed: reported; the next read loads again
helper=$(pgrep -P "$pid" -x "Vek Helper" | head -n 1)
check "the engine program runs beside vek" '[ -n "$helper" ]'
[ -n "$helper" ] && kill -9 "$helper"
check "its end is posted" 'until_line "Vek CEF Helper was killed" || grep -q "Vek CEF Helper was killed" "$WORK/out.txt"'
check "vek stays" 'kill -0 "$pid"'
before=$(lines "web: title \"Page B\"")
click 230
i=0
while [ "$(lines "web: title \"Page B\"")" = "$before" ] && [ "$i" -lt 75 ]; do sleep 0.2; i=$((i + 1)); done
check "the box loads again" '[ "$(lines "web: title \"Page B\"")" -gt "$before" ]'
# a crash of it (a segmentation fault) is told apart; the script engine's
# own handler lets a first SIGSEGV that no fault raised pass, once
helper=$(pgrep -P "$pid" -x "Vek Helper" | head -n 1)
[ -n "$helper" ] && kill -SEGV "$helper"
sleep 1
[ -n "$helper" ] && kill -0 "$helper" 2> /dev/null && kill -SEGV "$helper"
check "a crashed engine program is posted as such" 'until_line "Vek CEF Helper crashed"'
before=$(lines "web: title \"Page B\"")
click 230
i=0
while [ "$(lines "web: title \"Page B\"")" = "$before" ] && [ "$i" -lt 75 ]; do sleep 0.2; i=$((i + 1)); done
check "and the box loads again" '[ "$(lines "web: title \"Page B\"")" -gt "$before" ]'
helper=$(pgrep -P "$pid" -x "Vek Helper" | head -n 1)

# the quit: waits for the open pages (at most a second) and leaves no engine program
key ctrl+q
i=0
while kill -0 "$pid" 2> /dev/null && [ "$i" -lt 100 ]; do
    sleep 0.1; i=$((i + 1))
done
check "the quit finishes" '! kill -0 "$pid" 2> /dev/null'
check "the quit counted the open pages" \
    'grep -rqsE "VekCefClient::PrepareToQuit: browser instance count = [1-3]$" "$HOME"'
check "no engine program is left" '[ -n "$helper" ] && ! kill -0 "$helper" 2> /dev/null'
kill "$server" 2> /dev/null
finish

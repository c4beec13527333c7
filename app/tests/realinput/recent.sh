#!/bin/sh
# Recent files and recent objects across three runs of vek under real X
# input (xdotool). 1: a document opened from the command line gets an object
# box typed into it and is saved; at quit recentitems.txt holds it and the
# simple preferences hold the typed text as the first recent object.
# 2: after the restart "sendrecentlist" (sent at load by the lister patcher)
# names it, and File > Open Recent opens it. 3: the document deleted, File >
# Open Recent's entry for it posts an error naming it and it is taken off.
#   sh recent.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
here=$(cd "$(dirname "$0")" && pwd)
cp "$here/recentdoc.vekpat" "$here/lister.vekpat" "$WORK/"
# Whether file $1 shows text $2 within ten seconds.
heard() {
    n=0
    while ! grep -q "$2" "$1" 2> /dev/null && [ "$n" -lt 100 ]; do sleep 0.1; n=$((n + 1)); done
    grep -q "$2" "$1" 2> /dev/null
}
# Ctrl+Q to window $1 until vek has gone; true when it exited with 0.
quit() {
    t=0
    while kill -0 "$pid" 2> /dev/null && [ "$t" -lt 5 ]; do
        xdotool key --window "$1" ctrl+q
        n=0
        while kill -0 "$pid" 2> /dev/null && [ "$n" -lt 40 ]; do sleep 0.1; n=$((n + 1)); done
        t=$((t + 1))
    done
    if kill -0 "$pid" 2> /dev/null; then kill -9 "$pid"; wait "$pid"; return 1; fi
    wait "$pid"
}
settings() { find "$HOME" "${XDG_DATA_HOME:-$HOME/.local/share}" -name "$1" 2> /dev/null | head -n 1; }
# File > Open Recent, then the submenu's entry number $2 (from 1) of window $1.
open_recent() {
    menu_at "$1" 20 11
    xdotool mousemove "$((X + 40))" "$((Y + 78))"
    sleep 1
    key Right
    k=1
    while [ "$k" -lt "$2" ]; do key Down; k=$((k + 1)); done
    key Return
}

# 1. opened, an object typed, saved, quit
"$VEK" "$WORK/recentdoc.vekpat" > out1.txt 2>&1 &
pid=$!
w=$(win recentdoc)
[ -n "$w" ] || { fail "the document's window"; finish; }
xdotool windowactivate --sync "$w" 2> /dev/null
sleep 1
key ctrl+e
origin_of "$w"
xdotool mousemove "$((X + 34 + 160))" "$((Y + 34 + 140))"
sleep 0.3
key n
sleep 0.5
xdotool type --delay 40 "print typed"
key Return
sleep 0.5
key ctrl+s
sleep 0.5
check "the first run quits" "quit $w"
items=$(settings recentitems.txt)
[ -n "$items" ] && cp "$items" "$WORK/recentitems.txt"
check "recentitems.txt holds the document" "grep -q 'recentfile .*recentdoc.vekpat' \"$items\""
simple=$(settings veksimplepreferences.json)
check "the simple preferences hold the typed object first among the recent" \
    "python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); sys.exit(d[\"objectcollection\"][\"box|newobj\"][\"recent\"][0] != \"print typed\")' \"$simple\""

# 2. after the restart: the list sent, and opened from the menu
"$VEK" "$WORK/lister.vekpat" > out2.txt 2>&1 &
pid=$!
w=$(win lister)
[ -n "$w" ] || { fail "the lister's window"; finish; }
check "sendrecentlist names the document after the restart" "heard out2.txt 'heard: .*recentdoc.vekpat'"
xdotool windowactivate --sync "$w" 2> /dev/null
sleep 0.5
open_recent "$w" 2
check "File > Open Recent opens the document" "[ -n \"\$(win recentdoc)\" ]"
check "the second run quits" "quit $w"

# 3. the document gone: chosen, named in an error, taken off
rm -f "$WORK/recentdoc.vekpat"
"$VEK" "$WORK/lister.vekpat" > out3.txt 2>&1 &
pid=$!
w=$(win lister)
[ -n "$w" ] || { fail "the lister's window, again"; finish; }
xdotool windowactivate --sync "$w" 2> /dev/null
sleep 0.5
open_recent "$w" 2
check "choosing the deleted document names it in an error" "heard out3.txt 'recentdoc.vekpat: no longer there'"
check "the third run quits" "quit $w"
items=$(settings recentitems.txt)
[ -n "$items" ] && cp "$items" "$WORK/recentitems.txt"
check "recentitems.txt no longer holds the deleted document" "! grep -q recentdoc.vekpat \"$items\""
finish

#!/bin/sh
# A newcomer's main road through vek under real X input (xdotool), with a
# window manager when one is installed. Prints one "ok"/"FAIL" line per step
# and ends with "done"; the files it makes are in WORK.
#   sh newcomer.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
title() { xdotool getwindowname "$1" 2> /dev/null; }
# Points of a patcher window are given in its canvas, past the frame's left
# and top toolbars (34 pixels each).
off() { if [ "$1" = "$patcher" ]; then ox=34; oy=34; else ox=0; oy=0; fi; }
at() { eval "$(xdotool getwindowgeometry --shell "$1")"; off "$1"; xdotool mousemove "$((X + ox + $2))" "$((Y + oy + $3))"; }
typed() { xdotool type --delay 40 "$1"; sleep 0.2; }
# A press at one point of a window, a drag in two steps, a release at another.
drag() {
    at "$1" "$2" "$3"
    sleep 0.2
    xdotool mousedown 1
    sleep 0.1
    at "$1" "$(($2 + 2))" "$(($3 + 20))"
    sleep 0.1
    at "$1" "$4" "$5"
    sleep 0.1
    xdotool mouseup 1
    sleep 0.3
}
# The colour on screen at a point of a window, as "srgb(r,g,b)".
px() {
    eval "$(xdotool getwindowgeometry --shell "$1")"
    off "$1"
    import -window root -crop "1x1+$((X + ox + $2))+$((Y + oy + $3))" -format "%[pixel:p{0,0}]" info:
}
# Whether a point of a window shows a colour within five seconds; the last
# colour seen is in "seen".
shows() {
    i=0
    while seen=$(px "$1" "$2" "$3"); [ "$seen" != "$4" ] && [ "$i" -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
    [ "$seen" = "$4" ]
}
# Ends vek: the process is gone within fifteen seconds, its status printed.
ended() {
    i=0
    while kill -0 "$pid" 2> /dev/null && [ "$i" -lt 150 ]; do sleep 0.1; i=$((i + 1)); done
    if kill -0 "$pid" 2> /dev/null; then kill -9 "$pid"; wait "$pid"; return 1; fi
    wait "$pid"
    status=$?
    [ "$status" -eq 0 ]
}
# Answers the save-changes question by one of its buttons (left to right):
# clicked once the window stands still (the window manager may place it
# after it shows), again while the question stays up.
answer() {
    q=$(win "Save changes")
    [ -n "$q" ] || return 1
    tries=0
    while [ "$tries" -lt 3 ]; do
        was=
        i=0
        while now=$(xdotool getwindowgeometry --shell "$q" 2> /dev/null) && [ "$now" != "$was" ] && [ "$i" -lt 30 ]; do
            was=$now; sleep 0.2; i=$((i + 1))
        done
        eval "$now"
        case $1 in
            Save) x=$((X + WIDTH / 2 - 98)) ;;
            Cancel) x=$((X + WIDTH / 2 - 18)) ;;
            *) x=$((X + WIDTH / 2 + 80)) ;;
        esac
        xdotool mousemove "$x" "$((Y + HEIGHT - 19))" click 1
        i=0
        while xdotool search --onlyvisible --name "Save changes" > /dev/null 2>&1 && [ "$i" -lt 30 ]; do
            sleep 0.1; i=$((i + 1))
        done
        xdotool search --onlyvisible --name "Save changes" > /dev/null 2>&1 || return 0
        tries=$((tries + 1))
    done
    return 1
}

# 1. a new patcher: boxes placed by "n", the keys after Return, Save As
"$VEK" nosuch.vekpat > "$WORK/out1.txt" 2>&1 &
pid=$!
console=$(win "Vek Console")
check "the console opens" '[ -n "$console" ]'
sleep 1
xdotool windowactivate --sync "$console" 2> /dev/null
key ctrl+n
patcher=$(win "Untitled1")
check "Ctrl+N opens Untitled1" '[ -n "$patcher" ]'
sleep 0.5
at "$patcher" 120 100
xdotool click 1
key n
typed "t b b"
key Return
key BackSpace
at "$patcher" 120 160
key n
typed "print mainroad"
key Return
# Escape ends the edit (and its completion list) with the text as it stands,
# "pri" filled in to "print": "n" then places the next box
at "$patcher" 300 100
key n
shown=$(xdotool search --onlyvisible --pid "$pid" 2> /dev/null | wc -l)
typed "pri"
# the completion list answers the keys on its own time: wait for it under load
i=0
while [ "$(xdotool search --onlyvisible --pid "$pid" 2> /dev/null | wc -l)" -le "$shown" ] && [ "$i" -lt 50 ]; do
    sleep 0.1; i=$((i + 1))
done
key Escape
at "$patcher" 300 160
key n
typed "print escaped"
key Return
unlocked=$(px "$patcher" 400 400)
key ctrl+e
# the view repaints at the toolkit's next frame: wait for it under load
i=0
while locked=$(px "$patcher" 400 400); [ "$locked" = "$unlocked" ] && [ "$i" -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
key ctrl+e
shows "$patcher" 400 400 "$unlocked"
check "the unlocked view's background ($unlocked) is not the locked one's ($locked)" '[ "$unlocked" != "$locked" ]'
check "the title marks the unsaved change" '[ "$(title "$patcher")" = "*Untitled1" ]'
key ctrl+s
chooser=$(win "Save As")
check "Ctrl+S asks where to save, titled Save As" '[ -n "$chooser" ]'
i=0
while [ "$(xdotool getwindowfocus 2> /dev/null)" != "$chooser" ] && [ "$i" -lt 30 ]; do sleep 0.1; i=$((i + 1)); done
check "the chooser has the keys" '[ "$(xdotool getwindowfocus 2> /dev/null)" = "$chooser" ]'
# typed at once: the name field holds the keys from the moment the dialog has the focus
typed mainroad
key Return
# the save is done when the file is there and the title has lost its mark
i=0
while { [ ! -f "$WORK/mainroad.vekpat" ] || [ "$(title "$patcher")" != "mainroad" ]; } && [ "$i" -lt 100 ]; do
    sleep 0.1; i=$((i + 1))
done
check "the name typed into the chooser is the file's" '[ -f "$WORK/mainroad.vekpat" ]'
check "Backspace deleted the box Return made, \"n\" placed the next" \
    'grep -q "print mainroad" mainroad.vekpat && ! grep -q "t b b" mainroad.vekpat'
check "Escape ended the edit: the next \"n\" placed a box of its own" \
    'grep -q "\"print escaped\"" mainroad.vekpat && grep -q "\"print\"" mainroad.vekpat'
check "the saved patcher's title has no mark" '[ "$(title "$patcher")" = "mainroad" ]'
at "$patcher" 120 220
key n
typed "loadbang"
key Return
key ctrl+q
answer "Don't Save"
check "Ctrl+Q, Don't Save: vek exits with status 0" ended
check "nothing unsaved was written" '! grep -q loadbang mainroad.vekpat'
check "a missing file on the command line is reported" 'grep -q "unable to open nosuch.vekpat: no such file" out1.txt'

# 2. the file again: a change, Ctrl+Q, Save
"$VEK" "$WORK/mainroad.vekpat" > "$WORK/out2.txt" 2>&1 &
pid=$!
patcher=$(win "^mainroad$")
check "the saved patcher opens" '[ -n "$patcher" ]'
sleep 0.5
xdotool windowactivate --sync "$patcher" 2> /dev/null
check "the patcher opened from its file shows it is locked" 'shows "$patcher" 400 400 "$locked" || { echo "seen $seen"; false; }'
at "$patcher" 300 300
xdotool click 1
key ctrl+e
check "and shows it is unlocked after Ctrl+E" 'shows "$patcher" 400 400 "$unlocked" || { echo "seen $seen"; false; }'
at "$patcher" 300 100
key n
typed "t b"
key Return
# a press on the (unselected) new box's bottom left corner, on its outlet,
# starts a cord
at "$patcher" 400 400
xdotool click 1
drag "$patcher" 301 120 126 162
key ctrl+q
answer Save
check "Ctrl+Q, Save: vek exits with status 0" ended
check "the change was saved" 'grep -q "\"t b\"" mainroad.vekpat'
check "the cord from the corner was made" 'grep -q patchline mainroad.vekpat'

# 3. every window closed: the program ends as Ctrl+Q would
"$VEK" > "$WORK/out3.txt" 2>&1 &
pid=$!
console=$(win "Vek Console")
sleep 1
xdotool windowactivate --sync "$console" 2> /dev/null
key ctrl+n
patcher=$(win "Untitled")
xdotool windowactivate --sync "$patcher" 2> /dev/null
key ctrl+w
check "closing a patcher leaves vek running" 'kill -0 "$pid"'
xdotool windowactivate --sync "$console" 2> /dev/null
key ctrl+w
check "closing the last window, the console, ends vek with status 0" ended

finish

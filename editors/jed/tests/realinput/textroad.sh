#!/bin/sh
# Text windows in vek under real X input (xdotool): a text file and a
# binary one on the command line, "newtext" numbered after two untitled
# patchers, typing, undo, Ctrl+Return, Ctrl+S with LF line ends, the
# save-changes question on close, and a file handed to the external editor
# (a recording program first on PATH) through "openastext".
#   sh textroad.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
here=$(dirname "$0")
cp "$here/textroad.vekpat" textroad.vekpat
printf 'function f() {\n\tlet x = 1;\n}\n' > notes.js
printf 'ab\000\001\002cd' > bin.dat
printf 'two words\n' > "ext it's; x.txt"
mkdir -p bin
cat > bin/recorder <<'REC'
#!/bin/sh
{ echo "$#"; for a in "$@"; do echo "$a"; done; } > "$PWD/seen.part" && mv "$PWD/seen.part" "$PWD/seen"
REC
chmod +x bin/recorder
PATH="$WORK/bin:$PATH"
export PATH
title() { xdotool getwindowname "$1" 2> /dev/null; }
# The title of a window once it is what is asked, within five seconds.
titled() {
    i=0
    while [ "$(title "$1")" != "$2" ] && [ "$i" -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
    [ "$(title "$1")" = "$2" ]
}
typed() { xdotool type --delay 60 "$1"; sleep 0.3; }
# Clicks a message box of the patcher, in its canvas past the menu bar and the toolbars.
click_box() {
    xdotool windowactivate --sync "$patcher" 2> /dev/null
    origin_of "$patcher"
    xdotool mousemove "$((X + 34 + $1))" "$((Y + 58 + $2))" click 1
    sleep 0.5
}
answer_dont_save() {
    q=$(win "Save changes")
    [ -n "$q" ] || return 1
    settle "$q"
    eval "$(xdotool getwindowgeometry --shell "$q")"
    i=0
    while xdotool search --onlyvisible --name "Save changes" > /dev/null 2>&1 && [ "$i" -lt 5 ]; do
        xdotool mousemove "$((X + WIDTH / 2 + 80))" "$((Y + HEIGHT - 19))" click 1
        sleep 1; i=$((i + 1))
    done
    ! xdotool search --onlyvisible --name "Save changes" > /dev/null 2>&1
}

"$VEK" "$WORK/textroad.vekpat" "$WORK/notes.js" "$WORK/bin.dat" > "$WORK/out.txt" 2>&1 &
pid=$!
patcher=$(win "^textroad$")
notes=$(win "^notes.js$")
check "a text file on the command line opens in a text window" '[ -n "$notes" ]'
check "a binary file opens no window" '[ -z "$(xdotool search --onlyvisible --name "bin.dat" 2> /dev/null)" ]'

xdotool windowactivate --sync "$patcher" 2> /dev/null
key ctrl+n
check "Ctrl+N opens Untitled1" '[ -n "$(win "^Untitled1$")" ]'
key ctrl+n
check "and again Untitled2" '[ -n "$(win "^Untitled2$")" ]'
click_box 60 30
text=$(win "Untitled3")
check "\"newtext\" opens the text window Untitled3 after the two patchers" '[ -n "$text" ]'
xdotool windowactivate --sync "$text" 2> /dev/null
key ctrl+n
check "the next new patcher is Untitled4" '[ -n "$(win "^Untitled4$")" ]'

xdotool windowactivate --sync "$text" 2> /dev/null
sleep 0.3
typed "ab"
check "typing marks the text window changed" 'titled "$text" "*Untitled3"'
key ctrl+z
key ctrl+z
check "undoing back to the start clears the mark" 'titled "$text" "Untitled3"'
typed "x"
key ctrl+Return
typed "y"
key Return
typed "z"
key ctrl+s
chooser=$(win "Save As")
check "Ctrl+S asks where to save an untitled text" '[ -n "$chooser" ]'
i=0
while [ "$(xdotool getwindowfocus 2> /dev/null)" != "$chooser" ] && [ "$i" -lt 30 ]; do sleep 0.1; i=$((i + 1)); done
typed "saved"
key Return
i=0
while [ ! -f "$WORK/saved.txt" ] && [ "$i" -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
check "the text is saved with LF ends, Ctrl+Return typed nothing" 'printf "xy\nz" | cmp -s - saved.txt || { od -c saved.txt; false; }'
check "the saved window takes the file's name, unmarked" 'titled "$text" "saved.txt"'
key ctrl+a
key ctrl+c
click_box 60 150
pasted=$(win "Untitled5")
check "New From Clipboard with plain text opens the next untitled text window, pasted into" 'titled "$pasted" "*Untitled5"'
xdotool windowactivate --sync "$pasted" 2> /dev/null
sleep 0.3
key ctrl+v
key ctrl+s
chooser=$(win "Save As")
i=0
while [ "$(xdotool getwindowfocus 2> /dev/null)" != "$chooser" ] && [ "$i" -lt 30 ]; do sleep 0.1; i=$((i + 1)); done
typed "pasted"
key Return
i=0
while [ ! -f "$WORK/pasted.txt" ] && [ "$i" -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
check "Ctrl+V pastes the clipboard's text again" 'printf "xy\nzxy\nz" | cmp -s - pasted.txt || { od -c pasted.txt; false; }'

xdotool windowactivate --sync "$notes" 2> /dev/null
sleep 0.3
typed "q"
check "a change to notes.js marks it" 'titled "$notes" "*notes.js"'
key ctrl+w
check "closing it asks about the change, Don't Save closes it" 'answer_dont_save'
check "and the file is as it was" 'printf "function f() {\n\tlet x = 1;\n}\n" | cmp -s - notes.js'
i=0
while [ -n "$(xdotool search --onlyvisible --name "notes.js" 2> /dev/null)" ] && [ "$i" -lt 30 ]; do sleep 0.1; i=$((i + 1)); done
check "the window is gone" '[ -z "$(xdotool search --onlyvisible --name "notes.js" 2> /dev/null)" ]'

# the external editor: "openastext" of a file whose name has a blank, a quote and ";"
click_box 60 70
click_box 60 110
chooser=$(win "Open")
check "\"openastext\" asks for a file" '[ -n "$chooser" ]'
i=0
while [ "$(xdotool getwindowfocus 2> /dev/null)" != "$chooser" ] && [ "$i" -lt 30 ]; do sleep 0.1; i=$((i + 1)); done
typed "$WORK/ext it's; x.txt"
# Return opens the file once the chooser has taken the typed name: again while it stays
i=0
while xdotool search --onlyvisible --name "^Open$" > /dev/null 2>&1 && [ "$i" -lt 5 ]; do
    key Return; sleep 1; i=$((i + 1))
done
i=0
while [ ! -f "$WORK/seen" ] && [ "$i" -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
check "the external editor gets the file as its one argument" \
    '[ "$(cat seen 2> /dev/null)" = "$(printf "1\n%s" "$WORK/ext it'"'"'s; x.txt")" ] || { cat seen; false; }'
check "and no text window shows it" '[ -z "$(xdotool search --onlyvisible --name "ext it" 2> /dev/null)" ]'
import -window root "$WORK/../vek-textroad.png" 2> /dev/null
ls -la "$WORK" > "$WORK/out2.txt"
finish

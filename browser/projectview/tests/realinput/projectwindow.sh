#!/bin/sh
# The project window in vek under real X input (xdotool, xdnddrop): a
# project loaded with its window shown lays out its tree (24-pixel headers)
# and its details under a one-pixel divider; a sound file dropped on the
# "Patchers" header is refused, one dropped on the "Media" item row goes in
# before that item; an item's menu shows it in the file manager, its folder
# reaching a recording xdg-open as one argument; the window closes without
# a question. Prints one "ok"/"FAIL"
# line per step and ends with "done".
#   sh projectwindow.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
line=srgb\(188,188,188\)
mkdir -p "$WORK/Demo/patchers" "$WORK/Demo/media" "$WORK/Outside side" "$WORK/bin"
echo '{"patcher": {"boxes": [], "lines": []}}' > "$WORK/Demo/patchers/main.vekpat"
echo x > "$WORK/Demo/media/beat.wav"
echo x > "$WORK/Outside side/loop.wav"
cat > "$WORK/Demo/Demo.vekproj" << 'PROJECT'
{"name": "Demo", "hideprojectwindow": 0, "detailsvisible": 1, "viewrect": [100.0, 100.0, 300.0, 400.0],
 "contents": {"patchers": {"main.vekpat": {"kind": "patcher", "local": 1}},
              "media": {"beat.wav": {"kind": "audiofile", "local": 1}}}}
PROJECT
# what the workspace class hands the file manager, one argument a line
cat > "$WORK/bin/xdg-open" << SCRIPT
#!/bin/sh
for a in "\$@"; do echo "arg: \$a" >> "$WORK/opened.txt"; done
SCRIPT
chmod +x "$WORK/bin/xdg-open"
PATH="$WORK/bin:$PATH" DBUS_SESSION_BUS_ADDRESS= "$VEK" "$WORK/Demo/Demo.vekproj" > "$WORK/out.txt" 2>&1 &
pid=$!
w=$(win "^Demo$")
check "the project window opens" '[ -n "$w" ]'
xdotool windowactivate --sync "$w" 2> /dev/null
origin_of "$w"
# the tree's first header line marks the canvas: it is at y 1
top=
y=$Y
while [ "$y" -lt $((Y + 80)) ]; do
    [ "$(pixel $((X + 200)) "$y")" = "$line" ] && { top=$((y - 1)); break; }
    y=$((y + 1))
done
check "the tree starts at y 1 of the canvas" '[ -n "$top" ]'
# Patchers header, main.vekpat, Media header, beat.wav: 24 each
row() { echo $((top + 1 + 24 * $1 + 12)); }
check "the second header starts 48 below the first" '[ "$(pixel $((X + 200)) $((top + 49)))" = "$line" ] && [ "$(pixel $((X + 200)) $((top + 25)))" != "$line" ]'
check "the divider is one pixel at y 282" '[ "$(pixel $((X + 200)) $((top + 282)))" = "$line" ] && [ "$(pixel $((X + 200)) $((top + 281)))" != "$line" ] && [ "$(pixel $((X + 200)) $((top + 283)))" != "$line" ]'
empty=$(pixel $((X + 200)) "$(row 4)")
"$XDNDDROP" $((X + 150)) "$(row 0)" "$WORK/Outside side/loop.wav" > /dev/null 2>&1
sleep 1
check "a sound file dropped on Patchers is refused" '[ "$(pixel $((X + 200)) "$(row 4)")" = "$empty" ]'
"$XDNDDROP" $((X + 150)) $(($(row 3) - 8)) "$WORK/Outside side/loop.wav" > /dev/null 2>&1
check "one dropped on the Media item adds a row" 'until_pixel not $((X + 200)) "$(row 4)" "$empty"'
import -window root "$WORK/../vek-projectwindow.png" 2> /dev/null
# row 3 is now the dropped file, row 4 beat.wav: their menus show their folders
reveal() {
    : > "$WORK/opened.txt"
    n=0
    while [ "$n" -lt 3 ]; do
        n=$((n + 1))
        # the last menu gone, then a right click on the row until its menu shows
        i=0
        while [ "$i" -lt 50 ] && xdotool search --onlyvisible --name "^menu$" > /dev/null 2>&1; do sleep 0.1; i=$((i + 1)); done
        origin_of "$w"
        menu_at "$w" 150 $(($(row "$1") - Y)) 3
        m=$(xdotool search --onlyvisible --name "^menu$" 2> /dev/null | head -n 1)
        [ -n "$m" ] || continue
        settle "$m"
        # its second entry, 24 below the menu's top, clicked while the menu stays
        g=$(xdotool getwindowgeometry --shell "$m" 2> /dev/null) || continue
        eval "$g"
        xdotool mousemove $((X + 40)) $((Y + 24))
        sleep 0.5
        i=0
        while [ "$i" -lt 50 ] && ! [ -s "$WORK/opened.txt" ]; do
            [ "$i" -lt 10 ] && xdotool search --onlyvisible --name "^menu$" > /dev/null 2>&1 && xdotool click 1
            sleep 0.2; i=$((i + 1))
        done
        [ -s "$WORK/opened.txt" ] && break
    done
    cat "$WORK/opened.txt"
}
got=$(reveal 3)
check "the dropped file went in before beat.wav ($got)" '[ "$got" = "arg: $WORK/Outside side" ]'
got=$(reveal 4)
check "beat.wav is shown in its own folder ($got)" '[ "$got" = "arg: $WORK/Demo/media" ]'
# closing the window asks nothing and leaves vek running
xdotool windowactivate --sync "$w" 2> /dev/null
key ctrl+w
i=0
while [ "$i" -lt 50 ] && xdotool search --onlyvisible --name "^Demo$" > /dev/null 2>&1; do sleep 0.2; i=$((i + 1)); done
check "the window closes without a question" '! xdotool search --onlyvisible --name "^Demo$" > /dev/null 2>&1'
sleep 1
check "vek keeps running" 'kill -0 "$pid" 2> /dev/null'
finish

#!/bin/sh
# window.VekAPI in a real page (vekapi.html with a sub-frame) shown by an
# on-screen jweb box in vek under real X input (xdotool clicks on message
# boxes): every page call of cases.js, in the main frame and in the
# sub-frame, with its outlet, console line, dictionary or rejection; box
# messages into both frames' handlers, "dictionary NAME" as one object.
#   sh vekapi.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
here=$(dirname "$0")
cp "$here/pages/vekapi.html" "$here/pages/vekapi-sub.html" "$here/pages/cases.js" "$WORK/"
python3 "$here/server.py" "$WORK" "$WORK/port" > "$WORK/server.txt" 2>&1 &
server=$!
i=0
while [ ! -f "$WORK/port" ] && [ "$i" -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
base="http://127.0.0.1:$(cat "$WORK/port")"
# message boxes in a column left of the page, each wired to its target
messages="set_a_1:d run:web runsub:web foo_1_2:web bar:web gone:web gone2:web foo_dictionary_d:web bang:d"
{
    echo '{"patcher": {"fileversion": 1, "rect": [40, 40, 700, 500], "locked": 1, "boxes": ['
    echo " {\"box\": {\"id\": \"web\", \"vekclass\": \"jweb\", \"rendermode\": 1, \"url\": \"$base/vekapi.html\", \"patching_rect\": [200, 10, 300, 200]}},"
    echo ' {"box": {"id": "d", "vekclass": "newobj", "text": "dict d", "patching_rect": [520, 10, 80, 22]}},'
    echo ' {"box": {"id": "p", "vekclass": "newobj", "text": "print web", "patching_rect": [520, 60, 80, 22]}},'
    y=10
    for m in $messages; do
        text=$(echo "${m%%:*}" | tr _ ' ')
        printf ' {"box": {"id": "m%s", "vekclass": "message", "text": "%s", "patching_rect": [10, %s, 150, 22]}},\n' "$y" "$text" "$y"
        y=$((y + 30))
    done
    echo ' {"box": {"id": "end", "vekclass": "message", "text": "end", "patching_rect": [10, 400, 50, 22]}}],'
    echo ' "lines": ['
    y=10
    for m in $messages; do
        printf '  {"patchline": {"source": ["m%s", 0], "destination": ["%s", 0]}},\n' "$y" "${m#*:}"
        y=$((y + 30))
    done
    echo '  {"patchline": {"source": ["d", 0], "destination": ["web", 0]}},'
    echo '  {"patchline": {"source": ["web", 0], "destination": ["p", 0]}}]}}'
} > "$WORK/vekapi.vekpat"

"$VEK" "$WORK/vekapi.vekpat" > "$WORK/out.txt" 2>&1 &
pid=$!
until_line() {
    i=0
    while [ "$i" -lt 75 ]; do
        grep -qxF "$1" "$WORK/out.txt" && return 0
        sleep 0.2; i=$((i + 1))
    done
    return 1
}
lines() { grep -cxF "$1" "$WORK/out.txt"; }
w=$(win vekapi)
check "the patcher opens" '[ -n "$w" ]'
check "the page loads" 'until_line "web: title VekAPI"'
# the top left "x y" of the screen's pixels of a colour (#rrggbb): the
# sub-frame's at the page's origin
topleft() {
    import -window root "$WORK/shot.png" 2> /dev/null
    convert "$WORK/shot.png" txt:- | grep -i "$1" | head -n 1 | sed 's/^\([0-9]*\),\([0-9]*\):.*/\1 \2/'
}
i=0
while [ -z "$(topleft "#FF00FF")" ] && [ "$i" -lt 50 ]; do sleep 0.2; i=$((i + 1)); done
r=$(topleft "#FF00FF")
check "the page and its sub-frame show" '[ -n "$r" ]'
set -- $r
ox=$(($1 - 200)); oy=$(($2 - 10))
# the message box N (0 first) of the column
click() { xdotool mousemove "$((ox + 40))" "$((oy + 30 * $1 + 21))" click 1; sleep 0.3; }

click 0
click 1
check "the main frame's calls finish" 'until_line "web: done main-"'
click 2
check "the sub-frame's calls finish" 'until_line "web: done sub-"'
for prefix in main- sub-; do
    for c in $(sed -n "s/^ *\['\([A-Za-z-]*\)',.*/\1/p" "$here/pages/cases.js") assign constants; do
        check "$prefix$c" '[ "$(lines "web: r $prefix$c pass")" = 1 ]'
    done
done
check "main-getDict-d" '[ "$(lines "web: r main-getDict-d pass")" = 1 ]'
check "no call failed" '! grep "^web: r .* FAIL" "$WORK/out.txt"'
# what the calls put out, in each frame
check "outlet(1, 'x') gives list 1 x" '[ "$(lines "web: 1 x")" = 2 ]'
check "outletBang() gives bang" '[ "$(lines "web: bang")" = 2 ]'
check "post('a%d') writes its text form unchanged" '[ "$(lines "\"a%d\"")" = 2 ]'
check "post('s', 3) writes the list" '[ "$(lines "[\"s\", 3]")" = 2 ]'
log="${XDG_DATA_HOME:-$HOME/.local/share}/Orbel/Vek 8/Logs/vek.log"
check "error() writes an error line" '[ "$(grep -c "error\] .*\"it broke\"$" "$log")" = 2 ]'
check "warn() writes a warning line" '[ "$(grep -c "warning\] .*\"take care\"$" "$log")" = 2 ]'

# box messages reach both frames' handlers
for n in 3 4 5 6 7 8; do click "$n"; done
check "foo 1 2 calls each foo handler of both frames, twice as registered twice" \
    'until_line "web: heard sub foo 1 2" && [ "$(lines "web: heard main foo 1 2")" = 2 ] && [ "$(lines "web: heard sub foo 1 2")" = 2 ]'
check "addHandlers registers bar" 'until_line "web: heard main bar" && until_line "web: heard sub bar"'
check "removeHandler takes only its function" \
    'until_line "web: heard main gone-kept" && ! grep -q "heard .* gone$" "$WORK/out.txt"'
check "removeHandlers takes the name" '! grep -q "heard .* gone2" "$WORK/out.txt"'
check "foo dictionary d gives one object" \
    'until_line "web: heard main foo obj:b=2" && until_line "web: heard sub foo obj:b=2"'
check "the dict's own output keeps the name after the selector" \
    'until_line "web: heard main dictionary d" && until_line "web: heard sub dictionary d"'

key ctrl+q
i=0
while kill -0 "$pid" 2> /dev/null && [ "$i" -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
check "the quit finishes" '! kill -0 "$pid" 2> /dev/null'
kill "$server" 2> /dev/null
finish

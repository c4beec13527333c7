#!/bin/sh
# The drawer's Search tab in vek under real X input (xdotool): the tab
# shows the tests' own page (search/) in the drawer, and starts the tests'
# own server script under node with the start arguments and this run's
# token; the page hears the port and token when it has loaded and again on
# the server's report, and reaches the server only with the token. Clicks
# on the page's buttons: "openfile" opens a patcher the search path finds
# and nothing given a path; "openurl" hands only web addresses to the
# desktop (a recording xdg-open); "openhelp" opens a help patcher;
# "closesidebar" closes the drawer. A second window's Search tab makes a
# second panel that shares the server: one node process runs the script,
# and the second page shows in that window's drawer and lists what the
# server finds for a search typed into it.
#   sh sidebarsearch.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
here=$(dirname "$0")
cp -r "$here/search" "$WORK/search"
mkdir -p "$WORK/outside" "$WORK/bin"
cp "$here/search/found.vekpat" "$WORK/outside/outside.vekpat"
settings="$XDG_DATA_HOME/Orbel/Vek 8/Settings"
mkdir -p "$settings"
printf 'vek setsearchpath 5 "%s";\n' "$WORK/search" > "$settings/veksearchpaths.txt"
cat > "$WORK/bin/xdg-open" << SCRIPT
#!/bin/sh
for a in "\$@"; do echo "arg: \$a" >> "$WORK/opened.txt"; done
SCRIPT
chmod +x "$WORK/bin/xdg-open"
cat > "$WORK/first.vekpat" << 'PATCH'
{"patcher": {"fileversion": 1, "rect": [40, 40, 400, 300], "boxes": [], "lines": []}}
PATCH
log="$XDG_DATA_HOME/Orbel/Vek 8/Logs/vek.log"
PATH="$WORK/bin:$PATH" DBUS_SESSION_BUS_ADDRESS= "$VEK" "$WORK/first.vekpat" > "$WORK/out.txt" 2>&1 &
pid=$!
until_true() {
    i=0
    while [ "$i" -lt "${2:-75}" ]; do
        eval "$1" && return 0
        sleep 0.2; i=$((i + 1))
    done
    return 1
}
has() { grep -qF "$1" "$WORK/out.txt"; }
count() { grep -cF "$1" "$WORK/out.txt"; }
width() { xwininfo -id "$1" | sed -n 's/.*Width: *//p'; }
height() { xwininfo -id "$1" | sed -n 's/.*Height: *//p'; }
# the drawer of a window opened by its console button, then its Search
# tab, the seventh of seven across the 400 pixels of the drawer
search_tab() {
    tw=$1
    TW=$(width "$tw"); TH=$(height "$tw")
    at "$tw" "$((TW - 18))" "$((TH - 49))"
    xdotool click 1
    until_true '[ "$(width "$tw")" -gt "$((TW + 300))" ]' 50 || return 1
    sleep 0.5
    at "$tw" "$((TW + 4 + 400 * 13 / 14))" 35
    xdotool click 1
}
w=$(win first)
check "the patcher opens" '[ -n "$w" ]'
W0=$(width "$w")
search_tab "$w"
check "the Search tab starts the server script" 'until_true "[ -f \"$WORK/search/args.json\" ]"'
args=$(cat "$WORK/search/args.json" 2> /dev/null)
token=$(echo "$args" | sed -n 's/.*"--from-vek","","\([0-9a-f]*\)"\]$/\1/p')
check "its start arguments: the database folder, the port, --from-vek, the empty symbol, the token ($args)" \
    'echo "$args" | grep -q "^\[\"[^\"]*\",\"8080\",\"--from-vek\",\"\",\"[0-9a-f]\{32\}\"\]$"'
check "the page hears the port and token once it has loaded" 'until_true "has \"heard port \""'
check "and the server's second port on its report" 'until_true "[ -f \"$WORK/search/port.txt\" ]" 60'
port=$(cat "$WORK/search/port.txt")
check "the page hears port $port with the token" 'until_true "has \"heard port $port $token\""'
check "the server answers the page with the token only" 'until_true "has \"fetch $port 403 200\""'
check "the page was told a port twice or more" '[ "$(count "heard port ")" -ge 2 ]'

# the page's buttons, under its marker; topleft COLOUR [WINDOW]: the first
# point of that colour on the screen, or inside the window, in screen terms
topleft() {
    import -window root "$WORK/shot.png" 2> /dev/null
    crop=; cx=0; cy=0
    if [ -n "$2" ]; then
        origin_of "$2"; cx=$X; cy=$Y
        crop="-crop $(width "$2")x$(height "$2")+$X+$Y +repage"
    fi
    convert "$WORK/shot.png" $crop -fill black +opaque "$1" -format "%@\n" info:- 2> /dev/null |
        sed -n 's/^[1-9][0-9]*x[0-9]*+\([0-9]*\)+\([0-9]*\)$/\1 \2/p' | { read -r px py && echo "$((px + cx)) $((py + cy))"; }
}
until_true '[ -n "$(topleft "#FF00FF")" ]' 50
mark=$(topleft "#FF00FF")
check "the page shows in the drawer" '[ -n "$mark" ]'
set -- $mark
ox=$1; oy=$2
button() { xdotool mousemove "$((ox + 150))" "$((oy + 20 + 30 * $1 + 15))" click 1; sleep 0.5; }
button 0
found=$(win found)
check "openfile opens the patcher the search path finds" '[ -n "$found" ]'
check "and logs its name" 'grep -qF "searchhandler_openfile: [found.vekpat]" "$log"'
button 1
check "openfile with a path logs it" 'until_true "grep -qF \"outside.vekpat]\" \"\$log\""'
sleep 1
check "and opens nothing" '[ -z "$(xdotool search --onlyvisible --name outside 2> /dev/null)" ]'
button 2
button 3
button 4
check "openurl hands a web address to the desktop" 'until_true "grep -qxF \"arg: http://example.org/b\" \"$WORK/opened.txt\""'
check "https too" 'grep -qxF "arg: https://example.org/a" "$WORK/opened.txt"'
check "but not a file address" '! grep -q "file:" "$WORK/opened.txt"'
button 5
check "openhelp opens the help patcher" '[ -n "$(win sbprobe)" ]'
xdotool windowactivate --sync "$w" 2> /dev/null
sleep 0.5
button 6
check "closesidebar closes the drawer" 'until_true "[ \"\$(width \"$w\")\" -lt \"$((W0 + 100))\" ]" 50'

# a second window's Search panel shares the running server
heard=$(count "heard port $port $token")
xdotool windowactivate --sync "$found" 2> /dev/null
search_tab "$found"
check "a second panel makes its own page" 'until_true "[ \"\$(grep -c \"cweb_new:\" \"\$log\")\" = 2 ]"'
check "one node process runs the server script" '[ "$(pgrep -f q31search.server.js | wc -l)" = 1 ]'
until_true '[ -n "$(topleft "#FF00FF" "$found")" ]' 50
mark=$(topleft "#FF00FF" "$found")
check "the second page shows in its window's drawer" '[ -n "$mark" ]'
set -- $mark
ox=$1; oy=$2
check "and hears the port once it has loaded" 'until_true "[ \"\$(count \"heard port $port $token\")\" -gt $heard ]"'
button 7
xdotool type --delay 60 cycle
key Return
check "a search typed into it lists the server's answers" 'until_true "has \"results for cycle: cycle~ recycle\""'
check "and shows them" 'until_true "[ -n \"\$(topleft \"#00FF00\" \"$found\")\" ]" 25'

cp "$log" "$WORK/vek.log" 2> /dev/null
# the keys leave the page for the patcher, by a click on its canvas
at "$found" 200 150
xdotool click 1
sleep 0.3
key ctrl+q
i=0
while kill -0 "$pid" 2> /dev/null && [ "$i" -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
check "vek quits" '! kill -0 "$pid" 2> /dev/null'
sleep 1
check "and the server script ends with it" '[ -z "$(pgrep -f q31search.server.js)" ]'
finish

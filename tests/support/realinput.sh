# Sourced by the real-input drivers, run as "sh DRIVER VEK WORK": works in
# WORK, starts a window manager when one is installed, and gives the steps'
# words (ok, fail, check), win and key; finish ends the driver.
VEK=$1
WORK=$2
cd "$WORK" || exit 1
wm=
if command -v openbox > /dev/null; then
    openbox > "$WORK/wm.txt" 2>&1 &
    wm=$!
    sleep 0.5
fi
failed=0
ok() { echo "ok   $1"; }
fail() { echo "FAIL $1"; failed=1; }
check() { if eval "$2"; then ok "$1"; else fail "$1"; fi; }
# The first visible window of a name, waited for up to 30 s; a search that
# meets a window going away as it walks the tree ends with nothing, so it is
# asked again.
win() {
    i=0
    while [ "$i" -lt 300 ]; do
        w=$(xdotool search --onlyvisible --name "$1" 2> /dev/null | head -n 1)
        [ -n "$w" ] && { settle "$w"; echo "$w"; return 0; }
        sleep 0.1; i=$((i + 1))
    done
}
# Waits (up to 6 s) until a window stands still: a window is put back where
# it belongs once the window manager has framed it, after it first shows.
settle() {
    prev=
    j=0
    while [ "$j" -lt 30 ]; do
        g=$(xdotool getwindowgeometry "$1" 2> /dev/null | tr -d '\n')
        [ -n "$g" ] && [ "$g" = "$prev" ] && return 0
        prev=$g
        sleep 0.2; j=$((j + 1))
    done
}
key() { xdotool key "$@"; sleep 0.3; }
# The top left of a window on the screen, in X and Y.
origin_of() {
    X=$(xwininfo -id "$1" | sed -n 's/.*Absolute upper-left X: *//p')
    Y=$(xwininfo -id "$1" | sed -n 's/.*Absolute upper-left Y: *//p')
}
# Moves the pointer to a point of a window, from its top left.
at() {
    origin_of "$1"
    xdotool mousemove "$((X + $2))" "$((Y + $3))"
    sleep 0.2
}
# Clicks a point of a window, from its top left, with a button (1 when not
# given) until a menu shows (a click in the window's first moments can go
# unheard), up to ten times, then lets the menu draw.
menu_at() {
    origin_of "$1"
    i=0
    while [ "$i" -lt 10 ]; do
        xdotool mousemove "$((X + $2))" "$((Y + $3))" click "${4:-1}"
        j=0
        while [ "$j" -lt 20 ]; do
            xdotool search --onlyvisible --name "^menu$" > /dev/null 2>&1 && break 2
            sleep 0.1; j=$((j + 1))
        done
        i=$((i + 1))
    done
    sleep 0.5
}
# Clicks the shown menu's item under the pointer (a menu takes no click in
# its first moments: clicked again while it stays) until a visible window
# of a name opens, for up to 10 s; prints that window's id.
pick_until_window() {
    i=0
    while [ "$i" -lt 50 ]; do
        xdotool search --onlyvisible --name "^menu$" > /dev/null 2>&1 && xdotool click 1
        sleep 0.2
        w=$(xdotool search --onlyvisible --name "$1" 2> /dev/null | head -n 1)
        [ -n "$w" ] && { echo "$w"; return 0; }
        i=$((i + 1))
    done
}
# The colour of a screen pixel, as "srgb(r,g,b)".
pixel() { import -window root "$WORK/shot.png" 2> /dev/null; convert "$WORK/shot.png" -format "%[pixel:p{$1,$2}]" info:; }
# Waits up to 10 s until the pixel at X Y becomes ("is") or is no longer
# ("not") a colour: until_pixel is|not X Y COLOUR.
until_pixel() {
    i=0
    while [ "$i" -lt 50 ]; do
        p=$(pixel "$2" "$3")
        if [ "$1" = is ] && [ "$p" = "$4" ]; then return 0; fi
        if [ "$1" = not ] && [ "$p" != "$4" ]; then return 0; fi
        sleep 0.2; i=$((i + 1))
    done
    return 1
}
# The pixel at X Y once two looks 0.2 s apart agree (what is drawing there has finished).
steady_pixel() {
    a=$(pixel "$1" "$2")
    i=0
    while [ "$i" -lt 25 ]; do
        sleep 0.2
        b=$(pixel "$1" "$2")
        [ "$a" = "$b" ] && break
        a=$b; i=$((i + 1))
    done
    echo "$a"
}
# Clicks at X Y, up to N times half a second apart (a click the loaded
# machine loses is made again), until the pixel at PX PY is no longer
# COLOUR: click_until_not X Y PX PY COLOUR N.
click_until_not() {
    n=0
    while [ "$n" -lt "$6" ]; do
        xdotool mousemove "$1" "$2" click 1
        sleep 0.5
        [ "$(pixel "$3" "$4")" != "$5" ] && return 0
        n=$((n + 1))
    done
    until_pixel not "$3" "$4" "$5"
}
# The bounds "minx miny maxx maxy" of the screen's pixels of a colour
# (#rrggbb, an extended pattern), and the same waited for up to 10 s.
bounds() {
    import -window root "$WORK/shot.png" 2> /dev/null
    convert "$WORK/shot.png" txt:- | grep -iE "$1" |
        sed 's/^\([0-9]*\),\([0-9]*\):.*/\1 \2/' |
        awk 'NR == 1 { a = $1; b = $2; c = $1; d = $2 } { if ($1 < a) a = $1; if ($2 < b) b = $2; if ($1 > c) c = $1; if ($2 > d) d = $2 } END { if (NR) print a, b, c, d }'
}
until_bounds() {
    i=0
    while [ "$i" -lt 50 ]; do
        b=$(bounds "$1")
        [ -n "$b" ] && { echo "$b"; return 0; }
        sleep 0.2; i=$((i + 1))
    done
}
# A whole line of the program's output ($WORK/out.txt), waited for up to 15 s.
until_line() {
    i=0
    while [ "$i" -lt 75 ]; do
        grep -qxF "$1" "$WORK/out.txt" && return 0
        sleep 0.2; i=$((i + 1))
    done
    return 1
}
# A vek still running (a question about unsaved changes keeps it from
# ending on a plain kill) is ended, so it holds no window of the next driver.
finish() {
    if [ -n "$pid" ] && kill -0 "$pid" 2> /dev/null; then
        kill "$pid" 2> /dev/null
        i=0
        while kill -0 "$pid" 2> /dev/null && [ "$i" -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
        kill -9 "$pid" 2> /dev/null
    fi
    [ -n "$wm" ] && kill "$wm" 2> /dev/null
    echo done
    exit $failed
}

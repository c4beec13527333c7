#!/bin/sh
# The veknode box's double-click in vek under real X input: its script
# opens in one text window.
#   sh dblclick.sh VEK WORK   (FIXTURES names the folder of the fixtures)
. "$VEK_TEST_SUPPORT/realinput.sh"
. "$CANVAS"
cp "$FIXTURES/hello.js" .
open_patcher "$FIXTURES/dblclick.vekpat" nodeclick
settle "$w"
xdotool windowactivate --sync "$w" 2> /dev/null
at 60 31
xdotool click --repeat 2 --delay 80 1
t=$(win "^hello.js$")
check "the double-click opens the script in a text window" '[ -n "$t" ]'
check "and only one" '[ -n "$t" ] && [ "$(xdotool search --onlyvisible --name "^hello.js$" | wc -l)" -eq 1 ]'
kill "$pid" 2> /dev/null
finish

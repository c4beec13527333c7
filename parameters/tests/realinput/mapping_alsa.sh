#!/bin/sh
# Learning a MIDI controller in vek under real X input: a controller on a
# port of the ALSA sequencer (ALSACONTROLLER, a client of its own) is there
# when MIDI mapping mode opens the ports; a click gives the parameter the
# learning focus, the next control change from the port is learned, and
# out of mapping mode the controller drives the parameter. Without a
# sequencer the driver says so and skips.
#   ALSACONTROLLER=... sh mapping_alsa.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
here=$(dirname "$0")
if [ ! -r /dev/snd/seq ] || [ ! -w /dev/snd/seq ]; then
    echo "SKIP no ALSA sequencer (/dev/snd/seq): no port to learn from"
    finish
fi
mkfifo controls
"$ALSACONTROLLER" "Vek Test Controller" < controls > controller.txt 2>&1 &
controller=$!
exec 3> controls
i=0
while ! grep -q "^port" controller.txt && [ "$i" -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
if ! grep -q "^port" controller.txt; then
    fail "the controller's port: $(cat controller.txt)"
    finish
fi
. "$here/mappinghelpers.sh"
open_patcher
lock_window
key m
check "midi 1 puts the patcher in MIDI mapping mode" 'tinted $frame blue'
at 100 110
xdotool click 1
sleep 0.3
echo "7 40" >&3
i=0
while ! grep -q "sent 7 40" controller.txt && [ "$i" -lt 150 ]; do sleep 0.1; i=$((i + 1)); done
check "the controller reached the port's subscriber" 'grep -q "sent 7 40" controller.txt'
map=$(written)
check "controller 7 is learned for the focused parameter" 'echo "$map" | grep -q "\"level\"" && echo "$map" | grep -q "7.ctrl"'
echo "7 127" >&3
i=0
while ! grep -q "level: 1" out.txt && [ "$i" -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
check "out of mapping mode the controller drives the parameter" 'grep -q "level: 1" out.txt'
exec 3>&-
wait "$controller" 2> /dev/null
kill "$pid" 2> /dev/null
finish

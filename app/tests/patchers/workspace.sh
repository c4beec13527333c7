#!/bin/sh
# Drives vek through a crash and the next start: recoverylog.sh makes three
# moves and kills vek; vek started again without a file asks whether to
# recover (a click on the question, then Return takes its default,
# "Recover"), reopens recoverylog with its edits, and Ctrl+S saves them.
#   sh workspace.sh VEK WORK LOGS
sh "$(dirname "$0")/recoverylog.sh" "$@" || exit 1
find "$3" -name workspace.json > "$2/kept.txt" 2>&1
. "$(dirname "$0")/vekdriver.sh"
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
  stdbuf -oL "$VEK" > "$WORK/out2.txt" 2>&1 &
pid=$!
ask=$(timeout 30 xdotool search --sync --onlyvisible --name "Recover unsaved edits" | head -n 1)
if [ -z "$ask" ]; then
  echo "no question"; kill -9 "$pid"; exit 1
fi
eval "$(xdotool getwindowgeometry --shell "$ask")"
xdotool mousemove "$((X + WIDTH / 2))" "$((Y + 12))" click 1
sleep 0.3
xdotool key Return
wid=$(timeout 30 xdotool search --sync --onlyvisible --name "recoverylog" | head -n 1)
if [ -z "$wid" ]; then
  echo "no recovered window"; kill -9 "$pid"; exit 1
fi
before=$(cksum < "$WORK/recoverylog.vekpat")
eval "$(xdotool getwindowgeometry --shell "$wid")"
xdotool mousemove "$((X + 400))" "$((Y + 300))" click 1
sleep 0.3
i=0
while [ "$(cksum < "$WORK/recoverylog.vekpat")" = "$before" ] && [ "$i" -lt 20 ]; do
  xdotool key ctrl+s
  sleep 0.5; i=$((i + 1))
done
quit_vek

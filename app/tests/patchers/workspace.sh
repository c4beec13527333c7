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
# a window that goes while xdotool walks the tree makes that search fail: search again
find_window() {
  found=""; n=0
  while [ -z "$found" ] && [ "$n" -lt 120 ]; do
    found=$(xdotool search --onlyvisible --name "$1" 2> /dev/null | head -n 1)
    [ -z "$found" ] && sleep 0.25
    n=$((n + 1))
  done
  echo "$found"
}
ask=$(find_window "Recover unsaved edits")
if [ -z "$ask" ]; then
  echo "no question"; kill -9 "$pid"; exit 1
fi
# under load a key can come before the question holds the focus: until the
# patcher is back, click the question's title and press Return while it shows
n=0
while [ "$n" -lt 30 ] && [ -z "$(xdotool search --onlyvisible --name recoverylog 2> /dev/null)" ]; do
  if xdotool search --onlyvisible --name "Recover unsaved edits" > /dev/null 2>&1 &&
     eval "$(xdotool getwindowgeometry --shell "$ask" 2> /dev/null)"; then
    xdotool mousemove "$((X + WIDTH / 2))" "$((Y + 12))" click 1
    sleep 0.3
    xdotool key Return
  fi
  sleep 1; n=$((n + 1))
done
wid=$(find_window "recoverylog")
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

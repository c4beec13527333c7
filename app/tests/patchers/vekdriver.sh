# Sourced by the drivers that run vek on one patcher with real X input, as
# "sh DRIVER VEK WORK ...": start_vek NAME runs vek on WORK/NAME.vekpat
# (its output, line-buffered, in WORK/out.txt, its process in pid) and waits up to 30 s for
# its window (wid, with the window's X and Y); heard TEXT waits up to 10 s
# until vek has printed TEXT; wait_exit waits up to 10 s for vek to quit
# and says how it exited; quit_vek sends Ctrl+Q until vek quits (at most
# five times: under load a key that follows posted lines is at times lost),
# then waits as wait_exit does.
VEK=$1
WORK=$2
start_vek() {
  # stdbuf preloads its library, which a sanitizer build's vek refuses unless told
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
    stdbuf -oL "$VEK" "$WORK/$1.vekpat" > "$WORK/out.txt" 2>&1 &
  pid=$!
  wid=$(timeout 30 xdotool search --sync --onlyvisible --name "$1" | head -n 1)
  if [ -z "$wid" ]; then
    echo "no window"; kill -9 "$pid"; exit 1
  fi
}
heard() {
  n=0
  while ! grep -q "$1" "$WORK/out.txt" && [ "$n" -lt 100 ]; do sleep 0.1; n=$((n + 1)); done
}
wait_exit() {
  i=0
  while kill -0 "$pid" 2> /dev/null && [ "$i" -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
  if kill -0 "$pid" 2> /dev/null; then
    echo "vek did not quit"; kill -9 "$pid"; exit 1
  fi
  wait "$pid"
  echo "vek exited with $?"
}
quit_vek() {
  t=0
  while kill -0 "$pid" 2> /dev/null && [ "$t" -lt 5 ]; do
    xdotool key --window "$wid" ctrl+q
    n=0
    while kill -0 "$pid" 2> /dev/null && [ "$n" -lt 20 ]; do sleep 0.1; n=$((n + 1)); done
    t=$((t + 1))
  done
  wait_exit
}

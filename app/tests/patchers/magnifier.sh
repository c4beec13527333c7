#!/bin/sh
# Drives vek on magnifier.vekpat with real X input (xdotool) and
# screenshots: at load "; vek magnifier" shows the lens in the middle of
# the display, away from the patcher's window; with the pointer over the
# window's pink panel, the lens's middle shows the panel's colour.
#   sh magnifier.sh VEK WORK     (the patcher is in WORK)
. "$(dirname "$0")/vekdriver.sh"
start_vek magnifier
heard "ready: bang"
eval "$(xdotool getwindowgeometry --shell "$wid")"
sw=$(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1] }')
sh=$(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[2] }')
cx=$((sw / 2)); cy=$((sh / 2))
lens() {
  import -window root "$WORK/shot.png"
  convert "$WORK/shot.png" -format "%[hex:u.p{$cx,$cy}]" info:- | cut -c1-6
}
echo "before $(lens)"
n=0
while [ "$n" -lt 20 ]; do
  xdotool mousemove "$((X + 35 + 150))" "$((Y + 58 + 140))"
  sleep 0.2
  xdotool mousemove "$((X + 35 + 160))" "$((Y + 58 + 150))"
  sleep 0.2
  c=$(lens)
  [ "$c" = "FF0080" ] && break
  n=$((n + 1))
done
echo "lens $c"
quit_vek

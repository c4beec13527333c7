#!/bin/sh
# Start-up of vek with many patchers named on its command line: N small
# patchers (each prints a line when it loads), every tenth name a named
# pipe that is refused, and a last patcher that quits. Printed for each N:
# the wall time until the last patcher has loaded and from there to exit,
# each also a name, and the peak memory. A flat time a name is linear.
#
#   bench/manypatchers.sh [VEK] [N...]
#   (default build/app/vek, N 100 250 500 1000; under xvfb-run when DISPLAY is unset)
set -e
vek=${1:-build/app/vek}
[ $# -gt 0 ] && shift
sizes=${*:-100 250 500 1000}
here=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "$DISPLAY" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$vek" $sizes
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export HOME=$dir/home XDG_DATA_HOME=$dir/home/.local/share XDG_CONFIG_HOME=$dir/home/.config XDG_CACHE_HOME=$dir/home/.cache
mkdir -p "$HOME"
for n in $sizes; do
    rm -rf "$dir/p"
    mkdir -p "$dir/p"
    python3 "$here/app/tests/patchers/manypatchers.py" "$dir/p" "$n"
    rm -f "$dir/log"
    start=$(date +%s.%N)
    /usr/bin/time -f "%M" -o "$dir/mem" "$vek" $(cat "$dir/p/args") "$here/app/tests/patchers/quit.vekpat" > "$dir/log" 2>&1 &
    pid=$!
    until grep -q "started: bang" "$dir/log" 2> /dev/null || ! kill -0 $pid 2> /dev/null; do sleep 0.02; done
    loaded=$(date +%s.%N)
    wait $pid || true
    end=$(date +%s.%N)
    opened=$(grep -c "opened[0-9]*: bang" "$dir/log" || true)
    refused=$(grep -o "p[0-9]*.vekpat: a named pipe, not a regular file" "$dir/log" | sort -u | wc -l)
    printf '%5d names: %7.2f s to the last loaded (%5.2f ms a name), %7.2f s more to exit (%5.2f ms a name), %4d opened, %4d refused, peak %d MB\n' "$n" \
        "$(echo "$loaded - $start" | bc -l)" "$(echo "($loaded - $start) * 1000 / $n" | bc -l)" \
        "$(echo "$end - $loaded" | bc -l)" "$(echo "($end - $loaded) * 1000 / $n" | bc -l)" "$opened" "$refused" \
        "$(( $(cat "$dir/mem") / 1024 ))"
done

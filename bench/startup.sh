#!/bin/sh
# Start-up of the application to its first idle main loop, cold and warm.
#
#   bench/startup.sh [VEK] [RUNS]
#   (default build/app/vek, 10 warm runs; under xvfb-run when DISPLAY is unset)
#
# Each run starts vek with "--log trace" on a patcher that asks to quit as
# soon as it is loaded; the quit runs on the main loop's first queue pass.
# Printed per run: the log's own "<- vek_startup" figure, the wall time
# from launch to that first pass (the "vekapplication_quit" line's log
# time), and the wall time to exit. The cold run has a fresh home (no
# settings, logs or caches); the warm runs reuse it.
set -e
vek=${1:-build/app/vek}
runs=${2:-10}
here=$(cd "$(dirname "$0")/.." && pwd)
patcher=$here/app/tests/patchers/quit.vekpat
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache
if [ -z "$DISPLAY" ]; then
    exec xvfb-run -a "$0" "$vek" "$runs"
fi

# Seconds since the epoch of a log line's "[YYYY-MM-DD HH:MM:SS.ffffff" stamp.
stamp() { date -d "$(echo "$1" | sed 's/^\[\([^ ]* [^ ]*\) .*/\1/')" +%s.%N; }

one() {
    start=$(date +%s.%N)
    "$vek" --log trace "$patcher" > "$home/log" 2>&1
    end=$(date +%s.%N)
    startup=$(sed -n 's/.*<- vek_startup: \([0-9.]*\).*/\1/p' "$home/log" | tail -1)
    idle=$(stamp "$(grep -m1 'vekapplication_quit' "$home/log")")
    printf '%-5s vek_startup %7.3f ms   to first idle loop %7.1f ms   to exit %7.1f ms\n' "$1" "$startup" \
        "$(echo "($idle - $start) * 1000" | bc -l)" "$(echo "($end - $start) * 1000" | bc -l)"
}

one cold
i=0
while [ $i -lt "$runs" ]; do
    one warm
    i=$((i + 1))
done

#!/usr/bin/env bash
# The editor's gestures, vek beside Pure Data's editor on the same patches,
# under an Xvfb of the run's own (bench/editor.py says what each row is and
# how its gesture is checked). Prints, for N = 100 and 1,000, each row's
# median for vek and for pd and the median of the pair ratios.
#
#   bash bench/editor.sh [vek]     # build/app/vek by default
# PAIRS (default 5), SIZES ("100 1000"), CORES (default 12-14: the X server
# on the first, the programs on all) and IDLE (seconds, default 3) change it.
set -u
root="$(cd "$(dirname "$0")/.." && pwd)"
vek="$(realpath -m "${1:-$root/build/app/vek}")"
gen="$(realpath -m "$root/../shared/peer-bench/gen.py")"
[ -x "$vek" ] || { echo "vek: not built: $vek"; exit 1; }
[ -f "$gen" ] || gen="$(realpath -m "$root/../../shared/peer-bench/gen.py")"
[ -f "$gen" ] || { echo "gen.py: not found beside the checkout (../shared/peer-bench/gen.py)"; exit 1; }
for t in Xvfb xdotool import taskset pd; do
    command -v $t >/dev/null || { echo "$t: not installed (pd: apt-get install puredata-core puredata-gui)"; exit 1; }
done
exec python3 "$root/bench/editor.py" --vek "$vek" --gen "$gen" --pairs "${PAIRS:-5}" \
    --sizes "${SIZES:-100 1000}" --cores "${CORES:-12-14}" --idle "${IDLE:-3}"

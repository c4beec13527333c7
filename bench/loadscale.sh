#!/bin/sh
# Load time of generated documents against their size, through vekrun:
# chains of "+ 1" boxes joined by cords, every hundredth box a subpatcher
# with a load bang (so the load-bang walk has patchers to visit), at 10^4,
# 10^5 and 10^6 boxes; and one box of 4,000 inlets (a subpatcher of 4,000
# inlet boxes, each fed by a cord from one outlet). Linear loading keeps
# the time per box flat.
#
#   bench/loadscale.sh [VEKRUN] [SIZES...]
#   (default build-rel/app/vekrun, sizes 10000 100000 1000000)
#
# Each figure is the wall time and peak memory of one vekrun of the file,
# start-up included (a one-box document's run is printed to take it off).
set -e
vekrun=${1:-build-rel/app/vekrun}
[ $# -gt 0 ] && shift
sizes=${*:-10000 100000 1000000}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

python3 - "$dir" $sizes <<'PY'
import sys
out, sizes = sys.argv[1], [int(a) for a in sys.argv[2:]]
def chain(n):
    boxes, lines = [], []
    for i in range(n):
        text = "loadbang" if i == 0 else ("p s" if i % 100 == 0 else "+ 1")
        r = '{"box": {"id": "obj-%d", "vekclass": "newobj", "text": "%s", "patching_rect": [%d, %d, 40, 22]' % (
            i, text, (i % 50) * 60, (i // 50) * 30)
        if i and i % 100 == 0:
            r += (', "patcher": {"fileversion": 1, "boxes": [{"box": {"id": "obj-1", "vekclass": "newobj", '
                  '"text": "loadbang", "patching_rect": [10, 10, 40, 22]}}], "lines": []}')
        boxes.append(r + "}}")
        if 1 <= i < n - 1:
            lines.append('{"patchline": {"source": ["obj-%d", 0], "destination": ["obj-%d", 0]}}' % (i, i + 1))
    return '{"patcher": {"fileversion": 1, "boxes": [%s], "lines": [%s]}}' % (",\n".join(boxes), ",\n".join(lines))
def wide(n):
    inner = ",".join('{"box": {"id": "obj-%d", "vekclass": "inlet", "patching_rect": [%d, 10, 30, 30]}}' % (i, 10 + i * 3)
                     for i in range(n))
    cords = ",".join('{"patchline": {"source": ["src", 0], "destination": ["wide", %d]}}' % i for i in range(n))
    return ('{"patcher": {"fileversion": 1, "boxes": [{"box": {"id": "wide", "vekclass": "newobj", "text": "p wide", '
            '"patching_rect": [10, 10, 600, 22], "patcher": {"fileversion": 1, "boxes": [%s], "lines": []}}}, '
            '{"box": {"id": "src", "vekclass": "newobj", "text": "t b", "patching_rect": [10, 100, 60, 22]}}], '
            '"lines": [%s]}}' % (inner, cords))
for n in sizes:
    open("%s/chain%d.vekpat" % (out, n), "w").write(chain(n))
open("%s/one.vekpat" % out, "w").write(chain(1))
open("%s/wide4000.vekpat" % out, "w").write(wide(4000))
PY

run() {
    /usr/bin/time -f "%e %M" "$vekrun" "$1" 2>&1 >/dev/null | tail -1
}
printf '%-22s %10s %12s %12s\n' document seconds "us/box" "peak MB"
set -- $(run "$dir/one.vekpat")
printf '%-22s %10s %12s %12d\n' "1 box (start-up)" "$1" - $(($2 / 1024))
for n in $sizes; do
    set -- $(run "$dir/chain$n.vekpat")
    printf '%-22s %10s %12.2f %12d\n' "$n boxes" "$1" "$(echo "$1 * 1000000 / $n" | bc -l)" $(($2 / 1024))
done
set -- $(run "$dir/wide4000.vekpat")
printf '%-22s %10s %12s %12d\n' "box of 4000 inlets" "$1" - $(($2 / 1024))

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
# Each figure is the median of RUNS (default 3) vekruns of the file: wall
# time from a blocking wait on the run, to the microsecond, less the median
# of a one-box document's runs (start-up); peak memory is GNU time's maximum
# resident size of the run itself.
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

python3 - "$vekrun" "$dir" "${RUNS:-3}" $sizes <<'PY'
import os, statistics, subprocess, sys, tempfile, time
vekrun, out, runs, sizes = sys.argv[1], sys.argv[2], int(sys.argv[3]), [int(a) for a in sys.argv[4:]]
def run(doc):
    """(wall seconds, peak KB) medians of the runs of doc."""
    walls, peaks = [], []
    for _ in range(runs):
        with tempfile.TemporaryFile() as err:
            t0 = time.monotonic()
            p = subprocess.Popen(["/usr/bin/time", "-f", "%M", vekrun, doc], stdout=subprocess.DEVNULL, stderr=err)
            _, status, _ = os.wait4(p.pid, 0)
            walls.append(time.monotonic() - t0)
            p.returncode = 0
            err.seek(0)
            peaks.append(int(err.read().split()[-1]))
        if status:
            sys.exit("vekrun %s failed" % doc)
    return statistics.median(walls), statistics.median(peaks)
print("%-22s %10s %12s %12s" % ("document", "seconds", "us/box", "peak MB"))
base, peak = run("%s/one.vekpat" % out)
print("%-22s %10.4f %12s %12d  (start-up, taken off below)" % ("1 box", base, "-", peak // 1024))
for n in sizes:
    wall, peak = run("%s/chain%d.vekpat" % (out, n))
    print("%-22s %10.4f %12.2f %12d" % ("%d boxes" % n, wall - base, (wall - base) * 1e6 / n, peak // 1024))
wall, peak = run("%s/wide4000.vekpat" % out)
print("%-22s %10.4f %12s %12d" % ("box of 4000 inlets", wall - base, "-", peak // 1024))
PY

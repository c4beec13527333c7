#!/bin/bash
# Writes app/vekrun.order: the functions vekrun runs on the README's example
# and on a large patcher (callgrind), and the variables of its own data and
# zeroed data the example's run reads or writes (lackey), sorted by name so
# that the file changes where the set does.
# vekrun is linked with them placed side by side, so its start touches a few
# pages of code and data, not one page in every few hundred kilobytes. Names
# that no longer exist are skipped at the link; run this again after large
# changes to what start-up runs.
#   tools/vekrun-order.sh [BUILD]   (default: build)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$top/build}" && pwd)"
out="$(mktemp -t vekrun-order.XXXXXX)"
n=0
trap 'rm -f "$out" "$out".*' EXIT
# The example, and a patcher of 3,000 chained boxes whose load grows every
# table: code a large load alone runs would otherwise be mapped 64 KB at a
# time from among the rest.
python3 - "$out.vekpat" <<'PY'
import json, sys
n = 3000
boxes = [{"box": {"id": "obj-%d" % i, "vekclass": "newobj", "text": "+ 1",
                  "patching_rect": [20.0, 20.0 + 30 * i, 40.0, 22.0]}} for i in range(1, n + 1)]
lines = [{"patchline": {"source": ["obj-%d" % i, 0], "destination": ["obj-%d" % (i + 1), 0]}} for i in range(1, n)]
json.dump({"patcher": {"fileversion": 1, "boxes": boxes, "lines": lines}}, open(sys.argv[1], "w"))
PY
for patcher in "$top/examples/hello.vekpat" "$out.vekpat"; do
    valgrind --tool=callgrind --demangle=no --compress-strings=no --callgrind-out-file="$out.$((n += 1))" \
        "$build/app/vekrun" "$patcher" >/dev/null 2>&1
done
# The variables: every load and store of the example's run, against the
# symbols of vekrun's .data and .bss.
valgrind --tool=lackey --trace-mem=yes --log-file="$out.trace" "$build/app/vekrun" "$top/examples/hello.vekpat" \
    >/dev/null 2>&1
python3 - "$build/app/vekrun" "$out.trace" >"$out.data" <<'PY'
import bisect, subprocess, sys
prog = sys.argv[1]
spans = []
for line in subprocess.run(["readelf", "-SW", prog], capture_output=True, text=True, check=True).stdout.splitlines():
    p = line.replace("[ ", "[").split()
    if len(p) > 5 and p[1] in (".data", ".bss"):
        spans.append((int(p[3], 16), int(p[5], 16)))
lo, hi = min(a for a, _ in spans), max(a + n for a, n in spans)
syms = []
for line in subprocess.run(["nm", "-S", prog], capture_output=True, text=True, check=True).stdout.splitlines():
    p = line.split()
    if len(p) == 4 and p[2] in "dDbB":
        syms.append((int(p[0], 16), max(int(p[1], 16), 1), p[3]))
syms.sort()
starts = [s[0] for s in syms]
touched = set()
for line in open(sys.argv[2]):
    p = line.split()
    if len(p) != 2 or p[0] not in ("L", "S", "M"):
        continue
    a = int(p[1].split(",")[0], 16)
    if lo <= a < hi:
        i = bisect.bisect_right(starts, a) - 1
        if i >= 0 and a < syms[i][0] + syms[i][1]:
            touched.add(syms[i][2])
print("".join(n + "\n" for n in sorted(touched)), end="")
PY
python3 - "$top/app/vekrun.order" "$out".[0-9] "$out.data" <<'PY'
import sys
ob, seen, names = "", set(), []
for line in (l for f in sys.argv[2:-1] for l in open(f, errors="replace")):
    if line.startswith("ob="):
        ob = line[3:].strip()
    elif line.startswith("fn=") and ob.endswith("/vekrun"):
        name = line[3:].strip()
        if name not in seen:
            seen.add(name)
            names.append(name)
functions = len(names)
names += [n for n in open(sys.argv[-1]).read().split() if n not in seen]
with open(sys.argv[1], "w") as f:
    f.write("".join(n + "\n" for n in sorted(names)))
print("%d functions, %d variables" % (functions, len(names) - functions))
PY

#!/bin/bash
# Writes app/vekrun.order: the functions vekrun runs on the README's example
# and on a large patcher (callgrind), sorted by name so that the file
# changes where the set does.
# vekrun is linked with them placed side by side, so its start touches a few
# pages of code, not one page in every few hundred kilobytes. Names that no
# longer exist are skipped at the link; run this again after large changes
# to what start-up runs.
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
python3 - "$top/app/vekrun.order" "$out".[0-9] <<'PY'
import sys
ob, seen, names = "", set(), []
for line in (l for f in sys.argv[2:] for l in open(f, errors="replace")):
    if line.startswith("ob="):
        ob = line[3:].strip()
    elif line.startswith("fn=") and ob.endswith("/vekrun"):
        name = line[3:].strip()
        if name not in seen:
            seen.add(name)
            names.append(name)
with open(sys.argv[1], "w") as f:
    f.write("".join(n + "\n" for n in sorted(names)))
print("%d functions" % len(names))
PY

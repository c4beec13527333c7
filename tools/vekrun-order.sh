#!/bin/bash
# Writes app/vekrun.order: the functions vekrun runs on the README's example
# (callgrind), sorted by name so that the file changes where the set does.
# vekrun is linked with them placed side by side, so its start touches a few
# pages of code, not one page in every few hundred kilobytes. Names that no
# longer exist are skipped at the link; run this again after large changes
# to what start-up runs.
#   tools/vekrun-order.sh [BUILD]   (default: build)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$top/build}" && pwd)"
out="$(mktemp -t vekrun-order.XXXXXX)"
trap 'rm -f "$out"' EXIT
valgrind --tool=callgrind --demangle=no --compress-strings=no --callgrind-out-file="$out" \
    "$build/app/vekrun" "$top/examples/hello.vekpat" >/dev/null 2>&1
python3 - "$out" "$top/app/vekrun.order" <<'PY'
import sys
ob, seen, names = "", set(), []
for line in open(sys.argv[1], errors="replace"):
    if line.startswith("ob="):
        ob = line[3:].strip()
    elif line.startswith("fn=") and ob.endswith("/vekrun"):
        name = line[3:].strip()
        if name not in seen:
            seen.add(name)
            names.append(name)
with open(sys.argv[2], "w") as f:
    f.write("".join(n + "\n" for n in sorted(names)))
print("%d functions" % len(names))
PY

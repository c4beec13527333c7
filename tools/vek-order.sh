#!/bin/bash
# Writes app/vek.order: the functions vek runs (callgrind, on an Xvfb of its
# own) while it opens a patcher of 100 chained boxes and takes the editing
# gestures of bench/editor.sh (a click, the wheel, edit mode, select all,
# arrow keys), sorted by name so that the file changes where the set does.
# vek is linked with them placed side by side: code it runs is most of its
# resident size, and scattered it maps 64 KB of the file for each function.
# Names that no longer exist are skipped at the link; run this again after
# large changes to what start-up and editing run.
#   tools/vek-order.sh [BUILD]   (default: build; needs Xvfb, xdotool, valgrind)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$top/build}" && pwd)"
work="$(mktemp -d -t vek-order.XXXXXX)"
xpid=""
trap '[ -n "$xpid" ] && kill $xpid 2>/dev/null; rm -rf "$work"' EXIT
python3 - "$work/chain.vekpat" <<'PY'
import json, sys
n = 100
boxes = [{"box": {"id": "obj-%d" % i, "vekclass": "newobj", "text": "+ 1",
                  "patching_rect": [20.0 + 180 * ((i - 1) // 20), 20.0 + 30 * ((i - 1) % 20), 80.0, 22.0]}}
         for i in range(1, n + 1)]
lines = [{"patchline": {"source": ["obj-%d" % i, 0], "destination": ["obj-%d" % (i + 1), 0]}} for i in range(1, n)]
json.dump({"patcher": {"fileversion": 1, "rect": [100.0, 100.0, 900.0, 600.0], "boxes": boxes, "lines": lines}},
          open(sys.argv[1], "w"))
PY
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 >/dev/null 2>&1 &
xpid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
mkdir -p "$work/home"
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
    XDG_CACHE_HOME="$work/home/.cache" valgrind --tool=callgrind --demangle=no --compress-strings=no \
    --callgrind-out-file="$work/out" "$build/app/vek" "$work/chain.vekpat" >"$work/log" 2>&1 &
vpid=$!
win=""
for _ in $(seq 300); do
    win="$(xdotool search --onlyvisible --name '^chain' 2>/dev/null | head -1 || true)"
    [ -n "$win" ] && break
    sleep 1
done
[ -n "$win" ] || { echo "vek showed no window"; tail "$work/log"; exit 1; }
sleep 5
xdotool windowfocus --sync "$win"
for gesture in "mousemove --window $win 300 400 click 1" "click 5" "click 4" "key ctrl+e" "key ctrl+a" \
    "key Right" "key Right" "key Right" "mousemove --window $win 300 400 click 1"; do
    xdotool $gesture
    sleep 2
done
# a quit would ask about the moved boxes: vek ends when its display goes,
# and callgrind writes its file
kill $xpid
xpid=""
wait $vpid || true
python3 - "$top/app/vek.order" "$work/out" <<'PY'
import re, sys
ob, names = "", set()
for line in open(sys.argv[2], errors="replace"):
    if line.startswith("ob="):
        ob = line[3:].strip()
    elif line.startswith("fn=") and ob.endswith("/vek"):
        name = re.sub(r"'\d+$", "", line[3:].strip())  # a recursion's depth
        if not name.startswith(("0x", "(")):
            names.add(name)
with open(sys.argv[1], "w") as f:
    f.write("".join(n + "\n" for n in sorted(names)))
print("%d functions" % len(names))
PY

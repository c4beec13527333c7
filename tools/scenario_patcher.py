#!/usr/bin/env python3
"""Writes a patcher document that plays a built-in-objects scenario.

    scenario_patcher.py SCENARIO.txt OUT.vekpat

A scenario (objects/tests/scenarios) is a list of commands: "new NAME TEXT"
makes a box, "connect A OUTLET B INLET" a cord, "send NAME INLET MESSAGE"
sends a message into an inlet. The patcher holds the same boxes and cords,
one message box per "send" wired to the inlet it names, and a loadbang that
fires the message boxes in scenario order through one trigger (a trigger
sends right to left, so message k hangs on outlet N-1-k).

Boxes stand left to right in the order they are made: an outlet feeding
several boxes sends to the rightmost first, as the last-connected cord of
the scenario harness does whenever cords are made in the order the boxes
were. "bind" commands have no patcher form and are refused.
"""
import json
import sys

STANDARD_BOXES = {"message", "button", "toggle", "number", "flonum", "comment"}


def box(ident, vekclass, text, x, y, width=80):
    record = {"id": ident, "vekclass": vekclass, "patching_rect": [x, y, width, 22]}
    if text:
        record["text"] = text
    return {"box": record}


def cord(src, outlet, dst, inlet):
    return {"patchline": {"source": [src, outlet], "destination": [dst, inlet]}}


def convert(lines):
    boxes, cords, names, sends = [], [], {}, []
    for number, line in enumerate(lines, 1):
        words = line.split()
        if not words or line.startswith("#"):
            continue
        verb = words[0]
        if verb == "new":
            name, cls, rest = words[1], words[2], line.split(None, 3)[3:] if len(words) > 3 else []
            ident = "obj-%d" % (len(boxes) + 1)
            names[name] = ident
            x = 20 + 40 * len(names)
            if cls in STANDARD_BOXES:
                boxes.append(box(ident, cls, rest[0] if rest else "", x, 200))
            else:
                boxes.append(box(ident, "newobj", line.split(None, 2)[2], x, 200))
        elif verb == "connect":
            cords.append(cord(names[words[1]], int(words[2]), names[words[3]], int(words[4])))
        elif verb == "send":
            sends.append((names[words[1]], int(words[2]), line.split(None, 3)[3]))
        else:
            raise SystemExit("line %d: no patcher form for %r" % (number, verb))
    n = len(sends)
    start = len(boxes) + 1
    boxes.append(box("obj-%d" % start, "newobj", "loadbang", 20, 20, 60))
    boxes.append(box("obj-%d" % (start + 1), "newobj", "t" + " b" * n, 20, 60, 40 + 10 * n))
    cords.append(cord("obj-%d" % start, 0, "obj-%d" % (start + 1), 0))
    for k, (target, inlet, message) in enumerate(sends):
        ident = "obj-%d" % (start + 2 + k)
        boxes.append(box(ident, "message", message, 20 + 40 * k, 120))
        cords.append(cord("obj-%d" % (start + 1), n - 1 - k, ident, 0))
        cords.append(cord(ident, 0, target, inlet))
    return {"patcher": {"fileversion": 1, "boxes": boxes, "lines": cords}}


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    with open(sys.argv[1]) as f:
        document = convert(f.read().splitlines())
    patcher = document["patcher"]
    with open(sys.argv[2], "w") as f:
        f.write('{"patcher": {"fileversion": 1,\n "boxes": [\n  ')
        f.write(",\n  ".join(json.dumps(b) for b in patcher["boxes"]))
        f.write('\n ],\n "lines": [\n  ')
        f.write(",\n  ".join(json.dumps(l) for l in patcher["lines"]))
        f.write("\n ]\n}}\n")


if __name__ == "__main__":
    main()

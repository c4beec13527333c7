#!/usr/bin/env python3
"""Writes the message-path patchers beyond integer chains, as a Vek document
(.vekpat) or a Pure Data patch (.pd), the same boxes and cords in both.

Each patcher is the peer tool's tree (gen.py): loadbang -> LEVELS levels of
a FAN-outlet trigger, so FAN**LEVELS bangs reach a source box, which sends
one message into CELLS cells of one KIND in a row; the last cell feeds a
counter that prints "count: N" when the tree is done, so a run shows it did
the work. A cell takes a message and sends the same message on:

  float    "+ 1."                   a float chain
  list     "t l"                    a three-number list passed on
  symbol   "t s"                    a symbol passed on
  trigger  "t f f"                  two outlets, the left one on
  route    "route x y z"            no match: out of the last outlet
  select   "sel 1 2 3"              no match: out of the last outlet
  pack     unpack -> pack           a two-number list taken apart and packed
  send     s NAME -> r NAME         a name of its own each cell
  gate     Vek "gate 1 1" (right inlet), Pd "spigot 1"
  mixed    float -> trigger -> select -> route -> gate -> send/receive ->
           pack -> unpack -> list trigger, and a symbol off the trigger's
           right outlet through "t s"

--messages prints the outlet sends of one run of the tree, counted as the
patcher is written.
"""
import argparse
import os
import sys

sys.path.insert(0, os.environ.get("PEER_BENCH", os.path.join(os.path.dirname(__file__), "..", "..", "shared", "peer-bench")))
from gen import Patch  # noqa: E402

KINDS = ["float", "list", "symbol", "trigger", "route", "select", "pack", "send", "gate", "mixed"]


class Counted(Patch):
    """A patch that also counts the outlet sends of one message through it."""

    def __init__(self):
        super().__init__()
        self.sends = 0


def cell(p, fmt, kind, prev, prev_outlet, index):
    """One cell after (prev, prev_outlet); returns (box, outlet) to go on
    from and adds its sends a message to p.sends."""
    def obj(text, src=prev, outlet=prev_outlet, inlet=0):
        b = p.box(text)
        p.cord(src, outlet, b, inlet)
        return b

    if kind == "float":
        p.sends += 1
        return obj("+ 1." if fmt == "vek" else "+ 1"), 0
    if kind == "list":
        p.sends += 1
        return obj("t l"), 0
    if kind == "symbol":
        p.sends += 1
        return obj("t s"), 0
    if kind == "trigger":
        p.sends += 2
        return obj("t f f"), 0
    if kind == "route":
        p.sends += 1
        return obj("route x y z"), 3
    if kind == "select":
        p.sends += 1
        return obj("sel 1 2 3"), 3
    if kind == "pack":
        u = obj("unpack 0 0" if fmt == "vek" else "unpack f f")
        k = p.box("pack 0 0" if fmt == "vek" else "pack f f")
        p.cord(u, 1, k, 1)
        p.cord(u, 0, k, 0)
        p.sends += 3
        return k, 0
    if kind == "send":
        name = "mt%d" % index
        obj("s " + name)
        r = p.box("r " + name)
        p.sends += 1
        return r, 0
    if kind == "gate":
        p.sends += 1
        if fmt == "vek":
            return obj("gate 1 1", inlet=1), 0
        return obj("spigot 1"), 0
    if kind == "mixed":
        b, o = prev, prev_outlet
        for k in ["float", "trigger", "select", "route", "gate", "send"]:
            b, o = cell(p, fmt, k, b, o, index)
        # a float into pack's left inlet makes a list, which unpack takes apart
        k = p.box("pack 0 0" if fmt == "vek" else "pack f f")
        p.cord(b, o, k)
        u = p.box("unpack 0 0" if fmt == "vek" else "unpack f f")
        p.cord(k, 0, u)
        p.sends += 3
        t = p.box("t f b")
        p.cord(u, 0, t)
        p.sends += 2
        sym = p.box("symbol foo", kind="msg")
        p.cord(t, 1, sym)
        ts = p.box("t s")
        p.cord(sym, 0, ts)
        p.sends += 2
        return t, 0
    raise ValueError(kind)


def source(kind, fmt):
    """The box the bangs hit and the message kind it sends."""
    if kind in ("list", "pack"):
        return ("1 2 3" if kind == "list" else "1 2"), "msg"
    if kind == "symbol":
        return "symbol foo", "msg"
    return "f 5", "obj"


def tree(kind, fmt, levels, fan, cells):
    p = Counted()
    lb = p.box("loadbang")
    top = p.box("t b b b")
    p.cord(lb, 0, top)
    p.sends += 1 + 3
    prev, outlets = top, [2]
    for _ in range(levels):
        t = p.box("t" + " b" * fan)
        for o in outlets:
            p.cord(prev, o, t)
        prev, outlets = t, range(fan)
    bangs = fan ** levels
    p.sends += sum(fan ** k for k in range(1, levels + 1))
    text, box_kind = source(kind, fmt)
    src = p.box(text, kind=box_kind)
    for o in outlets:
        p.cord(prev, o, src)
    fixed = p.sends
    p.sends = 1  # the source's own send, a bang
    b, o = src, 0
    for i in range(cells):
        b, o = cell(p, fmt, kind, b, o, i)
    # The tail counts what leaves the last cell.
    tb = p.box("t b")
    p.cord(b, o, tb)
    cnt = p.box("f 0")
    inc = p.box("+ 1")
    kept = p.box("f")
    p.cord(tb, 0, cnt)
    p.cord(cnt, 0, inc)
    p.cord(inc, 0, cnt, 1)
    p.cord(inc, 0, kept, 1)
    p.sends += 1 + 2
    p.sends = fixed + bangs * p.sends
    pc = p.box("print count")
    p.cord(top, 1, kept)
    p.cord(kept, 0, pc)
    p.sends += 2
    if fmt == "pd":
        q = p.box("; pd quit", kind="msg")
        p.cord(top, 0, q)
    return p, bangs


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("format", choices=["pd", "vek"])
    ap.add_argument("kind", choices=KINDS)
    ap.add_argument("out", help="file to write, - for standard output")
    ap.add_argument("--levels", type=int, default=5)
    ap.add_argument("--fan", type=int, default=10)
    ap.add_argument("--cells", type=int, default=20)
    ap.add_argument("--messages", action="store_true", help="print the outlet sends and write nothing")
    ap.add_argument("--bangs", action="store_true", help="print the bangs that reach the source and write nothing")
    args = ap.parse_args()
    p, bangs = tree(args.kind, args.format, args.levels, args.fan, args.cells)
    if args.messages or args.bangs:
        print(p.sends if args.messages else bangs)
        return
    text = p.pd() if args.format == "pd" else p.vek()
    if args.out == "-":
        sys.stdout.write(text)
    else:
        with open(args.out, "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()

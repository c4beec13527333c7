#!/usr/bin/env python3
"""Start-up CPU of a one-box patch in a fresh, empty home (a new one each
run) and in a home already used, each program's runs alternating, as
"fresh|used NAME ms" lines of medians (then "ratio" lines beside the peer).

    firststart.py PEER_BENCH RUNS VEKRUN... [-- PEER-COMMAND...]

Each command gets the patch as its last argument: tiny.vekpat, tiny.pd in
the current folder.
"""
import os
import shutil
import statistics
import sys
import tempfile

sys.path.insert(0, sys.argv[1])
from pairtime import run  # noqa: E402

runs = int(sys.argv[2])
args = sys.argv[3:]
peer = args[args.index("--") + 1:] if "--" in args else []
vekruns = args[:args.index("--")] if "--" in args else args
# each vekrun by its build folder's name, or by its path when two share one
names = [os.path.basename(os.path.dirname(os.path.dirname(v))) for v in vekruns]
cmds = [(n if names.count(n) == 1 else v, [v, "tiny.vekpat"]) for n, v in zip(names, vekruns)]
if peer:
    cmds.append(("pd", peer + ["tiny.pd"]))


def in_home(home, cmd):
    env = {"HOME": home, "XDG_DATA_HOME": home + "/.local/share", "XDG_CONFIG_HOME": home + "/.config",
           "XDG_CACHE_HOME": home + "/.cache"}
    saved = {k: os.environ.get(k) for k in env}
    os.environ.update(env)
    try:
        return run(cmd, 100)[0]
    finally:
        for k, v in saved.items():
            if v is None:
                os.environ.pop(k, None)
            else:
                os.environ[k] = v


top = tempfile.mkdtemp(prefix="vek-firststart.")
try:
    used = {}
    for name, cmd in cmds:
        used[name] = tempfile.mkdtemp(dir=top)
        in_home(used[name], cmd)  # the first run makes the home a used one
    times = {(kind, name): [] for kind in ("fresh", "used") for name, _ in cmds}
    for _ in range(runs):
        for name, cmd in cmds:
            fresh = tempfile.mkdtemp(dir=top)
            times["fresh", name].append(in_home(fresh, cmd))
            shutil.rmtree(fresh)
            times["used", name].append(in_home(used[name], cmd))
    for kind in ("fresh", "used"):
        med = {name: statistics.median(times[kind, name]) * 1000 for name, _ in cmds}
        line = "%s: " % kind + ", ".join("%s %.2f ms" % (n, m) for n, m in med.items())
        if peer:
            line += "; ratio " + ", ".join("%s %.2f" % (n, med[n] / med["pd"]) for n, _ in cmds if n != "pd")
        print(line)
finally:
    shutil.rmtree(top)

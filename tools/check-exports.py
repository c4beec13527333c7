#!/usr/bin/env python3
"""Checks that programs export what the modules they load bind by name.

    check-exports.py BUILD PROGRAM...

Every external (*.vkl_x86_64) and the audio library under BUILD are read
for the names they leave undefined without a version (the host's names,
not a system library's). A name a program defines but leaves out of its
dynamic symbol table would fail that module's load: each is printed, and
the exit status is 1.
"""
import os
import subprocess
import sys


def names(path, *opts):
    out = subprocess.run(["nm", "--format=posix", *opts, path], capture_output=True, text=True).stdout
    return {line.split()[0] for line in out.splitlines() if line.strip()}


def defined(path, dynamic):
    opts = ["--defined-only"] + (["-D"] if dynamic else [])
    return {n.split("@")[0] for n in names(path, *opts)}


def main():
    build, programs = sys.argv[1], sys.argv[2:]
    modules = []
    for top, dirs, files in os.walk(build):
        dirs[:] = [d for d in dirs if d != "CMakeFiles"]
        modules += [os.path.join(top, f) for f in files if f.endswith(".vkl_x86_64") or f == "VekAudioAPI.so"]
    wanted = {}
    for m in sorted(modules):
        try:
            with open(m, "rb") as f:
                if f.read(4) != b"\x7fELF":
                    continue  # a test's stand-in file
        except OSError:
            continue  # a test's copy, gone with its folder while the tests run
        for n in names(m, "-D", "--undefined-only"):
            if "@" not in n:
                wanted.setdefault(n, os.path.relpath(m, build))
    if not wanted:
        print("no modules under %s" % build)
        return 1
    bad = 0
    for p in programs:
        exported, has = defined(p, True), defined(p, False)
        bound = [n for n in wanted if n in has]
        for n in sorted(set(bound) - exported):
            print("%s: %s is not exported (bound by %s)" % (os.path.basename(p), n, wanted[n]))
            bad += 1
        if not bound:
            print("%s: defines none of the %d names the modules bind" % (p, len(wanted)))
            bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
# Makes N names for vek's command line in FOLDER: small patchers that print
# "opened<i>: bang" when they load, every tenth a named pipe instead. The
# names, one line, go to FOLDER/args.
#   manypatchers.py FOLDER N
import os
import sys

folder, n = sys.argv[1], int(sys.argv[2])
names = []
for i in range(n):
    name = os.path.join(folder, "p%04d.vekpat" % i)
    if i % 10 == 9:
        os.mkfifo(name)
    else:
        with open(name, "w") as f:
            f.write('{"patcher": {"fileversion": 1, "rect": [%d, %d, 200, 120], "boxes": ['
                    '{"box": {"id": "obj-1", "vekclass": "newobj", "text": "loadbang", "patching_rect": [10, 10, 60, 22]}},'
                    '{"box": {"id": "obj-2", "vekclass": "newobj", "text": "print opened%d", "patching_rect": [10, 50, 60, 22]}}],'
                    '"lines": [{"patchline": {"source": ["obj-1", 0], "destination": ["obj-2", 0]}}]}}\n'
                    % (20 + i % 40 * 20, 20 + i % 30 * 20, i))
    names.append(name)
with open(os.path.join(folder, "args"), "w") as f:
    f.write(" ".join(names))

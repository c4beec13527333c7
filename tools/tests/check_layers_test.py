#!/usr/bin/env python3
"""The layer check on small trees: what it refuses, with the place it
names, and what it lets through."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'check-layers.py')

# (case, files of the tree, lines the check must print; none: it passes)
CASES = [
    ('includes down and within a layer pass',
     {'kernel/k.h': '', 'patcher/p.h': '#include "kernel/k.h"\n',
      'ui/a/a.h': '#include "patcher/p.h"\n#include "ui/b/b.h"\n', 'ui/b/b.h': '#include "ui/a/a.h"\n',
      'app/main.cpp': '#include "ui/a/a.h"\n#include <vector>\n#include "juce_core/juce_core.h"\n'},
     []),
    ('an upward include is named with its file and line',
     {'patcher/p.cpp': '// the model\n#include "patcher/p.h"\n  #  include "ui/view.h"\n', 'patcher/p.h': '',
      'ui/view.h': ''},
     ['patcher/p.cpp:3: upward include "ui/view.h" (patcher, rank 1, includes ui, rank 3)']),
    ('folders beside each other may include each other',
     {'objects/o.h': '#include "style/s.h"\n', 'style/s.h': '#include "objects/o.h"\n'},
     []),
    ('a cycle within one layer passes',
     {'patcher/clip/c.h': '#include "patcher/p.h"\n', 'patcher/p.h': '#include "patcher/clip/c.h"\n',
      'ui/u.h': '#include "patcher/p.h"\n'},
     []),
    ('an include in a file of the same folder resolves beside it',
     {'graphics/a.cpp': '#include "b.h"\n', 'graphics/b.h': ''},
     []),
    ('tests, benchmarks and fuzz targets may include anything, weak symbols too',
     {'patcher/tests/t.cpp': '#include "app/a.h"\nvoid f() __attribute__((weak));\n', 'app/a.h': '',
      'bench/b.cpp': '#include "app/a.h"\n', 'fuzz/f.cpp': '#pragma weak g\n'},
     []),
    ('weak symbols outside the tests are refused',
     {'patcher/w.cpp': 'void f(void) __attribute__((weak));\nvoid g(void) __attribute__((used, weak));\n',
      'ui/w.h': '#pragma weak h\n'},
     ['patcher/w.cpp:1: weak symbol', 'patcher/w.cpp:2: weak symbol', 'ui/w.h:1: weak symbol']),
    ('externals include the kernel only',
     {'externals/x/x.c': '#include "kernel/vek.h"\n#include "patcher/jbox.h"\n', 'kernel/vek.h': '',
      'patcher/jbox.h': ''},
     ['externals/x/x.c:2: an external includes "patcher/jbox.h"']),
    ('no layer includes an external or a tests folder',
     {'ui/u.cpp': '#include "externals/x/x.h"\n#include "patcher/tests/fixture.h"\n',
      'externals/x/x.h': '', 'patcher/tests/fixture.h': ''},
     ['ui/u.cpp:1: includes "externals/x/x.h" from externals',
      'ui/u.cpp:2: includes "patcher/tests/fixture.h" from a tests folder']),
]


def run(files):
    with tempfile.TemporaryDirectory() as root:
        for name, text in files.items():
            path = os.path.join(root, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, 'w') as f:
                f.write(text)
        done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return done.returncode, done.stdout


class CheckLayers(unittest.TestCase):
    def test_cases(self):
        for case, files, expected in CASES:
            with self.subTest(case):
                rc, out = run(files)
                self.assertEqual(rc, 1 if expected else 0, out)
                for line in expected:
                    self.assertIn(line, out)

    def test_a_cycle_names_its_ties(self):
        rc, out = run({'patcher/clip/c.h': '#include "ui/u.h"\n', 'patcher/p.h': '#include "patcher/clip/c.h"\n',
                       'ui/u.h': '#include "patcher/p.h"\n'})
        self.assertEqual(rc, 1)
        self.assertIn('include cycle through folders of different layers: patcher patcher/clip ui', out)
        for tie in ('patcher/clip -> ui (patcher/clip/c.h:1)', 'patcher -> patcher/clip (patcher/p.h:1)',
                    'ui -> patcher (ui/u.h:1)'):
            self.assertIn(tie, out)


if __name__ == '__main__':
    unittest.main()

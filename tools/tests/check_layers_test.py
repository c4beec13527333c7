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


# A ranked interface layer: generic views below the canvas below the window.
RANKED = {'tools/layer-ranks': '# ui\nui 0 widgets list\nui 1 canvas\nui 2 window .\n',
          'ui/widgets/w.h': '', 'ui/list/l.h': '#include "ui/widgets/w.h"\n',
          'ui/canvas/c.h': '#include "ui/list/l.h"\n#include "ui/canvas/part/p.h"\n',
          'ui/canvas/part/p.h': '#include "ui/canvas/c.h"\n',
          'ui/window/f.h': '#include "ui/canvas/c.h"\n#include "ui/widgets/w.h"\n', 'ui/u.h': '#include "ui/window/f.h"\n',
          'CMakeLists.txt': 'add_library(vekw w.cpp)\nadd_library(vekl l.cpp)  # links vekc? no\n'
                            'target_link_libraries(vekl PUBLIC vekw)\n',
          'ui/CMakeLists.txt': 'add_library(vekc STATIC c.cpp)\ntarget_link_libraries(vekc PUBLIC\n  vekl vekw juce)\n'}

RANKED_CASES = [
    ('a ranked layer whose folders include down, and within a folder anyway, passes', {}, []),
    ('a generic view including the canvas is refused',
     {'ui/list/l.h': '#include "ui/widgets/w.h"\n#include "ui/canvas/c.h"\n'},
     ['ui/list/l.h:2: upward include "ui/canvas/c.h" (ui/list, rank 0 in ui, includes ui/canvas, rank 1)']),
    ('a folder the table does not rank is refused', {'ui/extra/e.h': ''},
     ['ui/extra: a folder of ui without a rank in tools/layer-ranks']),
    ('a bad line of the table is refused', {'tools/layer-ranks': 'ui 0 widgets list canvas window .\nui one x\n'},
     ['tools/layer-ranks:2: not "LAYER RANK FOLDER...": ui one x']),
]


class CheckLayers(unittest.TestCase):
    def test_ranks_inside_a_layer(self):
        for case, change, expected in RANKED_CASES:
            with self.subTest(case):
                rc, out = run(dict(RANKED, **change))
                self.assertEqual(rc, 1 if expected else 0, out)
                for line in expected:
                    self.assertIn(line, out)

    def test_a_ring_between_folders_of_one_rank_is_refused(self):
        rc, out = run(dict(RANKED, **{'ui/widgets/w.h': '// the ring\n#include "ui/list/l.h"\n'}))
        self.assertEqual(rc, 1, out)
        self.assertIn('include cycle between folders of ui: ui/list ui/widgets\n', out)
        self.assertIn('ui/list -> ui/widgets (ui/list/l.h:1)', out)
        self.assertIn('ui/widgets -> ui/list (ui/widgets/w.h:2)', out)
        self.assertNotIn('upward', out)

    def test_a_ring_between_libraries_is_refused(self):
        rc, out = run(dict(RANKED, **{'CMakeLists.txt': RANKED['CMakeLists.txt'] +
                                      '# target_link_libraries(vekw PUBLIC vekc)\n'
                                      'target_link_libraries(vekw PRIVATE\n  vekc)\n'}))
        self.assertEqual(rc, 1, out)
        self.assertIn('link cycle between libraries: vekc vekl vekw\n', out)
        for tie in ('vekc -> vekl (ui/CMakeLists.txt:2)', 'vekl -> vekw (CMakeLists.txt:3)',
                    'vekw -> vekc (CMakeLists.txt:5)'):
            self.assertIn(tie, out)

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

#!/usr/bin/env python3
"""The layer check: includes go only down the layers and down the ranks
inside a layer, folders of different layers form no include cycle, nor do
folders of a ranked layer, libraries form no link cycle, and nothing outside
the tests declares a weak symbol.

A folder's rank is that of its top folder (RANKS). A file may include a
header of its own rank or below; tests/, bench/, fuzz/ and every tests
folder are exempt. externals/ are loaded by name and bind the kernel only,
so they may include nothing but the kernel's headers (and, an external of
a folder of its own, the headers of that folder). Folders of one rank
may include each other, but a cycle through folders of different ranks is
refused: it is an upward tie whatever each include looks like.

Inside a layer, ranks come from the tree's tools/layer-ranks, lines of
    LAYER RANK FOLDER...
("#" starts a comment): each FOLDER right under the layer's top folder,
with everything below it, has that rank ("." names the top folder's own
files). Ranking a layer is adding its lines, e.g.
    parameters 0 core mapping
    parameters 1 hub
Every folder of a ranked layer must be named. There a file includes only
folders of its rank or below, and no include cycle joins two of its
folders, whatever their ranks.

Libraries are the add_library targets of the tree's CMakeLists.txt files;
a cycle of target_link_libraries among them is refused.

Usage: check-layers.py [ROOT]  (default: the tree this script is in).
Prints one line per fault, "file:line: why", and exits 1 when there is any.
"""
import os
import re
import sys

RANKS = {
    'kernel': 0, 'toolkit': 0,
    'patcher': 1,
    'objects': 2, 'style': 2, 'graphics': 2, 'environment': 2, 'remote': 2, 'parameters': 2, 'audio': 2,
    'ui': 3, 'browser': 3, 'editors': 3, 'web': 3,
    'app': 4,
}
EXEMPT = {'tests', 'bench', 'fuzz'}
INNER_RANKS_FILE = os.path.join('tools', 'layer-ranks')
EXTERNALS = 'externals'
SOURCE_SUFFIXES = ('.c', '.cc', '.cpp', '.h', '.hpp', '.mm', '.inc')

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
WEAK = re.compile(r'__attribute__\s*\(\(\s*(?:[a-z_]+\s*,\s*)*weak\b|#\s*pragma\s+weak\b|\[\[\s*gnu::weak\s*\]\]')


def inner_ranks(root):
    """{layer: {folder: rank}} from the tree's rank file, and its faults."""
    ranks, faults = {}, []
    path = os.path.join(root, INNER_RANKS_FILE)
    if not os.path.isfile(path):
        return ranks, faults
    with open(path, encoding='utf-8') as f:
        for n, line in enumerate(f, 1):
            words = line.split('#', 1)[0].split()
            if not words:
                continue
            where = '%s:%d' % (INNER_RANKS_FILE, n)
            if len(words) < 3 or words[0] not in RANKS or not words[1].isdigit():
                faults.append('%s: not "LAYER RANK FOLDER...": %s' % (where, line.strip()))
                continue
            table = ranks.setdefault(words[0], {})
            for folder in words[2:]:
                if folder in table:
                    faults.append('%s: %s/%s ranked twice' % (where, words[0], folder))
                table[folder] = int(words[1])
    return ranks, faults


def unit(inner, folder):
    """The folder that ranks inside its layer: for a ranked layer the folder
    right under the top folder ("." for the top's own files), else the
    folder itself."""
    parts = folder.split('/')
    if parts[0] in inner:
        return '%s/%s' % (parts[0], parts[1] if len(parts) > 1 else '.')
    return folder


def link_cycles(root):
    """Faults for cycles of target_link_libraries among the tree's libraries."""
    libraries, links = {}, {}
    for d, dirs, files in os.walk(root):
        # the tree's own folders, not build folders beside them
        dirs[:] = sorted(x for x in dirs if d != root or x in RANKS or x in EXEMPT or x == EXTERNALS)
        if 'CMakeLists.txt' not in files:
            continue
        rel = os.path.relpath(os.path.join(d, 'CMakeLists.txt'), root)
        with open(os.path.join(d, 'CMakeLists.txt'), encoding='utf-8', errors='replace') as f:
            text = f.read()
        text = re.sub(r'#[^\n]*', lambda m: ' ' * len(m.group(0)), text)
        for m in re.finditer(r'\badd_library\s*\(\s*([\w.+-]+)', text):
            libraries.setdefault(m.group(1), rel)
        for m in re.finditer(r'\btarget_link_libraries\s*\(\s*([\w.+-]+)([^)]*)\)', text):
            where = '%s:%d' % (rel, text.count('\n', 0, m.start()) + 1)
            for name in m.group(2).split():
                links.setdefault(m.group(1), {}).setdefault(name, where)
    graph = {a: {b: w for b, w in v.items() if b in libraries and b != a}
             for a, v in links.items() if a in libraries}
    faults = []
    for comp in strongly_connected({k: set(v) for k, v in graph.items()}):
        members = set(comp)
        ties = ['%s -> %s (%s)' % (a, b, w) for a in comp for b, w in sorted(graph.get(a, {}).items())
                if b in members]
        faults.append('link cycle between libraries: %s\n    %s' % (' '.join(comp), '\n    '.join(ties)))
    return faults


def exempt(rel):
    return any(part in EXEMPT for part in rel.split('/')[:-1])


def sources(root):
    """Every source file of a top folder we rank (or externals/), relative to root."""
    for top in sorted(os.listdir(root)):
        if top not in RANKS and top != EXTERNALS:
            continue
        for d, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for f in sorted(files):
                if f.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(d, f), root)


def resolve(root, rel, quote, name):
    """The included file relative to root, or None for a header outside the tree."""
    if quote == '"':
        local = os.path.normpath(os.path.join(os.path.dirname(rel), name))
        if os.path.isfile(os.path.join(root, local)):
            return local
    top = name.split('/')[0]
    if top in RANKS or top == EXTERNALS:
        return os.path.normpath(name)
    return None


def strongly_connected(graph):
    """Tarjan's components of more than one folder (iterative: deep trees)."""
    index, low, stack, on, out = {}, {}, [], set(), []
    counter = 0
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph.get(start, ()))))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on.add(start)
        while work:
            v, it = work[-1]
            pushed = False
            for w in it:
                if w not in index:
                    index[w] = low[w] = counter
                    counter += 1
                    stack.append(w)
                    on.add(w)
                    work.append((w, iter(sorted(graph.get(w, ())))))
                    pushed = True
                    break
                if w in on:
                    low[v] = min(low[v], index[w])
            if pushed:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[v])
            if low[v] == index[v]:
                comp = []
                while True:
                    w = stack.pop()
                    on.discard(w)
                    comp.append(w)
                    if w == v:
                        break
                if len(comp) > 1:
                    out.append(sorted(comp))
    return out


def check(root):
    inner, faults = inner_ranks(root)
    edges = {}  # folder -> {folder: first "file:line" of such an include}
    unranked = set()
    for rel in sources(root):
        if exempt(rel):
            continue
        top = rel.split('/')[0]
        folder = os.path.dirname(rel)
        u = unit(inner, folder)
        if top in inner and u.split('/')[1] not in inner[top] and u not in unranked:
            unranked.add(u)
            faults.append('%s: a folder of %s without a rank in %s' % (u, top, INNER_RANKS_FILE))
        with open(os.path.join(root, rel), encoding='utf-8', errors='replace') as f:
            lines = f.read().split('\n')
        for n, line in enumerate(lines, 1):
            if WEAK.search(line):
                faults.append('%s:%d: weak symbol: %s' % (rel, n, line.strip()))
            m = INCLUDE.match(line)
            if not m:
                continue
            target = resolve(root, rel, m.group(1), m.group(2))
            if target is None:
                continue
            ttop = target.split('/')[0]
            where = '%s:%d' % (rel, n)
            if top == EXTERNALS:
                own = rel.rsplit('/', 1)[0] + '/'
                if ttop != 'kernel' and not (rel.count('/') > 1 and target.startswith(own)):
                    faults.append('%s: an external includes "%s": externals include only the kernel\'s headers'
                                  % (where, m.group(2)))
                continue
            if ttop == EXTERNALS or exempt(target):
                faults.append('%s: includes "%s" from %s' % (where, m.group(2), 'externals' if ttop == EXTERNALS
                                                                   else 'a tests folder'))
                continue
            if RANKS[ttop] > RANKS[top]:
                faults.append('%s: upward include "%s" (%s, rank %d, includes %s, rank %d)'
                              % (where, m.group(2), top, RANKS[top], ttop, RANKS[ttop]))
            tfolder = os.path.dirname(target)
            tu = unit(inner, tfolder)
            if ttop == top and top in inner and tu != u:
                rank, trank = inner[top].get(u.split('/')[1]), inner[top].get(tu.split('/')[1])
                if rank is not None and trank is not None and trank > rank:
                    faults.append('%s: upward include "%s" (%s, rank %d in %s, includes %s, rank %d)'
                                  % (where, m.group(2), u, rank, top, tu, trank))
            if tu != u:
                edges.setdefault(u, {}).setdefault(tu, where)
    for comp in strongly_connected({k: set(v) for k, v in edges.items()}):
        tops = {c.split('/')[0] for c in comp}
        members = set(comp)
        ties = ['%s -> %s (%s)' % (a, b, w) for a in comp for b, w in sorted(edges.get(a, {}).items())
                if b in members]
        if len({RANKS[t] for t in tops}) > 1:
            why = 'include cycle through folders of different layers'
        elif any(sum(c.split('/')[0] == t for c in comp) > 1 for t in tops & set(inner)):
            why = 'include cycle between folders of %s' % ' '.join(sorted(tops))
        else:
            continue
        faults.append('%s: %s\n    %s' % (why, ' '.join(comp), '\n    '.join(ties)))
    return faults + link_cycles(root)


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..'))
    faults = check(root)
    for f in faults:
        print(f)
    if faults:
        print('layer check: %d fault(s)' % len(faults), file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())

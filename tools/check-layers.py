#!/usr/bin/env python3
"""The layer check: includes go only down the layers, folders of different
layers form no include cycle, and nothing outside the tests declares a weak
symbol.

A folder's rank is that of its top folder (RANKS). A file may include a
header of its own rank or below; tests/, bench/, fuzz/ and every tests
folder are exempt. externals/ are loaded by name and bind the kernel only,
so they may include nothing but the kernel's headers. Folders of one rank
may include each other, but a cycle through folders of different ranks is
refused: it is an upward tie whatever each include looks like.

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
EXTERNALS = 'externals'
SOURCE_SUFFIXES = ('.c', '.cc', '.cpp', '.h', '.hpp', '.mm', '.inc')

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
WEAK = re.compile(r'__attribute__\s*\(\(\s*(?:[a-z_]+\s*,\s*)*weak\b|#\s*pragma\s+weak\b|\[\[\s*gnu::weak\s*\]\]')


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
    faults = []
    edges = {}  # folder -> {folder: first "file:line" of such an include}
    for rel in sources(root):
        if exempt(rel):
            continue
        top = rel.split('/')[0]
        folder = os.path.dirname(rel)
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
                if ttop != 'kernel':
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
            if tfolder != folder:
                edges.setdefault(folder, {}).setdefault(tfolder, where)
    for comp in strongly_connected({k: set(v) for k, v in edges.items()}):
        ranks = {RANKS[c.split('/')[0]] for c in comp}
        if len(ranks) < 2:
            continue
        members = set(comp)
        ties = ['%s -> %s (%s)' % (a, b, w) for a in comp for b, w in sorted(edges.get(a, {}).items())
                if b in members]
        faults.append('include cycle through folders of different layers: %s\n    %s'
                      % (' '.join(comp), '\n    '.join(ties)))
    return faults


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

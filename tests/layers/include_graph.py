#!/usr/bin/env python3
"""The include graph follows the layers: a library folder includes only itself and the
folders before it in the top CMakeLists.txt's list, and every include of a file of the
repository names it from the repository root, so each include line shows the direction
of the dependency. Exits 1 and lists each offending line otherwise."""
import os
import re
import sys

# (folder, folder after it) pairs that may include each other anyway: none today. A
# screen folder that must open another's dialog goes through screen/'s dialog openers.
ALLOWED = set()

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def layer_order(root):
    text = open(os.path.join(root, 'CMakeLists.txt'), encoding='utf-8').read()
    m = re.search(r'foreach\(dir ([^)]*)\)', text)
    if not m:
        sys.exit('no folder list in CMakeLists.txt')
    return m.group(1).split()


def sources(root):
    for dp, dns, fns in os.walk(root):
        rel = os.path.relpath(dp, root)
        dns[:] = sorted(d for d in dns if not (rel == '.' and (d.startswith('build') or d.startswith('.'))))
        for f in sorted(fns):
            if f.endswith(('.h', '.hpp', '.cpp', '.c')):
                yield os.path.normpath(os.path.join(rel, f))


def check(root):
    order = layer_order(root)
    rank = {d: i for i, d in enumerate(order)}
    all_files = set(sources(root))
    names = {}
    for p in all_files:
        names.setdefault(os.path.basename(p), []).append(p)
    faults = []
    edges = 0
    for p in sorted(all_files):
        folder = p.split('/')[0]
        for n, line in enumerate(open(os.path.join(root, p), encoding='utf-8', errors='replace'), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            name = m.group(1)
            if name not in all_files:
                base = os.path.basename(name)
                if base in names or os.path.normpath(os.path.join(os.path.dirname(p), name)) in all_files:
                    faults.append(f'{p}:{n}: "{name}" does not name its folder from the root')
                continue  # a system, Qt or generated header
            target = name.split('/')[0]
            if folder not in rank or target not in rank or target == folder:
                continue
            edges += 1
            if rank[target] > rank[folder] and (folder, target) not in ALLOWED:
                faults.append(f'{p}:{n}: {folder}/ includes {name}, a folder after it ({" ".join(order)})')
    return faults, edges


if __name__ == '__main__':
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', '..'))
    faults, edges = check(root)
    for f in faults:
        print(f)
    print(f'{edges} includes between library folders, {len(faults)} out of order or not from the root')
    sys.exit(1 if faults else 0)

#!/usr/bin/env python3
"""The house of src/: which part may include which, read from the #include lines.

A part is a folder of src/, and inside src/engine/ a room. Every include from
one part into another must be an arrow of ARROWS (the drawing in the README's
layout section); the arrows have no circle, so no include climbs back up, and
the files have no circle of includes either. The block encoders and the
mipmap chain work on pixels and options only: they include nothing of ours
but their own room, the view of one level and the pool they run on, and no
settings, DevIL, FreeImage or file layout.

Run with the source folder; with --self-test it also plants bad includes in a
copy of what it read and fails unless each is caught.
"""

import pathlib
import re
import sys

# Each part and the parts it includes directly, top floor first.
ARROWS = {
    # app/module_interface.h names what every host gives the modules.
    "app": {"cli", "gui", "engine/host", "settings", "core", "platform"},
    "batch": {"cli", "engine/host", "settings", "core", "platform"},
    "gui": {"update", "engine/host", "settings", "core", "platform"},
    "cli": {"engine/host", "settings", "core", "platform"},
    "update": {"core", "platform"},
    # The engine module's rooms stand on the host part, whose records they
    # take from the executable at run time.
    "engine/pipeline": {"engine/png", "engine/mipmaps", "engine/encoders", "engine/freeimage", "engine/host",
                        "settings", "platform"},
    "engine/drawing": {"engine/host", "engine/freeimage", "draw", "settings", "core", "platform"},
    "engine/png": {"engine/host", "engine/freeimage", "core", "platform"},
    "engine/mipmaps": {"engine/encoders", "engine/host"},
    "engine/encoders": {"platform"},
    "engine/host": {"engine/freeimage", "settings", "platform"},
    "engine/freeimage": {"platform"},
    "draw": set(),
    "settings": {"core", "platform"},
    "core": set(),
    "platform": set(),
}

# Pixels and options only: what the encoders and the chain may include of ours.
PIXEL_ROOMS = {"engine/encoders", "engine/mipmaps"}
PIXEL_HEADERS = {"engine/encoders/level_view.h", "engine/host/work_pool.h", "engine/host/file_control.h",
                 "platform/modules.h"}
PIXEL_FORBIDDEN = re.compile(r"^(IL/|FreeImage\.h$|settings/|engine/pipeline/dds_layout\.h$)")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]', re.M)


def part_of(path):
    """The part a file under src/ (or an include path of ours) belongs to."""
    pieces = path.split("/")
    if pieces[0] == "engine" and len(pieces) > 2:
        return "engine/" + pieces[1]
    return pieces[0]


def read_tree(src):
    """{file: [(quoted, included path)]} for every source file under src."""
    tree = {}
    for f in sorted(src.rglob("*")):
        if f.suffix in (".h", ".cpp", ".in") and f.is_file():
            name = f.relative_to(src).as_posix()
            text = f.read_text(encoding="utf-8", errors="replace")
            tree[name] = [(q == '"', inc) for q, inc in INCLUDE.findall(text)]
    return tree


def circle(graph):
    """One circle of graph ({node: set of nodes}) as a list, or None."""
    state = {}
    for start in graph:
        if state.get(start):
            continue
        stack = [(start, iter(sorted(graph.get(start, ()))))]
        path = [start]
        state[start] = 1
        while stack:
            node, children = stack[-1]
            child = next(children, None)
            if child is None:
                stack.pop()
                path.pop()
                state[node] = 2
            elif state.get(child) == 1:
                return path[path.index(child):] + [child]
            elif not state.get(child):
                state[child] = 1
                path.append(child)
                stack.append((child, iter(sorted(graph.get(child, ())))))
    return None


def check(tree, arrows=ARROWS):
    """The house's faults in tree, one line each; an empty list when it holds."""
    faults = []
    own = set(tree)
    files = {}
    for name, includes in tree.items():
        here = part_of(name)
        if here not in arrows:
            faults.append(f"{name}: part {here} is in no row of the table")
            continue
        for quoted, inc in includes:
            ours = quoted and (inc in own or part_of(inc) in arrows)
            if here in PIXEL_ROOMS:
                mine = ours and part_of(inc) == here
                if PIXEL_FORBIDDEN.match(inc) or (ours and not mine and inc not in PIXEL_HEADERS):
                    faults.append(f"{name}: includes {inc}, not pixels and options only")
            if not ours:
                continue
            if inc in own:
                files.setdefault(name, set()).add(inc)
            there = part_of(inc)
            if there != here and there not in arrows[here]:
                faults.append(f"{name}: includes {inc}, but {here} -> {there} is no arrow")
    loop = circle(arrows)
    if loop:
        faults.append("the table has a circle: " + " -> ".join(loop))
    loop = circle(files)
    if loop:
        faults.append("the files include in a circle: " + " -> ".join(loop))
    return faults


def unused(tree, arrows=ARROWS):
    """Arrows no include takes (the drawing says more than the tree)."""
    taken = {(part_of(n), part_of(i)) for n, incs in tree.items() for q, i in incs if q and part_of(i) in arrows}
    return sorted(f"{a} -> {b}" for a, targets in arrows.items() for b in targets if (a, b) not in taken)


def planted(tree):
    """Bad includes, each planted in a copy of tree, and whether check caught it."""
    def plant(name, inc):
        copy = {n: list(incs) for n, incs in tree.items()}
        copy.setdefault(name, []).append((True, inc))
        return copy

    cases = {
        "an encoder reads the settings": plant("engine/encoders/bc7.cpp", "settings/app_settings.h"),
        "an encoder reads DevIL": plant("engine/encoders/bc7.cpp", "IL/il.h"),
        "the chain reads FreeImage": plant("engine/mipmaps/mipmap_chain.cpp", "FreeImage.h"),
        "the chain reads the file layout": plant("engine/mipmaps/mipmap_chain.h", "engine/pipeline/dds_layout.h"),
        "the host reaches into the module": plant("engine/host/worker.cpp", "engine/pipeline/colour.h"),
        "the settings climb to the engine": plant("settings/app_settings.cpp", "engine/host/worker.h"),
        "the core climbs to the window": plant("core/identity.cpp", "gui/main_window.h"),
        "two headers include each other": plant("engine/host/limits.h", "engine/host/worker.h"),
    }
    missed = [what for what, copy in cases.items() if not check(copy)]
    circled = dict(ARROWS, **{"platform": {"core"}, "core": {"platform"}})
    if not circle(circled):
        missed.append("a circle in the table")
    return missed


def main(argv):
    src = pathlib.Path(argv[1])
    tree = read_tree(src)
    if len(tree) < 50:
        print(f"house: only {len(tree)} files under {src}")
        return 1
    faults = check(tree)
    for fault in faults:
        print("house:", fault)
    for arrow in unused(tree):
        print("house: note: no include takes the arrow", arrow)
    if "--self-test" in argv[2:]:
        for what in planted(tree):
            print("house: a planted fault went unseen:", what)
            faults.append(what)
    print(f"house: {len(tree)} files, {sum(len(t) for t in ARROWS.values())} arrows, "
          f"{'holds' if not faults else f'{len(faults)} faults'}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""Checks every #include "..." of app/ and hooklib/ against the layer order
written in docs/architecture.md ("Layers: which file may include which"): no
file includes one of a layer above its own, hooklib/ includes nothing of
app/, every file stands in a layer and every entry names a file, and no
files include each other in a circle (a header and the .cpp of the same name
count as one).

  check_includes.py SOURCE_DIR              the check
  check_includes.py SOURCE_DIR --draw FOLDER  the includes of app/ or hooklib/, by layer
  check_includes.py SOURCE_DIR --self-test  the check fails on each planted fault
"""
import os
import re
import shutil
import sys
import tempfile

CHECKED = ("app", "hooklib")
# Where an include may lead besides the checked folders.
RESOLVED = CHECKED + ("resources",)
SOURCE_ENDINGS = (".h", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
ARCHITECTURE = os.path.join("docs", "architecture.md")
SECTION = "## Layers: which file may include which"


def unit(path):
    """A file without its ending: a header and its .cpp are one unit."""
    return os.path.splitext(path)[0]


def read_order(root):
    """The layer lists of the architecture page: {folder: [(layer, entry)]},
    an entry being a unit ("app/core/KeyLine") or a folder ("hooklib/core/")."""
    with open(os.path.join(root, ARCHITECTURE), encoding="utf-8") as f:
        text = f.read()
    if SECTION not in text:
        raise SystemExit("FAIL: %s has no section %r" % (ARCHITECTURE, SECTION))
    section = text.split(SECTION, 1)[1].split("\n## ", 1)[0]
    orders, folder, fenced = {}, None, False
    for line in section.splitlines():
        if line.startswith("```"):
            fenced = not fenced
            continue
        words = line.split()
        if not fenced or not words:
            continue
        if len(words) == 1 and words[0].rstrip("/") in CHECKED:
            folder = words[0].rstrip("/")
            orders[folder] = []
            continue
        if folder is None or not words[0].isdigit():
            raise SystemExit("FAIL: %s: cannot read the layer line %r" % (ARCHITECTURE, line))
        layer, prefix = int(words[0]), ""
        for word in words[1:]:
            if word.endswith("/:"):
                prefix = word[:-1]
            else:
                orders[folder].append((layer, prefix + word))
    for folder in CHECKED:
        if not orders.get(folder):
            raise SystemExit("FAIL: %s lists no layers of %s/" % (ARCHITECTURE, folder))
    return orders


def layer_of(order, path):
    """The layer of a file: the entry that names its unit, else the longest
    folder that holds it; None when no entry does."""
    best = None  # (length of the folder, its layer)
    for layer, entry in order:
        if not entry.endswith("/"):
            if entry == unit(path):
                return layer
        elif path.startswith(entry) and (best is None or len(entry) > best[0]):
            best = (len(entry), layer)
    return best[1] if best else None


def sources(root, folders):
    found = []
    for folder in folders:
        for directory, _, names in os.walk(os.path.join(root, folder)):
            for name in names:
                if name.endswith(SOURCE_ENDINGS):
                    found.append(os.path.relpath(os.path.join(directory, name), root).replace(os.sep, "/"))
    return sorted(found)


def includes(root, failures):
    """{file: [included file]} for every source of app/ and hooklib/."""
    known = sources(root, RESOLVED)
    result = {}
    for path in sources(root, CHECKED):
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            names = INCLUDE.findall(f.read())
        result[path] = []
        for name in names:
            matches = [k for k in known if k == name or k.endswith("/" + name)]
            beside = [k for k in matches if os.path.dirname(k) == os.path.dirname(path)]
            if len(beside) == 1 or len(matches) == 1:
                result[path].append((beside or matches)[0])
            elif matches:
                failures.append("%s: #include \"%s\" names more than one file: %s" % (path, name, " ".join(matches)))
            # Anything else is outside the tree (a generated file) or the compiler's concern.
    return result


def circles(graph):
    """The units that include each other in a circle, each circle once (Tarjan)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for nxt in sorted(graph.get(node, ())):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            group = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.append(member)
                if member == node:
                    break
            if len(group) > 1:
                found.append(sorted(group))

    for node in sorted(graph):
        if node not in index:
            visit(node)
    return found


def check(root):
    """Every fault found, one text each (none when the includes keep the
    order), and the includes read."""
    failures = []
    orders = read_order(root)
    graph = includes(root, failures)
    everything = sources(root, RESOLVED)
    units = {}
    for path, targets in graph.items():
        folder = path.split("/", 1)[0]
        order = orders[folder]
        own = layer_of(order, path)
        if own is None:
            failures.append("%s stands in no layer of %s/: give it an entry in %s" % (path, folder, ARCHITECTURE))
            continue
        for target in targets:
            if unit(target) == unit(path):
                continue
            units.setdefault(unit(path), set()).add(unit(target))
            theirs = layer_of(order, target)
            if theirs is None:
                failures.append("%s includes %s, which is outside the layers of %s/" % (path, target, folder))
            elif theirs > own:
                failures.append("%s (layer %d of %s/) includes %s, back up in layer %d"
                                % (path, own, folder, target, theirs))
    for folder, order in sorted(orders.items()):
        for _, entry in order:
            if not any(p.startswith(entry) if entry.endswith("/") else unit(p) == entry for p in everything):
                failures.append("%s lists %s in the layers of %s/, which names no file" % (ARCHITECTURE, entry, folder))
    for group in circles(units):
        failures.append("these include each other in a circle: " + " ".join(group))
    return failures, graph


def draw(root, folder):
    """Each layer of folder, highest first, with what its units include."""
    orders = read_order(root)
    order = orders[folder]
    _, graph = check(root)
    by_unit = {}
    for path, targets in graph.items():
        if path.startswith(folder + "/"):
            by_unit.setdefault(unit(path), set()).update(unit(t) for t in targets if unit(t) != unit(path))
    layers = {}
    for name in by_unit:
        layers.setdefault(layer_of(order, name + ".h") or layer_of(order, name + ".cpp"), []).append(name)
    for layer in sorted(layers, key=lambda n: -(n or 0)):
        print("%2s" % layer)
        for name in sorted(layers[layer]):
            below = sorted(by_unit[name])
            print("     %-34s -> %s" % (name, " ".join(below) if below else "(nothing of app/ or hooklib/)"))


# Each planted fault: a name, its changes (a file, what is done to it, the
# text), and a word the check's report must hold.
PLANTS = [
    ("back up in app/core", [("app/core/Settings.h", "append", '#include "AppState.h"')], "back up"),
    ("app/core takes hooklib's Win32 side",
     [("app/core/TrayStatus.cpp", "append", '#include "win32/SystemErrorText.h"')], "back up"),
    ("a circle within one layer", [("app/core/TargetMatch.h", "append", '#include "TrayMenu.h"'),
                                   ("app/core/TrayMenu.cpp", "append", '#include "TargetMatch.h"')], "circle"),
    ("hooklib includes app/", [("hooklib/core/HookEngine.cpp", "append", '#include "AppState.h"')], "outside"),
    ("a file in no layer", [("app/core/Stray.h", "append", "#pragma once")], "no layer"),
    ("an entry whose files are gone", [("app/core/SingleCopy.h", "delete", None),
                                       ("app/core/SingleCopy.cpp", "delete", None)], "names no file"),
    ("back up in hooklib/core", [("hooklib/core/LogRing.cpp", "append", '#include "LogWriter.h"')], "back up"),
]


def plant(tree, path, action, text):
    full = os.path.join(tree, path)
    if action == "delete":
        os.remove(full)
    else:
        with open(full, "a", encoding="utf-8") as f:
            f.write(text + "\n")


def self_test(root):
    ok = True
    with tempfile.TemporaryDirectory() as scratch:
        def fresh():
            tree = os.path.join(scratch, "tree")
            shutil.rmtree(tree, ignore_errors=True)
            for folder in RESOLVED:
                shutil.copytree(os.path.join(root, folder), os.path.join(tree, folder))
            os.makedirs(os.path.join(tree, "docs"))
            shutil.copy(os.path.join(root, ARCHITECTURE), os.path.join(tree, ARCHITECTURE))
            return tree

        failures, _ = check(fresh())
        if failures:
            print("FAIL: the untouched tree does not pass:\n  " + "\n  ".join(failures))
            ok = False
        for name, changes, word in PLANTS:
            tree = fresh()
            for change in changes:
                plant(tree, *change)
            failures, _ = check(tree)
            said = [text for text in failures if word in text]
            if said:
                print("ok: %s: %s" % (name, said[0]))
            else:
                print("FAIL: %s: the check did not say %r; it said %s" % (name, word, failures or "nothing"))
                ok = False
    return ok


def main(argv):
    if len(argv) < 2:
        raise SystemExit(__doc__)
    root = argv[1]
    if argv[2:3] == ["--draw"]:
        draw(root, argv[3].rstrip("/"))
        return 0
    if argv[2:] == ["--self-test"]:
        return 0 if self_test(root) else 1
    failures, graph = check(root)
    for text in failures:
        print("FAIL: " + text)
    if failures:
        return 1
    count = sum(len(t) for t in graph.values())
    print("%d files of app/ and hooklib/, %d includes: no include back up, no circle" % (len(graph), count))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""Fails when a library folder reaches above its layer.

Each folder of the program is a static library (or a folder of interfaces only) on a layer.
A folder may include and link the folders of its own layer and of the layers below, never
those above; across the whole program the includes and the links form no cycle; a folder
that includes a library's headers links that library (directly or through another); the
folders below the screens include no Qt Widgets header; and the domain folders that reach the
operator through the message sink neither include nor link the screens' library.

  scripts/check-layers.py [source folder]
"""
import os
import re
import sys

LAYERS = [
    ["core"],
    ["platform"],
    ["data", "db"],
    ["ui"],
    ["commerce", "records", "printing", "payments", "tef", "nfe_xml", "nfe", "sat", "ecf", "remote"],
    ["salecore"],
    ["sale"],
    ["shell"],
]
LAYER = {folder: n for n, folders in enumerate(LAYERS) for folder in folders}
# Folders that must work without a screen: they reach the operator through the message sink.
NO_WIDGETS = {"core", "platform", "data", "db", "salecore"}
# Folders that show nothing themselves: their messages go through core/MensagensOperador.h, and
# neither they nor what they link reach the screens' library or Qt Widgets.
NO_UI = {"commerce", "records", "printing", "salecore"}
# The screens: the sale screen and the till shell.
SCREENS = {"sale", "shell"}
WIDGETS_INCLUDE_DIR = "/usr/include/x86_64-linux-gnu/qt6/QtWidgets"

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def widget_headers():
    try:
        return {name for name in os.listdir(WIDGETS_INCLUDE_DIR) if not name.endswith(".h")}
    except OSError:
        return set()


def sources(root, folder):
    for path, _, files in os.walk(os.path.join(root, folder)):
        for name in files:
            if name.endswith((".h", ".cpp")):
                yield os.path.join(path, name)


def cmake_links(root, folder):
    """The library a folder's CMakeLists.txt defines and the project libraries it links."""
    path = os.path.join(root, folder, "CMakeLists.txt")
    if not os.path.exists(path):
        return None, set()
    text = "\n".join(line.split("#", 1)[0] for line in open(path, encoding="utf-8"))
    library = None
    links = set()
    for call, body in re.findall(r"\b(pdv_library|target_link_libraries)\s*\(([^)]*)\)", text):
        words = body.split()
        if call == "pdv_library":
            library = words[0]
            if "DEPS" in words:
                links.update(w for w in words[words.index("DEPS") + 1:] if w.startswith("pdv_"))
        elif library and words and words[0] == library:
            links.update(w for w in words[1:] if w.startswith("pdv_"))
    if library and re.search(r"\bQt6::Widgets\b", text):
        links.add("Qt6::Widgets")
    return library, links


def find_cycle(graph):
    state = {}

    def visit(node, trail):
        state[node] = 1
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == 1:
                return trail[trail.index(nxt):] + [nxt] if nxt in trail else trail + [nxt]
            if nxt not in state:
                found = visit(nxt, trail + [nxt])
                if found:
                    return found
        state[node] = 2
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node, [node])
            if found:
                return found
    return None


def test_faults(root, folders, folder_of):
    """The tests of a folder below the screens reach no screen, by include or by link."""
    faults = []
    for folder in (f for f in folders if LAYER[f] < min(LAYER[s] for s in SCREENS)):
        tests = os.path.join(root, "tests", folder)
        if not os.path.isdir(tests):
            continue
        for path in sources(os.path.join(root, "tests"), folder):
            for number, line in enumerate(open(path, encoding="utf-8", errors="replace"), 1):
                match = INCLUDE.match(line)
                if not match or match.group(1) != '"':
                    continue
                parts = match.group(2).split("/")
                head = parts[1] if parts[0] == "tests" and len(parts) > 2 else parts[0]
                if len(parts) > 1 and head in SCREENS:
                    where = f"{os.path.relpath(path, root)}:{number}"
                    faults.append(f"{where}: the tests of {folder} include {match.group(2)}, a screen")
        for path, _, files in os.walk(tests):
            if "CMakeLists.txt" not in files:
                continue
            cmake = os.path.join(path, "CMakeLists.txt")
            text = "\n".join(line.split("#", 1)[0] for line in open(cmake, encoding="utf-8"))
            for body in re.findall(r"\b(?:pdv_test|target_link_libraries)\s*\(([^)]*)\)", text):
                for word in body.split():
                    other = folder_of.get(word)
                    if other in SCREENS:
                        faults.append(f"{os.path.relpath(cmake, root)}: the tests of {folder} link {word}, "
                                      "a screen")
    return faults


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    folders = [f for f in LAYER if os.path.isdir(os.path.join(root, f))]
    widgets = widget_headers()
    faults = []
    includes = {f: set() for f in folders}
    for folder in folders:
        for path in sources(root, folder):
            for number, line in enumerate(open(path, encoding="utf-8", errors="replace"), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                kind, name = match.groups()
                where = f"{os.path.relpath(path, root)}:{number}"
                head = name.split("/", 1)[0]
                if kind == '"' and "/" in name and head in LAYER and head != folder:
                    includes[folder].add(head)
                    if LAYER[head] > LAYER[folder]:
                        faults.append(f"{where}: {folder} includes {name}, a layer above it")
                    elif head == "ui" and folder in NO_UI:
                        faults.append(f"{where}: {folder} includes {name}; it reaches the operator through the sink")
                if folder in NO_WIDGETS and kind == "<":
                    base = name[len("QtWidgets/"):] if name.startswith("QtWidgets/") else name
                    if base in widgets:
                        faults.append(f"{where}: {folder} includes the widget header {name}")

    libraries = {}
    links = {}
    for folder in folders:
        library, linked = cmake_links(root, folder)
        if library:
            libraries[folder] = library
            links[library] = linked
    folder_of = {library: folder for folder, library in libraries.items()}
    widget_links = {library for library, linked in links.items() if "Qt6::Widgets" in linked}
    for library, linked in links.items():
        for other in linked:
            if other in folder_of and LAYER[folder_of[other]] > LAYER[folder_of[library]]:
                faults.append(f"{folder_of[library]}/CMakeLists.txt: {library} links {other}, a layer above it")

    def reachable(library):
        seen, todo = set(), [library]
        while todo:
            for nxt in links.get(todo.pop(), ()):
                if nxt not in seen:
                    seen.add(nxt)
                    todo.append(nxt)
        return seen

    for folder in sorted(NO_UI & libraries.keys()):
        if "ui" in libraries and libraries["ui"] in reachable(libraries[folder]):
            faults.append(f"{folder}/CMakeLists.txt: {libraries[folder]} links {libraries['ui']}, directly or "
                          "through another library; it reaches the operator through the sink")
        for reached in sorted({libraries[folder]} | (reachable(libraries[folder]) - {libraries.get("ui")})):
            if reached in widget_links and reached in folder_of and folder_of[reached] not in ("platform",):
                faults.append(f"{folder_of[reached]}/CMakeLists.txt: {reached} links Qt Widgets, which "
                              f"{folder} reaches")

    for folder, used in includes.items():
        if folder not in libraries:
            continue
        reach = reachable(libraries[folder])
        for other in sorted(used):
            if other in libraries and libraries[other] not in reach:
                faults.append(f"{folder}: includes the headers of {libraries[other]} without linking it")

    faults.extend(test_faults(root, folders, folder_of))

    cycle = find_cycle(includes)
    if cycle:
        faults.append("the folders include each other in a cycle: " + " -> ".join(cycle))
    cycle = find_cycle(links)
    if cycle:
        faults.append("the libraries link each other in a cycle: " + " -> ".join(cycle))

    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"{len(faults)} layering fault(s)", file=sys.stderr)
        return 1
    print(f"layers: {len(folders)} folders, includes and links keep to their layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())

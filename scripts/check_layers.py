#!/usr/bin/env python3
"""Fails when a folder library reaches above its layer.

The layer order is the folder list of the top CMakeLists.txt. A folder may
include the public headers of, and link, only the folders before it (and
itself). Every include of another folder's header must also be covered by the
targets that the including target links, so that no header works only by
accident of the include path. Library code never includes test support;
bench/ and fuzz/ programs stay within the layer of the library they are named
after.

    python3 scripts/check_layers.py [source-dir]

Prints one line per fault and exits 1 when there is any.
"""
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".c", ".inc")
INCLUDE_RE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.M)
CALL_RE = re.compile(r"\b(vux_library|vux_tests|vux_testsupport_library|target_link_libraries)\s*\(([^)]*)\)", re.S)
COMMENT_RE = re.compile(r"#[^\n]*")
SHARED_TESTSUPPORT = "testsupport"


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def layer_order(root):
    text = COMMENT_RE.sub("", read(os.path.join(root, "CMakeLists.txt")))
    match = re.search(r"foreach\s*\(\s*dir\s+IN\s+ITEMS\s+([^)]*)\)", text)
    if not match:
        sys.exit("check_layers: no 'foreach(dir IN ITEMS ...)' folder list in the top CMakeLists.txt")
    return match.group(1).split()


class Target:
    def __init__(self, name, folder, kind):
        self.name, self.folder, self.kind = name, folder, kind
        self.deps = []


def parse_targets(root, folders):
    """Targets declared by each folder's CMakeLists.txt, with their vux_ dependencies."""
    targets = {}
    for folder in folders + [SHARED_TESTSUPPORT]:
        path = os.path.join(root, folder, "CMakeLists.txt")
        if not os.path.exists(path):
            continue
        text = COMMENT_RE.sub("", read(path))
        calls = CALL_RE.findall(text)
        for func, args in calls:
            words = args.split()
            if not words or func == "target_link_libraries":
                continue
            kind = {"vux_library": "library", "vux_tests": "tests", "vux_testsupport_library": "testsupport"}[func]
            targets[words[0]] = Target(words[0], folder, kind)
        if folder == SHARED_TESTSUPPORT:
            targets.setdefault("vux_testsupport", Target("vux_testsupport", folder, "testsupport"))
        for func, args in calls:
            words = [w for w in args.split() if w not in ("DEPS", "PUBLIC", "PRIVATE", "INTERFACE")]
            if words and words[0] in targets:
                targets[words[0]].deps += [w for w in words[1:] if w.startswith("vux_") and w != "vux_options"]
    return targets


def closure(targets, name):
    seen, todo = set(), [name]
    while todo:
        current = todo.pop()
        if current in seen or current not in targets:
            continue
        seen.add(current)
        todo += targets[current].deps
    return seen


def header_index(root, folders):
    """Maps an include path such as "base/os.h" to (folder, is_test_support)."""
    index = {}
    roots = [(f, os.path.join(f, "include"), False) for f in folders]
    roots += [(f, os.path.join(f, "testsupport", "include"), True) for f in folders]
    roots.append((SHARED_TESTSUPPORT, os.path.join(SHARED_TESTSUPPORT, "include"), True))
    for folder, rel, test_support in roots:
        base = os.path.join(root, rel)
        for dirpath, _, files in os.walk(base):
            for name in files:
                full = os.path.join(dirpath, name)
                index[os.path.relpath(full, base).replace(os.sep, "/")] = (folder, test_support)
    return index


def source_files(root, rel):
    base = os.path.join(root, rel)
    for dirpath, _, files in os.walk(base):
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, "/")


class Checker:
    def __init__(self, root):
        self.root = root
        self.order = layer_order(root)
        present = [f for f in self.order if os.path.exists(os.path.join(root, f, "CMakeLists.txt"))]
        self.rank = {f: i for i, f in enumerate(self.order)}
        # The shared test support sits on base, under every other folder.
        self.rank[SHARED_TESTSUPPORT] = self.rank.get("base", 0) + 0.5
        self.targets = parse_targets(root, present)
        self.headers = header_index(root, present)
        self.present = present
        self.faults = []

    def fault(self, where, text):
        self.faults.append(f"{where}: {text}")

    def target_of(self, folder, kind):
        for target in self.targets.values():
            if target.folder == folder and target.kind == kind:
                return target
        return None

    def check_dependencies(self):
        for target in self.targets.values():
            for dep in target.deps:
                other = self.targets.get(dep)
                if other is None:
                    continue
                if self.rank[other.folder] > self.rank[target.folder]:
                    self.fault(f"{target.folder}/CMakeLists.txt",
                               f"{target.name} links {dep} of '{other.folder}', a layer above '{target.folder}'")
                if target.kind == "library" and other.kind != "library":
                    self.fault(f"{target.folder}/CMakeLists.txt", f"library {target.name} links test support {dep}")

    def linked_folders(self, target):
        """Folders whose headers `target` may include: what it links, itself included."""
        if target is None:
            return set()
        return {(self.targets[n].folder, self.targets[n].kind != "library") for n in closure(self.targets, target.name)}

    def check_file(self, path, folder, reach, library_code, rank_limit):
        for include in INCLUDE_RE.findall(read(os.path.join(self.root, path))):
            found = self.headers.get(include)
            if found is None:
                continue
            other, test_support = found
            shared = other == SHARED_TESTSUPPORT and not library_code  # every layer's tests may use it
            if self.rank[other] > rank_limit and not shared:
                self.fault(path, f"includes \"{include}\" of '{other}', a layer above '{folder}'")
            elif library_code and test_support:
                self.fault(path, f"library code includes test support \"{include}\"")
            elif reach is not None and (other, test_support) not in reach and not (other == folder and library_code):
                self.fault(path, f"includes \"{include}\" of '{other}' but its target does not link it")

    def check_folders(self):
        for folder in self.present:
            library = self.target_of(folder, "library")
            tests = self.target_of(folder, "tests")
            support = self.target_of(folder, "testsupport")
            lib_reach = self.linked_folders(library)
            test_reach = self.linked_folders(tests) | lib_reach | {(SHARED_TESTSUPPORT, True)}
            support_reach = self.linked_folders(support) | {(SHARED_TESTSUPPORT, True)}
            rank = self.rank[folder]
            for sub, reach, library_code in (("include", lib_reach, True), ("src", lib_reach, True),
                                             ("tests", test_reach, False), ("testsupport", support_reach, False)):
                for path in source_files(self.root, f"{folder}/{sub}"):
                    self.check_file(path, folder, reach, library_code, rank)
        shared = self.targets.get("vux_testsupport")
        for path in source_files(self.root, SHARED_TESTSUPPORT):
            self.check_file(path, SHARED_TESTSUPPORT, self.linked_folders(shared) | {(SHARED_TESTSUPPORT, True)},
                            False, self.rank[SHARED_TESTSUPPORT])

    def check_programs(self):
        """bench/<lib>_<name>.cpp and fuzz/<lib>_<name>.cpp stay within the layer of vux_<lib>."""
        for sub in ("bench", "fuzz"):
            for path in source_files(self.root, sub):
                stem = os.path.basename(path).split("_", 1)[0]
                target = self.targets.get(f"vux_{stem}")
                if target is None:
                    self.fault(path, f"names no folder library (no target vux_{stem})")
                    continue
                self.check_file(path, target.folder, None, False, self.rank[target.folder])

    def run(self):
        self.check_dependencies()
        self.check_folders()
        self.check_programs()
        for line in self.faults:
            print(line)
        return 1 if self.faults else 0


if __name__ == "__main__":
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    sys.exit(Checker(os.path.abspath(root)).run())

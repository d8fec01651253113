#!/usr/bin/env python3
"""Fails when sources that the builds combine into one unit clash.

Both builds (Release with GCC, the sanitizer build of scripts/test.sh
--sanitize with clang) compile each test program from units of
VUX_TEST_UNITY_BATCH test files and each library from units of
VUX_LIBRARY_UNITY_BATCH sources (see cmake/VuxTargets.cmake); two files of
one unit must not share file-local names. A build configured with a batch of
0 or 1 (while editing a file) compiles every file on its own, so there such a
clash shows only late, in CI. Here each unit is put together as CMake does
(the program's tests/*.cpp, the library's src/**/*.cpp or testsupport/src/*.cpp,
in name order, less the files in VUX_TEST_UNITY_OWN_UNIT or
VUX_LIBRARY_OWN_UNIT and those with flags of their own, in batches) and parsed
as one translation unit with -fsyntax-only, by clang++ when there is one, else
by the build's compiler, with the flags the configured build gives the
target's files.

    python3 scripts/check_unity_units.py [build-dir] [--jobs N] [--compiler C]

The build directory must be configured (its compile_commands.json); nothing
needs to be built. Prints what clashes and exits 1 when any unit fails. A unit
that passed is not parsed again while its files, its flags, the compiler and
the repository's headers stay as they were (build-dir/unity-check/passed).
"""
import argparse
import collections
import hashlib
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
TARGETS_CMAKE = os.path.join(ROOT, "cmake", "VuxTargets.cmake")
OBJECT_RE = re.compile(r"^(?:(.*)/)?CMakeFiles/(\w+)\.dir/(.*)$")
LOCATION_RE = re.compile(r"^(/[^:\s]+):\d+:\d+: (?:fatal error|error|warning|note):", re.M)


def fail(message):
    sys.exit("check_unity_units: " + message)


def unity_settings(own_list, default):
    """The clang build's batch size and the files compiled on their own."""
    with open(TARGETS_CMAKE, encoding="utf-8") as f:
        text = re.sub(r"#[^\n]*", "", f.read())
    own = re.search(r"set\(\s*" + own_list + r"\s([^)]*)\)", text)
    batches = [int(n) for n in re.findall(r"set\(\s*" + default + r"\s+(\d+)\s*\)", text)]
    if own is None or not batches:
        fail(f"no {own_list} list or {default} in " + TARGETS_CMAKE)
    return max(batches), set(own.group(1).split())


def cache_batch(build, variable):
    """The batch size of a build configured for unity units, else None."""
    try:
        with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as f:
            match = re.search(r"^" + variable + r":\w+=(\d+)$", f.read(), re.M)
    except OSError:
        return None
    return int(match.group(1)) if match and int(match.group(1)) > 0 else None


def arguments(entry):
    return entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])


def split_command(args):
    """(output, flags without the compiler, the output, the input and dependency-file options)."""
    flags, output, i = [], None, 1
    while i < len(args):
        arg = args[i]
        if arg in ("-o", "-c", "-MT", "-MF", "-MQ"):
            if arg == "-o":
                output = args[i + 1]
            i += 2
            continue
        if arg in ("-MD", "-MMD"):
            i += 1
            continue
        if arg == "-include" and args[i + 1].endswith("cmake_pch.hxx"):
            i += 2
            continue
        if arg == "-Xclang" and i + 1 < len(args) and args[i + 1] in ("-include-pch", "-include"):
            i += 4
            continue
        flags.append(arg)
        i += 1
    return output, flags


class Program:
    """A test program or a library."""
    def __init__(self, name, folder, directory, kind):
        self.name, self.folder, self.directory, self.kind = name, folder, directory, kind
        self.flags_of = {}  # source -> its flags, when the build compiles it alone
        self.flag_sets = collections.Counter()

    def sources(self):
        """The target's sources in the order CMake gives them."""
        base = os.path.join(ROOT, self.folder)
        if self.kind == "tests":
            names = [os.path.join(base, "tests", n) for n in os.listdir(os.path.join(base, "tests"))
                     if n.endswith(".cpp")]
        elif self.kind == "testsupport":
            names = [os.path.join(base, "testsupport", "src", n)
                     for n in os.listdir(os.path.join(base, "testsupport", "src")) if n.endswith(".cpp")]
        else:
            names = [os.path.join(d, n) for d, _, files in os.walk(os.path.join(base, "src"))
                     for n in files if n.endswith(".cpp")]
        return sorted(names)


def source_kind(folder, source):
    """"tests", "testsupport" or "library" for a source of the folder's targets, else None."""
    base = os.path.join(ROOT, folder)
    if not source.endswith(".cpp"):
        return None
    if os.path.dirname(source) == os.path.join(base, "tests"):
        return "tests"
    if os.path.dirname(source) == os.path.join(base, "testsupport", "src"):
        return "testsupport"
    if source.startswith(os.path.join(base, "src") + os.sep):
        return "library"
    return None


def unit_kind(folder, unit):
    """The kind of the sources a unit file of CMake's includes."""
    try:
        with open(unit, encoding="utf-8") as f:
            included = re.findall(r'^#include "([^"]+)"', f.read(), re.M)
    except OSError:
        return None
    kinds = {source_kind(folder, os.path.normpath(path)) for path in included}
    return kinds.pop() if len(kinds) == 1 else None


def test_programs(build):
    path = os.path.join(build, "compile_commands.json")
    try:
        with open(path, encoding="utf-8") as f:
            entries = json.load(f)
    except OSError:
        fail(f"no {path}: configure the build first")
    programs = {}
    for entry in entries:
        args = arguments(entry)
        output, flags = split_command(args)
        match = OBJECT_RE.match(output or "")
        if match is None:
            continue
        folder, name, rest = match.group(1) or "", match.group(2), match.group(3)
        source = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
        kind = unit_kind(folder, source) if rest.startswith("Unity/") else source_kind(folder, source)
        if kind is None:
            continue
        program = programs.setdefault(name, Program(name, folder, entry["directory"], kind))
        if program.kind != kind:
            continue
        program.flag_sets[tuple(flags)] += 1
        if not rest.startswith("Unity/"):
            program.flags_of[source] = flags
    return programs


def program_batch(program, batch):
    """The batch size, less when the program's vux_tests() call caps it (UNITY_BATCH <n>)."""
    try:
        with open(os.path.join(ROOT, program.folder, "CMakeLists.txt"), encoding="utf-8") as f:
            text = f.read()
    except OSError:
        return batch
    cap = re.search(r"vux_tests\(\s*" + re.escape(program.name) + r"\b[^)]*?\bUNITY_BATCH\s+(\d+)", text)
    return min(batch, int(cap.group(1))) if cap else batch


def units(program, batch, own_unit):
    """The units of two or more files the clang build makes of the program."""
    if program.kind == "tests":
        batch = program_batch(program, batch)
    common = list(program.flag_sets.most_common(1)[0][0])
    files = []
    for path in program.sources():
        if os.path.relpath(path, ROOT) in own_unit:
            continue
        # CMake leaves a file with flags of its own (definitions, options) out of the units.
        if path in program.flags_of and program.flags_of[path] != common:
            continue
        files.append(path)
    chunks = [files[i:i + batch] for i in range(0, len(files), batch)]
    return common, [chunk for chunk in chunks if len(chunk) > 1]


def headers_digest():
    """One digest of every header a test file can reach in the repository."""
    digest = hashlib.sha256()
    for folder, dirs, names in os.walk(ROOT):
        dirs[:] = sorted(d for d in dirs if not d.startswith(".") and not d.startswith("build"))
        for name in sorted(names):
            if name.endswith((".h", ".hpp", ".inc")):
                path = os.path.join(folder, name)
                digest.update(path.encode() + b"\0")
                with open(path, "rb") as f:
                    digest.update(f.read())
    return digest.hexdigest()


def unit_key(compiler, flags, files, headers):
    digest = hashlib.sha256("\0".join([compiler, headers, *flags]).encode())
    for path in files:
        digest.update(path.encode() + b"\0")
        with open(path, "rb") as f:
            digest.update(f.read())
    return digest.hexdigest()


def syntax_check(compiler, flags, files, directory, scratch):
    fd, path = tempfile.mkstemp(suffix=".cpp", dir=scratch)
    with os.fdopen(fd, "w", encoding="utf-8") as f:
        f.write("".join(f'#include "{file}"\n' for file in files))
    extra = ["-Wno-unknown-warning-option"] if "clang" in os.path.basename(compiler) else []
    result = subprocess.run([compiler, *flags, *extra, "-fsyntax-only", path], cwd=directory,
                            capture_output=True, text=True)
    os.unlink(path)
    return result.returncode == 0, result.stderr


def describe(program, files, errors, compiler, flags, scratch):
    """The message for a unit that does not compile as one."""
    rel = [os.path.relpath(f, ROOT) for f in files]
    named = []
    for location in LOCATION_RE.findall(errors):
        location = os.path.normpath(location)
        if location in files and location not in named:
            named.append(location)
    # Diagnostics in two of the files are a clash; otherwise see whether a file fails by itself.
    alone = [] if len(named) > 1 else [
        f for f in files if not syntax_check(compiler, flags, [f], program.directory, scratch)[0]]
    lines = [f"{program.name}: the unit of {', '.join(rel)} does not compile as one file ({compiler})."]
    if alone:
        lines.append("Not a clash: these fail on their own with this compiler: " +
                     ", ".join(os.path.relpath(f, ROOT) for f in alone))
    else:
        clashing = ", ".join(os.path.relpath(f, ROOT) for f in named) if named else "(see the errors)"
        lines.append(f"The files clash: {clashing}. Make the file-local names of one of them its own (or its "
                     "using-directives narrower), or add it to " +
                     ("VUX_TEST_UNITY_OWN_UNIT" if program.kind == "tests" else "VUX_LIBRARY_OWN_UNIT") +
                     " in cmake/VuxTargets.cmake.")
    shown = [line for line in errors.splitlines() if re.search(r"error|note: previous", line)][:12]
    lines.extend("  " + line for line in shown)
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build", nargs="?", default=os.path.join(ROOT, "build"))
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--compiler", help="default: clang++ when on the path, else the build's compiler")
    options = parser.parse_args()
    build = os.path.abspath(options.build)
    default_batch, own_unit = unity_settings("VUX_TEST_UNITY_OWN_UNIT", "vux_unity_default")
    batch = cache_batch(build, "VUX_TEST_UNITY_BATCH") or default_batch
    library_default, library_own = unity_settings("VUX_LIBRARY_OWN_UNIT", "vux_library_unity_default")
    library_batch = cache_batch(build, "VUX_LIBRARY_UNITY_BATCH") or library_default
    programs = test_programs(build)
    if not any(program.kind == "tests" for program in programs.values()):
        fail(f"no test programs in {build}/compile_commands.json")
    compiler = options.compiler or shutil.which("clang++")
    work = []
    for program in programs.values():
        if program.kind == "tests":
            flags, chunks = units(program, batch, own_unit)
        else:
            flags, chunks = units(program, library_batch, library_own)
        for files in chunks:
            work.append((program, flags, files))
    if compiler is None:
        with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
            compiler = arguments(json.load(f)[0])[0]
    scratch = os.path.join(build, "unity-check")
    os.makedirs(scratch, exist_ok=True)
    passed_file = os.path.join(scratch, "passed")
    try:
        with open(passed_file, encoding="utf-8") as f:
            passed = set(f.read().split())
    except OSError:
        passed = set()
    headers = headers_digest()
    keys = [unit_key(compiler, flags, files, headers) for _, flags, files in work]
    todo = [(w, key) for w, key in zip(work, keys) if key not in passed]
    with ThreadPoolExecutor(max_workers=max(1, options.jobs)) as pool:
        results = list(pool.map(lambda t: syntax_check(compiler, t[0][1], t[0][2], t[0][0].directory, scratch), todo))
    faults = [describe(program, files, errors, compiler, flags, scratch)
              for ((program, flags, files), _), (ok, errors) in zip(todo, results) if not ok]
    # Only the keys of this tree's units are kept, so the file does not grow.
    now_passed = [key for key in keys if key in passed] + [key for (_, key), (ok, _) in zip(todo, results) if ok]
    with open(passed_file + ".tmp", "w", encoding="utf-8") as f:
        f.write("".join(key + "\n" for key in now_passed))
    os.replace(passed_file + ".tmp", passed_file)
    for fault in faults:
        print(fault)
    if faults:
        return 1
    tests = sum(program.kind == "tests" for program in programs.values())
    print(f"check_unity_units: {len(work)} units of up to {batch} test files in {tests} programs and of up to"
          f" {library_batch} sources in {len(programs) - tests} libraries compile as one"
          f" ({len(todo)} parsed, the rest unchanged since they passed)")
    return 0


if __name__ == "__main__":
    sys.exit(main())

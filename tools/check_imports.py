#!/usr/bin/env python3
"""Checks a built Windows program against the oldest system the clinics run: Windows 7 SP1.

  tools/check_imports.py EXE LIST...   every function EXE imports is in a LIST with a minimum
                                       version no later than Windows 7
  tools/check_imports.py --stripped EXE
                                       EXE carries no symbol table and no debugging sections

A LIST line is: DLL FUNCTION MINIMUM SOURCE, separated by tabs; "#" starts a comment line.
MINIMUM is one of the names in VERSIONS; SOURCE is the public page that states it. A function
that is not listed fails until someone has looked it up and added it. DLL names compare
without regard to case, as the loader does.
"""
import os
import re
import subprocess
import sys

# Oldest first; a name's place is its order.
VERSIONS = ["2000", "xp", "xp-sp2", "2003", "vista", "7", "8", "8.1", "10"]
FLOOR = "7"


def objdump(*args):
    tool = os.environ.get("VEL_OBJDUMP", "i686-w64-mingw32-objdump")
    return subprocess.run([tool, *args], check=True, capture_output=True, text=True).stdout


def imports(exe):
    """(dll, function) pairs from the import tables; an import by number reads "#N"."""
    found = []
    dll = None
    for line in objdump("-p", exe).splitlines():
        named = re.match(r"\s*DLL Name: (\S+)", line)
        if named:
            dll = named.group(1).lower()
            continue
        if dll is None:
            continue
        if not line.strip():  # the end of this DLL's table
            dll = None
            continue
        entry = re.match(r"\s*[0-9a-f]+\s+(\d+)\s+(\S+)?\s*$", line)
        if entry and "Member-Name" not in line:
            found.append((dll, entry.group(2) or "#" + entry.group(1)))
    return found


def read_lists(paths):
    listed = {}
    problems = []
    for path in paths:
        with open(path, encoding="utf-8") as lines:
            for number, line in enumerate(lines, 1):
                line = line.rstrip("\n")
                if not line.strip() or line.startswith("#"):
                    continue
                fields = line.split("\t")
                if len(fields) != 4 or not all(field.strip() for field in fields):
                    problems.append(f"{path}:{number}: not DLL, FUNCTION, MINIMUM, SOURCE by tabs: {line!r}")
                    continue
                dll, function, minimum, source = fields
                if minimum not in VERSIONS:
                    problems.append(f"{path}:{number}: unknown version {minimum!r} (one of {', '.join(VERSIONS)})")
                    continue
                if not source.startswith("https://"):
                    problems.append(f"{path}:{number}: the source of {function} is not a public page")
                    continue
                listed[(dll.lower(), function)] = minimum
    return listed, problems


def check_imports(exe, lists):
    listed, problems = read_lists(lists)
    found = imports(exe)
    if not found:
        problems.append(f"{exe}: no imports read; is it a Windows program?")
    for dll, function in found:
        minimum = listed.get((dll, function))
        if minimum is None:
            problems.append(f"{dll} {function}: not listed; look up its minimum Windows version and add it")
        elif VERSIONS.index(minimum) > VERSIONS.index(FLOOR):
            problems.append(f"{dll} {function}: needs Windows {minimum}, later than Windows {FLOOR}")
    for problem in problems:
        print("FAILED:", problem)
    if not problems:
        print(f"{len(found)} imports of {exe}, all on Windows {FLOOR}")
    return 1 if problems else 0


def check_stripped(exe):
    problems = []
    if "no symbols" not in objdump("-t", exe):
        problems.append("it carries a symbol table")
    debug = sorted(set(re.findall(r"\s(\.debug\S*)", objdump("-h", exe))))
    if debug:
        problems.append("it carries debugging sections: " + " ".join(debug))
    for problem in problems:
        print(f"FAILED: {exe}: {problem}")
    if not problems:
        print(f"{exe}: stripped")
    return 1 if problems else 0


def main(argv):
    if len(argv) == 3 and argv[1] == "--stripped":
        return check_stripped(argv[2])
    if len(argv) >= 3 and not argv[1].startswith("-"):
        return check_imports(argv[1], argv[2:])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""The Windows programs start on the oldest Windows they claim: their PE
headers name that version as the operating system and subsystem they need,
and every function they import from Windows' own DLLs is one that MinGW-w64's
headers declare for that version (_WIN32_WINNT). Anything newer must be
looked up at run time. The C runtime, msvcrt.dll, is Windows' own on every
version, and MinGW-w64 calls in it only what XP's has.

Usage: check_imports.py --minimum 6.1 PROGRAM.exe...
"""

import argparse
import pathlib
import re
import subprocess
import sys
import tempfile

HEADERS = ("windows.h", "commctrl.h", "objbase.h", "oleauto.h", "oleacc.h")


def objdump(program):
    machine = program.read_bytes()
    offset = int.from_bytes(machine[0x3C:0x40], "little")
    is64 = int.from_bytes(machine[offset + 4:offset + 6], "little") == 0x8664
    tool = "x86_64-w64-mingw32-objdump" if is64 else "i686-w64-mingw32-objdump"
    return is64, subprocess.run([tool, "-p", str(program)], stdout=subprocess.PIPE, text=True,
                                check=True).stdout


def imports(listing):
    """{dll: [function]} from objdump's import tables."""
    found = {}
    dll = None
    for line in listing.splitlines():
        named = re.match(r"\s*DLL Name: (\S+)", line)
        if named:
            dll = named.group(1).lower()
            found[dll] = []
        elif dll and re.match(r"\s+[0-9a-f]+\s+[0-9a-f]+\s+\S+$", line):
            found[dll].append(line.split()[-1])
        elif dll and not line.strip() and found[dll]:
            dll = None
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--minimum", required=True, help="major.minor, such as 6.1")
    parser.add_argument("programs", nargs="+", type=pathlib.Path)
    args = parser.parse_args()
    major, minor = (int(part) for part in args.minimum.split("."))
    failed = 0
    for program in args.programs:
        is64, listing = objdump(program)
        header = {name: int(value) for name, value in
                  re.findall(r"(M(?:aj|in)or(?:OSystem|Subsystem)Version)\s+(\d+)", listing)}
        wanted = {"MajorOSystemVersion": major, "MinorOSystemVersion": minor,
                  "MajorSubsystemVersion": major, "MinorSubsystemVersion": minor}
        problems = [] if header == wanted else [f"PE header {header}, wanted {wanted}"]
        tables = imports(listing)
        functions = sorted({f for dll, names in tables.items() if dll != "msvcrt.dll"
                            for f in names})
        version = f"0x{major:02X}{minor:02X}"
        source = "".join(f"#include <{h}>\n" for h in HEADERS)
        source += "".join(f"auto* const imported{n} = &{f};\n" for n, f in enumerate(functions))
        with tempfile.NamedTemporaryFile("w", suffix=".cpp") as check:
            check.write(source)
            check.flush()
            compiler = "x86_64-w64-mingw32-g++" if is64 else "i686-w64-mingw32-g++"
            compiled = subprocess.run(
                [compiler, "-fsyntax-only", "-std=c++20", f"-D_WIN32_WINNT={version}",
                 f"-DWINVER={version}", "-DUNICODE", check.name],
                stderr=subprocess.PIPE, text=True)
        undeclared = sorted(set(re.findall(r"[‘'](\w+)[’'] was not declared", compiled.stderr)))
        if compiled.returncode != 0:
            problems.append("not declared for Windows " + args.minimum + ": " +
                            (", ".join(undeclared) or compiled.stderr[:2000]))
        dlls = ", ".join(f"{dll} ({len(names)})" for dll, names in sorted(tables.items()))
        if problems:
            failed += 1
            print(f"FAIL {program}: " + "; ".join(problems))
        else:
            print(f"ok   {program}: Windows {args.minimum} in its header, "
                  f"{len(functions)} functions of {dlls} all there")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

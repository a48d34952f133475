#!/usr/bin/env python3
"""The Windows programs start on the oldest Windows they claim: their PE
headers name that version as the operating system and subsystem they need,
and every function they import from Windows' own DLLs is one that MinGW-w64's
headers declare for that version (_WIN32_WINNT). Anything newer must be
looked up at run time. The C runtime, msvcrt.dll, is Windows' own on every
version, and MinGW-w64 calls in it only what XP's has.

Their manifests name every Windows from that one on (supportedOS). Windows
10 1607 and later take the DPI awareness from dpiAwareness and then ignore
dpiAware; the Windows before it know only dpiAware, so a program with a
dpiAwareness has a dpiAware beside it: "true/pm" where it is per monitor,
which Windows 8.1 reads as per monitor and Windows 7 and 8 as aware of the
system's density, or "true".

Usage: check_imports.py --minimum 6.1 PROGRAM.exe...
"""

import argparse
import pathlib
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

HEADERS = ("windows.h", "commctrl.h", "objbase.h", "oleauto.h", "oleacc.h")
# Each Windows by its version, with the supportedOS Id that names it.
SUPPORTED_OS = {(6, 1): ("7", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"),
                (6, 2): ("8", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"),
                (6, 3): ("8.1", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}"),
                (10, 0): ("10 and 11", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}")}
COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"
SETTINGS_2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
SETTINGS_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"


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


def manifest(program, minimum):
    """What the program's manifest says of the Windows it runs on, and what an older
    Windows it claims would miss in it."""
    found = re.findall(rb"<assembly .*?</assembly>", program.read_bytes(), re.S)
    if len(found) != 1:
        return "", [f"{len(found)} manifests"]
    root = ElementTree.fromstring(found[0])
    named = {entry.get("Id") for entry in root.iter(COMPATIBILITY + "supportedOS")}
    claimed = [(name, guid) for version, (name, guid) in SUPPORTED_OS.items() if version >= minimum]
    problems = [f"no supportedOS for Windows {name}" for name, guid in claimed if guid not in named]
    says = "its manifest names Windows " + ", ".join(name for name, _ in claimed)
    awareness = root.find(f".//{SETTINGS_2016}dpiAwareness")
    if awareness is not None:
        aware = root.find(f".//{SETTINGS_2005}dpiAware")
        wanted = "true/pm" if "permonitor" in awareness.text.lower() else "true"
        seen = aware.text.strip() if aware is not None else None
        if seen is None or seen.lower() != wanted:
            problems.append(f"dpiAware {seen!r} beside dpiAwareness {awareness.text!r}, "
                            f"wanted {wanted!r} for Windows before 10 1607")
        says += f", dpiAware {seen} beside dpiAwareness {awareness.text}"
    return says, problems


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
        says, wrong = manifest(program, (major, minor))
        problems += wrong
        dlls = ", ".join(f"{dll} ({len(names)})" for dll, names in sorted(tables.items()))
        if problems:
            failed += 1
            print(f"FAIL {program}: " + "; ".join(problems))
        else:
            print(f"ok   {program}: Windows {args.minimum} in its header, "
                  f"{len(functions)} functions of {dlls} all there; {says}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

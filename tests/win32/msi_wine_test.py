#!/usr/bin/env python3
"""The MSI under Wine: a silent per-machine install puts ortalvin.exe under
Program Files with a Start-menu entry that starts it in the user's Documents
folder, the program starts from there, and a
silent uninstall leaves nothing behind in Program Files or the Start menu.

Usage: msi_wine_test.py --msi ortalvin.msi --probe window_probe.exe --prefix WINEPREFIX
"""

import argparse
import pathlib
import subprocess
import sys
import tempfile

from wine_session import Failure, Program, WineSession


def windows_path(path):
    return "Z:" + str(path.resolve()).replace("/", "\\")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--msi", required=True, type=pathlib.Path)
    parser.add_argument("--probe", required=True, type=pathlib.Path)
    parser.add_argument("--prefix", required=True, type=pathlib.Path)
    args = parser.parse_args()
    x64 = "x64" in args.msi.name
    with WineSession(args.prefix, args.probe) as session, \
            tempfile.TemporaryDirectory(prefix="ortalvin-msi-") as scratch:
        drive = args.prefix.resolve() / "drive_c"
        folder = drive / ("Program Files" if x64 else "Program Files (x86)") / "Ortalvin"
        # Wine's installer puts a per-machine package's shortcuts in the user's
        # Start menu, where Windows puts them in the one for all users.
        menus = [drive / "ProgramData", *(drive / "users").glob("*/AppData/Roaming")]
        entries = [menu / "Microsoft/Windows/Start Menu/Programs/Ortalvin.lnk" for menu in menus]
        try:
            install = subprocess.run(session.wine_command("msiexec", "/i", windows_path(args.msi),
                                                          "/qn"), env=session.env)
            if install.returncode != 0:
                raise Failure(f"msiexec /i ended with {install.returncode}")
            for installed in ("ortalvin.exe", "ortalvin-render.exe", "LICENSE.txt",
                              "LEESMIJ.txt"):
                if not (folder / installed).is_file():
                    raise Failure(f"{installed} is not in {folder}")
            if not any(entry.is_file() for entry in entries):
                raise Failure(f"no Start-menu entry, none of {entries}")
            shortcuts = subprocess.run(["msiinfo", "export", str(args.msi), "Shortcut"],
                                       stdout=subprocess.PIPE, text=True, check=True).stdout
            row = shortcuts.splitlines()[-1].split("\t")
            if row[0] != "OrtalvinShortcut" or "PersonalFolder" not in row:
                raise Failure(f"the Start-menu entry does not start in Documents: {row}")
            with Program(session, folder / "ortalvin.exe", scratch) as program:
                state = program.state()
                if state["caption"] != "Ortalvin":
                    raise Failure(f"the installed program shows {state}")
            remove = subprocess.run(session.wine_command("msiexec", "/x", windows_path(args.msi),
                                                         "/qn"), env=session.env)
            if remove.returncode != 0:
                raise Failure(f"msiexec /x ended with {remove.returncode}")
            left = [str(p) for p in (folder, *entries) if p.exists()]
            if left:
                raise Failure(f"left behind after the uninstall: {left}")
        except Failure as failure:
            print(f"FAIL {failure}")
            return 1
    print("ok   installed, started and removed")
    return 0


if __name__ == "__main__":
    sys.exit(main())

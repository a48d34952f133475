#!/usr/bin/env python3
"""The MSIs under Wine, as school IT staff roll them out, for each
architecture in one Wine session: a silent per-machine install puts the
programs under Program Files with a Start-menu entry that starts the program
in the user's Documents folder; the program starts from its installed place
and from that entry; a later version installs over it and leaves one
registered product, with its own files, icon, publisher and help link; the
earlier version is then refused with its message; and a silent removal
leaves nothing in Program Files, the Start menu or the registry.

Usage: msi_wine_test.py --msi OLD.msi --next NEW.msi --probe window_probe.exe
           [--msi ... --next ... --probe ...] --prefix WINEPREFIX
"""

import argparse
import pathlib
import re
import subprocess
import sys
import tempfile

from wine_session import Failure, Program, WineSession, wait_until

UNINSTALL = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
DOWNGRADE = ("Er is al een nieuwere versie van Ortalvin geïnstalleerd; deze oudere wordt niet "
             "geïnstalleerd. A newer version of Ortalvin is already installed; this older one "
             "is not installed.")


def windows_path(path):
    return "Z:" + str(path.resolve()).replace("/", "\\")


def version_of(msi):
    return re.search(r"-([0-9.]+)-windows-", msi.name).group(1)


class Installs:
    def __init__(self, session, probe, scratch):
        self.session = session
        self.probe = probe
        self.scratch = scratch

    def msiexec(self, *args):
        return subprocess.run(self.session.wine_command("msiexec", *args), env=self.session.env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode

    def products(self):
        """The registered products named Ortalvin, in both registry views, as
        {key: {value: data}}."""
        found = {}
        for view in ("/reg:64", "/reg:32"):
            listing = subprocess.run(
                self.session.wine_command("reg", "query", UNINSTALL, "/s", view),
                env=self.session.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                check=False).stdout.decode("utf-8", "replace")
            for block in listing.replace("\r", "").split("\n\n"):
                lines = block.strip().splitlines()
                if not lines:
                    continue
                values = {}
                for line in lines[1:]:
                    parts = line.strip().split(None, 2)
                    if len(parts) == 3:
                        values[parts[0]] = parts[2]
                if values.get("DisplayName") == "Ortalvin":
                    found[lines[0].rsplit("\\", 1)[-1]] = values
        return found

    def program_version(self, exe):
        out = self.session.wine(self.probe, "version", exe, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL).communicate(timeout=30)[0]
        return out.decode().split()[:1]

    def starts(self, what, start):
        """The window shows up after `start`, and closes again."""
        start()
        state = wait_until(lambda: self.session.state(self.probe).get("caption"), what)
        if state != "Ortalvin":
            raise Failure(f"{what}: caption {state!r}")
        self.session.wine(self.probe, "close").wait(timeout=30)
        wait_until(lambda: not self.session.state(self.probe).get("caption"), f"{what} closed")

    def run(self, old, new):
        x64 = "x64" in old.name
        drive = self.session.prefix / "drive_c"
        folder = drive / ("Program Files" if x64 else "Program Files (x86)") / "Ortalvin"
        # Wine's installer puts a per-machine package's shortcuts in the user's
        # Start menu, where Windows puts them in the one for all users.
        menus = [drive / "ProgramData", *(drive / "users").glob("*/AppData/Roaming")]
        entries = [menu / "Microsoft/Windows/Start Menu/Programs/Ortalvin.lnk" for menu in menus]
        files = ("ortalvin.exe", "ortalvin-render.exe", "LICENSE.txt", "LEESMIJ.txt")

        status = self.msiexec("/i", windows_path(old), "/qn")
        if status != 0:
            raise Failure(f"msiexec /i {old.name} ended with {status}")
        for installed in files:
            if not (folder / installed).is_file():
                raise Failure(f"{installed} is not in {folder}")
        entry = next((e for e in entries if e.is_file()), None)
        if entry is None:
            raise Failure(f"no Start-menu entry, none of {entries}")
        shortcuts = subprocess.run(["msiinfo", "export", str(old), "Shortcut"],
                                   stdout=subprocess.PIPE, text=True, check=True).stdout
        row = shortcuts.splitlines()[-1].split("\t")
        if row[0] != "OrtalvinShortcut" or "PersonalFolder" not in row:
            raise Failure(f"the Start-menu entry does not start in Documents: {row}")
        with Program(self.session, folder / "ortalvin.exe", self.scratch, self.probe) as program:
            if program.state()["caption"] != "Ortalvin":
                raise Failure("the installed program shows no window")
        self.starts("the program from the Start-menu entry", lambda: subprocess.run(
            self.session.wine_command("start", "/unix", str(entry)), env=self.session.env,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60))

        status = self.msiexec("/i", windows_path(new), "/qn")
        if status != 0:
            raise Failure(f"msiexec /i {new.name} over {old.name} ended with {status}")
        self.one_product(new, folder)

        # Silent, the refusal's message goes nowhere; the launch condition
        # that fails holds it.
        conditions = subprocess.run(["msiinfo", "export", str(old), "LaunchCondition"],
                                    stdout=subprocess.PIPE, check=True).stdout.decode()
        if f"NOT WIX_DOWNGRADE_DETECTED\t{DOWNGRADE}" not in conditions:
            raise Failure(f"{old.name} has no refusal of a downgrade: {conditions}")
        log = self.scratch / "downgrade.log"
        status = self.msiexec("/i", windows_path(old), "/qn", "/l*v", windows_path(log))
        text = log.read_text(errors="replace") if log.exists() else ""
        if status == 0 or "WIX_DOWNGRADE_DETECTED = {" not in text or \
                not re.search(r"Action ended [0-9:]+: LaunchConditions\. Return value [03]\.", text):
            raise Failure(f"{old.name} over {new.name} ended with {status}, not refused by its "
                          "launch condition")
        self.one_product(new, folder)

        status = self.msiexec("/x", windows_path(new), "/qn")
        if status != 0:
            raise Failure(f"msiexec /x {new.name} ended with {status}")
        left = [str(p) for p in (folder, *entries) if p.exists()]
        left += [f"{UNINSTALL}\\{key}" for key in self.products()]
        left += [str(p) for p in (self.session.prefix / "drive_c/windows/Installer").glob("{*}")]
        software = subprocess.run(self.session.wine_command("reg", "query",
                                                            r"HKLM\Software\Ortalvin"),
                                  env=self.session.env, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL).returncode
        if software == 0:
            left.append(r"HKLM\Software\Ortalvin")
        if left:
            raise Failure(f"left behind after the removal: {left}")

    def one_product(self, msi, folder):
        products = self.products()
        version = version_of(msi)
        if len(products) != 1:
            raise Failure(f"{len(products)} products registered after {msi.name}: {products}")
        code, values = next(iter(products.items()))
        # Windows Installer keeps the product's icon where Programs and
        # Features takes it from.
        icon = self.session.prefix / "drive_c" / "windows" / "Installer" / code / "ortalvin.ico"
        if values.get("DisplayVersion") != version or values.get("Publisher") != "Ortalvin" or \
                not values.get("HelpLink", "").endswith("\\Ortalvin\\LEESMIJ.txt") or \
                not icon.is_file():
            raise Failure(f"Programs and Features shows {values}, wanted version {version}, "
                          "publisher Ortalvin, the read-me as help and an icon")
        for program in ("ortalvin.exe", "ortalvin-render.exe"):
            if self.program_version(folder / program) != [version]:
                raise Failure(f"{program} in {folder} is not version {version}")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--msi", required=True, type=pathlib.Path, action="append")
    parser.add_argument("--next", required=True, type=pathlib.Path, action="append")
    parser.add_argument("--probe", required=True, type=pathlib.Path, action="append")
    parser.add_argument("--prefix", required=True, type=pathlib.Path)
    args = parser.parse_args()
    if not len(args.msi) == len(args.next) == len(args.probe):
        parser.error("each --msi goes with a --next and a --probe")
    failed = 0
    with WineSession(args.prefix, args.probe[0].resolve()) as session:
        for old, new, probe in zip(args.msi, args.next, args.probe):
            with tempfile.TemporaryDirectory(prefix="ortalvin-msi-") as scratch:
                try:
                    Installs(session, probe.resolve(), pathlib.Path(scratch)).run(old, new)
                    print(f"ok   {old.name}: installed, started, upgraded by "
                          f"{version_of(new)}, downgrade refused, removed", flush=True)
                except Failure as failure:
                    failed += 1
                    print(f"FAIL {old.name}: {failure}", flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

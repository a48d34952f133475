"""The Windows program under Wine inside Xvfb, for the end-to-end tests: a
private X display, a Wine prefix made once and kept, with the fonts Windows
has, the program started in a folder of the test's, the probe's view of its
windows (a probe of the program's own architecture), screenshots of the
client area, clicks and keys through xdotool, and the calls a program makes
as Wine's relay channel logs them."""

import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "python"))
from png_rgb import read_rgb_png  # noqa: E402,F401  (re-exported for the tests)

DEADLINE = 30.0
# Wine's own "MS Sans Serif", "Tahoma" and the rest (Debian's fonts-wine),
# which Wine does not look for in this folder by itself.
WINE_FONTS = pathlib.Path("/usr/share/wine/fonts")
POLL = 0.1


class Failure(Exception):
    pass


def wait_until(condition, what, deadline=DEADLINE):
    end = time.monotonic() + deadline
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > end:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(POLL)


def wine_loader(exe):
    """wine64 for 64-bit programs; Debian's wine (with wine32) for 32-bit ones."""
    machine = exe.read_bytes()
    offset = int.from_bytes(machine[0x3C:0x40], "little")
    is64 = int.from_bytes(machine[offset + 4:offset + 6], "little") == 0x8664
    for name in (["/usr/lib/wine/wine64", "wine64"] if is64 else ["/usr/lib/wine/wine", "wine"]):
        path = shutil.which(name)
        if path:
            return path
    raise Failure("no Wine loader for " + exe.name)


# Wine's relay channel alone: each call named to WineSession.relay, as it is
# made, with the address it returns to.
RELAY = {"WINEDEBUG": "-all,+relay"}


def calls_in_order(exe, log):
    """The relayed calls made by the program file's own code, not by the DLLs it
    loads, from a relay log, in the order they were made: ("dll.Function", its
    arguments as relay writes them) for each call returning into its image, which
    Wine loads at the address its header asks for."""
    machine = exe.read_bytes()
    optional = int.from_bytes(machine[0x3C:0x40], "little") + 24
    is64 = int.from_bytes(machine[optional:optional + 2], "little") == 0x20B
    base = int.from_bytes(machine[optional + 24:optional + 32] if is64 else
                          machine[optional + 28:optional + 32], "little")
    size = int.from_bytes(machine[optional + 56:optional + 60], "little")
    return [(f"{dll}.{function}", arguments.split(","))
            for dll, function, arguments, back
            in re.findall(r"Call (\w+)\.(\w+)\((.*)\) ret=([0-9a-f]+)", log)
            if base <= int(back, 16) < base + size]


def calls_made(exe, log):
    """The relayed calls ("dll.Function") made by the program file's own code."""
    return {name for name, _ in calls_in_order(exe, log)}


class WineSession:
    """One Xvfb display and one Wine prefix (made on first use, then reused)."""

    def __init__(self, prefix, probe, dpi=96):
        self.prefix = pathlib.Path(prefix).resolve()
        # The 64-bit probe where there are two: it makes the prefix.
        self.probe = pathlib.Path(probe)
        self.dpi = dpi
        # 1024 x 768 at 96 dpi, with as many more pixels as the density has.
        self.screen = f"{1024 * dpi // 96}x{768 * dpi // 96}x24"
        self.xvfb = None
        self.env = None

    def __enter__(self):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.screen, "-nolisten",
             "tcp"], pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as displays:
            display = displays.readline().strip()
        if not display:
            raise Failure("Xvfb did not start")
        self.env = dict(os.environ, DISPLAY=":" + display, WINEPREFIX=str(self.prefix),
                        WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
        self.env.pop("WAYLAND_DISPLAY", None)
        # Each beep is the X server's bell, which xkbevd counts into a file.
        self.bell_log = self.prefix.parent / f"{self.prefix.name}-bells-{display}"
        self.bell_log.unlink(missing_ok=True)
        config = self.bell_log.with_suffix(".cfg")
        config.write_text(f'Bell() shell "echo >> {self.bell_log}"\n')
        self.bell_counter = subprocess.Popen(["xkbevd", "-cfg", str(config)], env=self.env,
                                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._prepare_prefix()
        return self

    def bells(self):
        return len(self.bell_log.read_text()) if self.bell_log.exists() else 0

    def __exit__(self, *exc):
        self.bell_counter.terminate()
        self.bell_counter.wait()
        self.bell_log.unlink(missing_ok=True)
        self.bell_log.with_suffix(".cfg").unlink(missing_ok=True)
        self.wineserver("-k")
        self.wineserver("-w")
        self.xvfb.terminate()
        self.xvfb.wait()

    def wine_command(self, program, *args, loader=None):
        # Debian's Wine lacks the preloader that keeps its fixed addresses
        # free; without address randomisation it always finds them.
        return ["setarch", os.uname().machine, "-R", loader or wine_loader(self.probe),
                str(program), *args]

    def wine(self, exe, *args, cwd=None, environment=None, **popen):
        command = self.wine_command(exe, *args, loader=wine_loader(pathlib.Path(exe)))
        return subprocess.Popen(command, cwd=cwd, env=dict(self.env, **(environment or {})),
                                **popen)

    def registry_value(self, key, name, kind, value):
        subprocess.run(self.wine_command("reg", "add", key, "/v", name, "/t", kind, "/d",
                                         str(value), "/f"),
                       env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=True)

    def relay(self, functions):
        """The calls ("dll.Function") that a program started with RELAY in its
        environment logs to its standard error, for calls_made."""
        self.registry_value(r"HKCU\Software\Wine\Debug", "RelayInclude", "REG_SZ",
                            ";".join(functions))

    def wineserver(self, *args):
        server = shutil.which("/usr/lib/wine/wineserver") or shutil.which("wineserver")
        subprocess.run([server, *args], env=self.env, check=False)

    def _prepare_prefix(self):
        if not (self.prefix / "system.reg").exists():
            self.prefix.parent.mkdir(parents=True, exist_ok=True)
            subprocess.run(self.wine_command("wineboot", "--init"), env=self.env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
            self.wineserver("-w")
        fonts = self.prefix / "drive_c" / "windows" / "Fonts"
        for font in sorted(WINE_FONTS.glob("*")):
            if not (fonts / font.name).exists():
                shutil.copyfile(font, fonts / font.name)
        # One server for the whole session: Wine's server quits when its last
        # program ends, and a program that connects while it quits fails.
        self.wineserver("-p")
        # The screen's pixel density, read as the server starts: it is
        # started again once the density is written.
        for key in (r"HKCU\Control Panel\Desktop",
                    r"HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts"):
            self.registry_value(key, "LogPixels", "REG_DWORD", self.dpi)
        self.wineserver("-k")
        self.wineserver("-w")
        self.wineserver("-p")

    def state(self, probe=None):
        done = self.wine(probe or self.probe, "state", stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL)
        out, _ = done.communicate(timeout=DEADLINE)
        return json.loads(out or b"{}")

    def texts(self, probe=None):
        done = self.wine(probe or self.probe, "texts", stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL)
        out, _ = done.communicate(timeout=DEADLINE)
        return json.loads(out or b"null")

    def press_ok(self, probe=None):
        self.wine(probe or self.probe, "ok").wait(timeout=DEADLINE)

    def xdotool(self, *args):
        subprocess.run(["xdotool", *map(str, args)], env=self.env, check=True)

    def screenshot(self, box):
        """The pixels of a screen rectangle (left, top, width, height) as RGB bytes."""
        left, top, width, height = box
        ppm = subprocess.run(["import", "-window", "root", "-crop",
                              f"{width}x{height}+{left}+{top}", "-depth", "8", "rgb:-"],
                             env=self.env, stdout=subprocess.PIPE, check=True).stdout
        if len(ppm) != width * height * 3:
            raise Failure(f"screenshot of {len(ppm)} bytes for {width} x {height}")
        return ppm


class Program:
    """The program under test, started in `folder`, with its window found."""

    def __init__(self, session, exe, folder, probe=None, environment=None,
                 stderr=subprocess.DEVNULL):
        self.session = session
        self.exe = exe
        self.probe = probe or session.probe
        self.process = session.wine(exe, cwd=folder, environment=environment,
                                    stdout=subprocess.DEVNULL, stderr=stderr)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def snapshot(self):
        return self.session.state(self.probe)

    def press_ok(self):
        self.session.press_ok(self.probe)

    def texts(self):
        return self.session.texts(self.probe)

    def state(self, shown=True):
        def ready():
            state = self.snapshot()
            return state if state.get("caption") and (not shown or state["visible"]) else None
        return wait_until(ready, "the window")

    def control(self, state, control_id):
        return next(c for c in state["controls"] if c["id"] == control_id)

    def click(self, state, control_id, where=(0.5, 0.5)):
        """Clicks a control at a fraction of its box."""
        left, top, width, height = self.control(state, control_id)["box"]
        x = state["origin"][0] + left + int(width * where[0])
        y = state["origin"][1] + top + int(height * where[1])
        self.session.xdotool("mousemove", x, y, "click", 1)

    def key(self, *keys):
        self.session.xdotool("key", "--delay", 80, *keys)

    def client_pixels(self, state):
        width, height = state["client"][2], state["client"][3]
        return self.session.screenshot((state["origin"][0], state["origin"][1], width, height))

"""Wine mode of the end-to-end harness: the Windows build, talvex.exe, started through Wine on the
session's display, in a Wine prefix of its own, its settings read and written in Wine's registry.

Environment:
    TALVEX_WINDOWS_EXE  path of the cross-built talvex.exe (scripts/build-windows.sh); the tests skip
                        without it
    TALVEX_WINDOWS_INSTALLER  path of the NSIS installer, for the installer's test

Typical use, in a TalvexTestCase:

    prefix = WinePrefix(self.session).start()   # prefix.stop() before the session ends
    self.session.launcher = prefix               # start_talvex() now runs talvex.exe through Wine
    prefix.settings()                            # {"left": "4200", ...}: the REG_SZ values
"""

from __future__ import annotations

import os
import re
import shutil
import subprocess
import time
import unittest
from pathlib import Path
from typing import Optional, Sequence

from talvex_e2e import HarnessError, XSession, wait_until

SETTINGS_KEY = r"HKEY_CURRENT_USER\Software\quorvy\quorvy"
VENDOR_KEY = r"HKEY_CURRENT_USER\Software\quorvy"


def windows_exe() -> str:
    exe = os.environ.get("TALVEX_WINDOWS_EXE", "")
    if not exe or not os.path.isfile(exe):
        raise unittest.SkipTest(f"no Windows build (TALVEX_WINDOWS_EXE={exe!r}); run scripts/build-windows.sh")
    return exe


def wine_program() -> str:
    # `wine` starts 64-bit programs too; Debian's `wine64` alone has no loader for them on PATH.
    wine = shutil.which("wine")
    if wine is None:
        raise HarnessError("wine is not installed (scripts/setup.sh installs it)")
    return wine


class RegistryValue:
    """One value as `reg query` shows it: its type name (REG_SZ, REG_DWORD, ...) and its text."""

    def __init__(self, kind: str, data: str):
        self.kind = kind
        self.data = data

    def __eq__(self, other: object) -> bool:
        return isinstance(other, RegistryValue) and (self.kind, self.data) == (other.kind, other.data)

    def __repr__(self) -> str:
        data = self.data if len(self.data) <= 40 else f"{self.data[:20]}...({len(self.data)} characters)"
        return f"{self.kind}:{data!r}"


_VALUE_LINE = re.compile(r"^ {4}(\S+) {4}(REG_[A-Z_]+)(?: {4}(.*))?$")


def parse_reg_query(out: str) -> dict[str, RegistryValue]:
    """The values of the one key that `reg query KEY` printed."""
    values = {}
    for line in out.replace("\r", "").split("\n"):
        match = _VALUE_LINE.match(line)
        if match:
            values[match.group(1)] = RegistryValue(match.group(2), match.group(3) or "")
    return values


def reg_file(key: str, values: dict[str, object]) -> str:
    """A .reg file setting `values` under `key`: an int becomes a REG_DWORD, a str a REG_SZ."""
    lines = ["Windows Registry Editor Version 5.00", "", f"[{key}]"]
    for name, value in values.items():
        if isinstance(value, int):
            lines.append(f'"{name}"=dword:{value:08x}')
        else:
            text = str(value).replace("\\", "\\\\").replace('"', '\\"')
            lines.append(f'"{name}"="{text}"')
    return "\r\n".join(lines) + "\r\n"


class WinePrefix:
    """A Wine prefix (its C: drive and registry) in the session's folder, with its own wine server kept
    running for the session, so that a program ended by the harness never takes the server, and the
    registry it holds, with it. Serves as the session's launcher."""

    def __init__(self, session: XSession, name: str = "wineprefix"):
        self.session = session
        self.path = session.tmp / name
        self.wine = wine_program()
        wineserver = Path(os.path.realpath(self.wine)).parent / "wineserver"
        self.wineserver = str(wineserver) if wineserver.exists() else (shutil.which("wineserver") or "wineserver")
        self.exe: Optional[str] = None

    def env(self) -> dict:
        return {
            "WINEPREFIX": str(self.path),
            "WINEDEBUG": "-all",
            # No dialog that offers Mono or Gecko, no menu entries made on the host.
            "WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d",
            # The Windows Qt has its own platform; the harness's X11 choice is not for it.
            "QT_QPA_PLATFORM": None,
        }

    def start(self) -> "WinePrefix":
        """Makes the prefix and starts its server; ended with the session."""
        self.path.mkdir(parents=True, exist_ok=True)
        env = self.session.env(self.env())
        self.session.clients.append(self.session._spawn([self.wineserver, "-f", "-p"], env=env,
                                                      log=self.session.tmp / "wineserver.log"))
        # A wineboot that starts while the server is still coming up may find no server and start one of
        # its own, which loses the race for the prefix and fails at once: a second try finds the server.
        for attempt in range(3):
            boot = self.session._spawn([self.wine, "wineboot", "--init"], env=env,
                                       log=self.session.tmp / "wineboot.log")
            self.session.clients.append(boot)
            try:
                boot.wait(timeout=180)
            except subprocess.TimeoutExpired as error:
                raise HarnessError("wineboot did not make the prefix within 180 s") from error
            if boot.returncode == 0:
                break
            time.sleep(1)
        else:
            raise HarnessError(f"wineboot failed ({boot.returncode}) three times: "
                               + (self.session.tmp / "wineboot.log").read_text(errors="replace"))
        wait_until(lambda: (self.path / "user.reg").exists(), 30, message="the prefix's registry")
        return self

    def stop(self) -> None:
        """Ends every process of the prefix: Wine's services run in sessions of their own, out of the
        reach of the session's clean-up, and would outlive a server that is simply killed."""
        subprocess.run([self.wineserver, "-k"], env=self.session.env(self.env()), capture_output=True, timeout=30)
        try:
            subprocess.run([self.wineserver, "-w"], env=self.session.env(self.env()), capture_output=True, timeout=15)
        except subprocess.TimeoutExpired:
            pass

    # -- the launcher hook ---------------------------------------------------------------------

    def command(self, args: Sequence[str]) -> tuple[list[str], dict]:
        exe = self.exe or windows_exe()
        return [self.wine, exe, *args], self.env()

    # -- commands in the prefix ----------------------------------------------------------------

    def run(self, argv: Sequence[str], check: bool = True, timeout: float = 60) -> subprocess.CompletedProcess:
        """Runs a Windows program of the prefix (`reg`, a console tool) to completion."""
        result = subprocess.run([self.wine, *argv], env=self.session.env(self.env()), capture_output=True,
                                timeout=timeout, text=True, errors="replace")
        if check and result.returncode != 0:
            raise HarnessError(f"wine {' '.join(argv)} failed ({result.returncode}): {result.stdout}{result.stderr}")
        return result

    def windows_path(self, unix_path: os.PathLike | str) -> str:
        return self.run(["winepath", "-w", str(unix_path)]).stdout.strip()

    def unix_path(self, windows_path: str) -> Path:
        return Path(self.run(["winepath", "-u", windows_path]).stdout.strip())

    def expand(self, text: str) -> str:
        """A text with the prefix's environment variables (%LOCALAPPDATA%, ...) expanded by cmd."""
        return self.run(["cmd", "/c", f"echo {text}"]).stdout.strip()

    # -- the registry --------------------------------------------------------------------------

    def registry(self, key: str = SETTINGS_KEY) -> Optional[dict[str, RegistryValue]]:
        """The values of a key, or None when there is no such key."""
        result = self.run(["reg", "query", key], check=False)
        if result.returncode != 0:
            return None
        return parse_reg_query(result.stdout)

    def settings(self) -> Optional[dict[str, str]]:
        """The program's settings as texts, as the Linux harness reads its settings file; a value that
        is not a REG_SZ is an error of the program, which stores texts only."""
        values = self.registry()
        if values is None:
            return None
        wrong = {name: value for name, value in values.items() if value.kind != "REG_SZ"}
        if wrong:
            raise AssertionError(f"settings stored as other than REG_SZ: {wrong}")
        return {name: value.data for name, value in values.items()}

    def write_settings(self, values: dict[str, object]) -> None:
        """Puts values under the settings key (after clearing it); int → REG_DWORD, str → REG_SZ."""
        self.clear_settings()
        path = self.session.tmp / "settings.reg"
        path.write_text(reg_file(SETTINGS_KEY, values), encoding="ascii")
        self.run(["reg", "import", self.windows_path(path)])

    def clear_settings(self) -> None:
        self.run(["reg", "delete", VENDOR_KEY, "/f"], check=False)

"""Child processes of the harness: started so that they die with it, ended with whatever they started, and
one run of the program with its log, settings and browser record."""

from __future__ import annotations

import ctypes
import os
import signal
import subprocess
from pathlib import Path
from typing import Optional

from harness import HarnessError
from settings_file import read_settings


def die_with_parent() -> None:
    """Run in a child before exec: it must not outlive a harness that is killed outright (e.g. by a CTest
    timeout)."""
    try:
        libc = ctypes.CDLL(None, use_errno=True)
        pr_set_pdeathsig = 1
        libc.prctl(pr_set_pdeathsig, signal.SIGKILL)
    except Exception:  # pragma: no cover - best effort outside Linux
        pass


def kill_group(process: subprocess.Popen, grace: float = 3.0) -> None:
    """Ends a child that was started in its own session, together with whatever it started."""
    if process.poll() is None:
        try:
            os.killpg(process.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            process.wait(timeout=grace)
        except subprocess.TimeoutExpired:
            pass
    # The leader may be gone while children it started still hold the group.
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass
    try:
        process.wait(timeout=grace)
    except subprocess.TimeoutExpired:  # pragma: no cover - a zombie that will not be reaped
        pass


FONT_SUFFIXES = (".ttf", ".otf", ".ttc", ".pfb", ".pfa", ".pcf", ".pcf.gz", ".woff", ".woff2")


def mapped_fonts(pid: int) -> list[str]:
    """The font files and fontconfig caches mapped into a process: both stay mapped once a text has
    been laid out."""
    fonts = set()
    for line in Path(f"/proc/{pid}/maps").read_text().splitlines():
        fields = line.split(maxsplit=5)
        path = fields[5] if len(fields) == 6 else ""
        if path.lower().endswith(FONT_SUFFIXES) or ("fontconfig/" in path and ".cache-" in path):
            fonts.add(path)
    return sorted(fonts)



class TalvexProcess:
    """One run of the executable, in its own process group, with its output in log files."""

    def __init__(self, popen: subprocess.Popen, config_home: Path, log_path: Path, browser_record: Path):
        self.popen = popen
        self.config_home = config_home
        self.log_path = log_path
        self.browser_record = browser_record

    @property
    def pid(self) -> int:
        return self.popen.pid

    def is_running(self) -> bool:
        return self.popen.poll() is None

    def exit_code(self) -> Optional[int]:
        """None while running; negative for a signal, as subprocess reports it."""
        return self.popen.poll()

    def wait(self, timeout: float) -> int:
        try:
            return self.popen.wait(timeout=timeout)
        except subprocess.TimeoutExpired as error:
            raise HarnessError(f"the program did not exit within {timeout}s") from error

    def stop(self) -> Optional[int]:
        kill_group(self.popen)
        return self.popen.returncode

    def log(self) -> str:
        try:
            return self.log_path.read_text(encoding="utf-8", errors="replace")
        except OSError:
            return ""

    def settings(self) -> Optional[dict]:
        return read_settings(self.config_home)

    def browser_calls(self) -> list[str]:
        """Argument lines the browser stand-in recorded, oldest first."""
        try:
            return self.browser_record.read_text(encoding="utf-8").splitlines()
        except FileNotFoundError:
            return []


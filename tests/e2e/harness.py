"""The end-to-end harness's base: its error, the polling wait, where artifacts go, and which executable runs."""

from __future__ import annotations

import os
import re
import subprocess
import tempfile
import time
import unittest
from pathlib import Path
from typing import Callable, Optional


class HarnessError(AssertionError):
    """The environment or the program did not do what the harness waited for."""


def wait_until(predicate: Callable[[], object], timeout: float, interval: float = 0.1,
               message: str = "condition") -> object:
    """Polls until predicate() gives something truthy and returns it; raises HarnessError on timeout."""
    deadline = time.monotonic() + timeout
    last_error: Optional[BaseException] = None
    while True:
        try:
            value = predicate()
            if value:
                return value
        except (subprocess.SubprocessError, OSError, ValueError) as error:
            last_error = error
        if time.monotonic() >= deadline:
            detail = f" (last error: {last_error})" if last_error else ""
            raise HarnessError(f"timed out after {timeout:.1f}s waiting for {message}{detail}")
        time.sleep(interval)


def artifacts_dir() -> Path:
    folder = os.environ.get("TALVEX_ARTIFACTS")
    if not folder:
        folder = os.path.join(tempfile.gettempdir(), "talvex-e2e-artifacts")
    path = Path(folder)
    path.mkdir(parents=True, exist_ok=True)
    return path


def talvex_exe() -> str:
    exe = os.environ.get("TALVEX_EXE", "")
    if not exe:
        raise unittest.SkipTest("TALVEX_EXE is not set")
    if not os.access(exe, os.X_OK):
        raise HarnessError(f"TALVEX_EXE={exe} is not an executable file")
    return exe


def safe_name(text: str) -> str:
    return re.sub(r"[^A-Za-z0-9_.-]+", "_", text).strip("_")[:120] or "shot"


"""What the X11 session and the Wayland one share: the programs and other clients they start, each in a
process group of its own with its output in a log, ended with the session; the environment overrides; and
the running of a tool to completion."""

from __future__ import annotations

import shutil
import subprocess
from pathlib import Path
from typing import Callable, Optional, Sequence

from harness import HarnessError
from processes import TalvexProcess, kill_group
from x_windows import XWindows


class DesktopSession(XWindows):
    """The bookkeeping of a test desktop; the session classes start the display and say how a process is
    started on it."""

    def __init__(self):
        self.tmp: Optional[Path] = None
        self.programs: list[TalvexProcess] = []
        self.clients: list[subprocess.Popen] = []
        self._stores = 0

    def start(self) -> "DesktopSession":
        """Starts the desktop; a step that fails ends what the steps before it started."""
        try:
            self._start()
        except BaseException:
            self.stop()
            raise
        return self

    def stop(self) -> None:
        """Ends the programs and clients, then the desktop, and removes the session's folder."""
        for program in self.programs:
            program.stop()
        self.programs.clear()
        for client in self.clients:
            kill_group(client)
        self.clients.clear()
        self._stop()
        if self.tmp is not None:
            shutil.rmtree(self.tmp, ignore_errors=True)
            self.tmp = None

    def _start(self) -> None:
        raise NotImplementedError

    def _stop(self) -> None:
        raise NotImplementedError

    def stop_program(self, program: TalvexProcess) -> Optional[int]:
        code = program.stop()
        if program in self.programs:
            self.programs.remove(program)
        return code

    def end_client(self, process: subprocess.Popen) -> None:
        """Ends a client before the session ends, so the next test starts clean."""
        kill_group(process)
        if process in self.clients:
            self.clients.remove(process)

    @staticmethod
    def _popen(argv: Sequence[str], env: dict, log: Optional[Path], prepare: Callable[[], None],
               **kwargs) -> subprocess.Popen:
        """Starts a process in its own session (so that its group ends with it), its output in the log."""
        out = open(log, "ab") if log else subprocess.DEVNULL
        try:
            return subprocess.Popen(list(argv), env=env, stdin=subprocess.DEVNULL, stdout=out,
                                    stderr=subprocess.STDOUT, start_new_session=True, preexec_fn=prepare,
                                    **kwargs)
        finally:
            if log:
                out.close()

    @staticmethod
    def _overridden(env: dict, overrides: Optional[dict]) -> dict:
        """The environment with each override set, or removed where its value is None."""
        for key, value in (overrides or {}).items():
            if value is None:
                env.pop(key, None)
            else:
                env[key] = str(value)
        return env

    @staticmethod
    def _checked(argv: Sequence[str], result: subprocess.CompletedProcess,
                 check: bool) -> subprocess.CompletedProcess:
        if check and result.returncode != 0:
            raise HarnessError(f"{' '.join(argv)} failed ({result.returncode}): {result.stderr}")
        return result

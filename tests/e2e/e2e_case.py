"""The unittest glue of the X11 end-to-end tests: each test class its own X session, each test its own
program runs, ended in the clean-ups, and a screenshot and the program's log when a test fails."""

from __future__ import annotations

import os
import sys
import unittest
from pathlib import Path
from typing import Optional, Sequence

from harness import artifacts_dir, safe_name
from images import Image, Rect
from processes import TalvexProcess
from x_session import XSession


class TalvexTestCase(unittest.TestCase):
    """A fresh display and window manager for the class; fresh store and screenshots on failure per test."""

    session: XSession
    window_manager = "openbox"  # a class may choose another of WINDOW_MANAGERS

    @classmethod
    def setUpClass(cls) -> None:
        super().setUpClass()
        cls.session = XSession(window_manager=cls.window_manager)
        cls.addClassCleanup(cls.session.stop)
        cls.session.start()

    def start_talvex(self, args: Sequence[str] = (), config_home: Optional[os.PathLike] = None,
                     env: Optional[dict] = None, file_size_limit: Optional[int] = None) -> TalvexProcess:
        program = self.session.start_talvex(args, config_home=config_home, env=env, file_size_limit=file_size_limit)
        self.addCleanup(self._finish_program, program)
        return program

    def _finish_program(self, program: TalvexProcess) -> None:
        self.session.stop_program(program)
        if self._failed():
            (artifacts_dir() / f"{safe_name(self.id())}-talvex.log").write_text(program.log())

    def artifact_name(self, label: str) -> str:
        return f"{self.id()}-{label}"

    def snapshot(self, label: str, crop: Optional[Rect] = None, scale: int = 1,
                 image: Optional[Image] = None) -> Path:
        """Saves the screen (or a given screenshot) as a key-moment artifact."""
        return self.session.save(image or self.session.screenshot(), self.artifact_name(label), crop, scale)

    def _failed(self) -> bool:
        # The outcome's success flag is reset while tearDown and clean-ups run, so look at the
        # result, which holds this test's failures and errors as soon as they happen.
        result = getattr(getattr(self, "_outcome", None), "result", None)
        if result is None:
            return False
        for test, _ in [*getattr(result, "failures", []), *getattr(result, "errors", [])]:
            if getattr(test, "test_case", test) is self:
                return True
        return False

    def tearDown(self) -> None:
        # Runs before the clean-ups end the program, so the picture shows what went wrong.
        if self._failed() and self.session.display:
            try:
                path = self.snapshot("failure")
                sys.stderr.write(f"\nfailure screenshot: {path}\n")
            except Exception as error:  # a broken display must not hide the real failure
                sys.stderr.write(f"\nno failure screenshot: {error}\n")
        super().tearDown()

"""End-to-end harness: drives the real Talvex executable under Xvfb and openbox as a presenter would.

This module gathers the harness's public names in one place for the test files; each lives in a small
module of its own:

    harness        HarnessError, wait_until, artifacts_dir, safe_name, talvex_exe
    images         Rect, Image (binary PPM in, PNG and PPM out)
    strip_reader   read_strip and the digit, colon and colour readings of the seven-segment strip
    settings_file  read_settings, write_settings (the quorvy.conf the program keeps)
    processes      TalvexProcess, kill_group, die_with_parent, mapped_fonts
    xlib_calls     XConnection and the Xlib library through ctypes
    x_windows      XWindows: finding and measuring X windows, shared with the Wayland harness
    x_session      XSession (Xvfb, a window manager, xdotool, screenshots), TimedReading
    e2e_case       TalvexTestCase

Environment:
    TALVEX_EXE        path of the built executable (required by the tests that start it)
    TALVEX_ARTIFACTS  folder for screenshots and program logs (created; a temporary one if unset)

Typical use:

    class MyTest(TalvexTestCase):
        def test_something(self):
            program = self.start_talvex()            # fresh store, browser stand-in on PATH
            wid = self.session.wait_window("Form1")
            rect = self.session.geometry(wid)
            reading = read_strip(self.session.screenshot(), rect)
            self.session.click(rect.x + 20, rect.y + 20)

Each TalvexTestCase class gets its own X display, window manager and temporary folder; each
start_talvex() call gets its own settings store unless one is passed in. Everything the harness
starts is ended in the class and test clean-ups, also when a test fails or errors.
"""

# Imported to be used from here by the test files, the Wayland harness and the benchmark.
from e2e_case import TalvexTestCase
from harness import HarnessError, artifacts_dir, safe_name, talvex_exe, wait_until
from images import Image, Rect
from processes import FONT_SUFFIXES, TalvexProcess, die_with_parent, kill_group, mapped_fonts
from settings_file import SETTINGS_FILE, SETTINGS_SECTION, read_settings, unquote_qsettings, write_settings
from strip_reader import (COLON_SLOTS, COMPACT_SHIFT, DIGIT_OF_SEGMENTS, DIGIT_SLOTS, SEGMENT_CENTRES, SEGMENT_NAMES,
                          STRIP_OFFSET, ColonReading, DigitReading, StripReading, classify, hms, read_colon, read_digit,
                          read_strip)
from x_session import (BROWSER_NAMES, FLUXBOX_INIT, I3_CONFIG, IMPORT, SCREEN_HEIGHT, SCREEN_WIDTH, WINDOW_MANAGERS,
                       TimedReading, XSession)
from x_windows import XWindows, parse_xwininfo, xwininfo_rect
from xlib_calls import (CLIENT_MESSAGE, CW_OVERRIDE_REDIRECT, NET_WM_STATE_ADD, SELECTION_NOTIFY,
                        SUBSTRUCTURE_NOTIFY_MASK, SUBSTRUCTURE_REDIRECT_MASK, XConnection, libx11)

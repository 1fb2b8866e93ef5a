"""The Windows build, talvex.exe, under Wine on Xvfb and openbox, driven as on Linux: the strip, the panel,
the countdown, a drag, the menu's way out, the settings as REG_SZ values in the registry, damaged registry
values. The installer's tests are in windows_install_tests.py."""

import time
import unittest

from presenter import (BUILT_LEFT, BUILT_TOP, COMPACT_WIDTH, MENU_CLOSE, MORE_LINK, MORE_URL, PANEL, STARTED_HEIGHT,
                       TWIPS, Presenter, is_green, is_overtime)
from talvex_e2e import Rect, TalvexTestCase, wait_until
from wine import RegistryValue, WinePrefix, windows_exe

MIB = 1 << 20
PANEL_CLIENT = (4260 // TWIPS, 2085 // TWIPS)   # the panel's client area, pixels
MINUTES_BOX = (186, 58)                          # middle of the minutes box, client coordinates


class WineTestCase(Presenter, TalvexTestCase):
    """A session whose start_talvex() runs talvex.exe through Wine, in a prefix of the class's own."""

    prefix: WinePrefix

    @classmethod
    def setUpClass(cls) -> None:
        windows_exe()  # skips the class before a display is started for nothing
        super().setUpClass()
        cls.prefix = WinePrefix(cls.session)
        cls.addClassCleanup(cls.prefix.stop)  # before the session's clean-up, which was added first
        cls.prefix.start()
        cls.session.launcher = cls.prefix

    def setUp(self) -> None:
        super().setUp()
        self.prefix.clear_settings()

    def open_strip(self, store=None):
        # A loaded machine, and Wine's first program in a prefix, can take well over the usual wait.
        program = self.start_talvex(config_home=store)
        try:
            return program, self.session.wait_window("Form1", timeout=60)
        except AssertionError as error:
            raise AssertionError(f"{error}; the program {'runs' if program.is_running() else 'has ended'}, "
                                 f"windows of the display: {self.session.run(['xwininfo', '-root', '-tree']).stdout[-1500:]}")

    def panel_click(self, panel, point):
        # Wine draws the panel's border and caption inside the X window: the client area is the
        # window less the border all round and the caption above.
        rect = self.session.geometry(panel)
        border = (rect.w - PANEL_CLIENT[0]) // 2
        top = rect.h - PANEL_CLIENT[1] - border
        self.session.click(rect.x + border + point[0], rect.y + top + point[1])

    def open_panel(self, wid):
        """Double-clicks the strip; gives the panel with its minutes box selected for typing. openbox
        does not hand the keyboard to a window Wine maps (Windows gives it to the program the presenter
        just clicked), so the box is clicked and its text selected, as a presenter would."""
        session = self.session
        session.double_click(*self.strip_point(wid))
        panel = session.wait_window(PANEL, managed=True, timeout=10)
        session.wait_no_window("Form1")
        self.panel_click(panel, MINUTES_BOX)
        session.key("ctrl+a")
        return panel

    def wait_exit(self, program):
        code = program.wait(15)
        self.assertEqual(code, 0, program.log())


class WindowsMainUseTest(WineTestCase):

    def test_strip_panel_countdown_drag_and_close_with_the_settings_in_the_registry(self):
        session, prefix = self.session, self.prefix
        program, wid = self.open_strip()

        # The strip at its first-run place, counting the overtime up in magenta.
        self.assertEqual(session.geometry(wid).x, BUILT_LEFT // TWIPS)
        self.assertEqual(session.geometry(wid).y, BUILT_TOP // TWIPS)
        first = session.wait_reading(wid, is_overtime, timeout=15)
        later = session.wait_reading(wid, lambda r: is_overtime(r) and r.seconds() >= first.reading.seconds() + 2,
                                     timeout=6)
        session.save(later.image, "wine-strip", crop=later.window.grown(8))
        self.assertIsNone(prefix.registry(), "nothing is stored before the presenter acts")

        # A double click stores the place, as texts, and opens the panel.
        panel = self.open_panel(wid)
        self.snapshot("wine-panel", crop=session.frame_geometry(panel).grown(6))
        self.assertEqual(prefix.registry(), {"left": RegistryValue("REG_SZ", str(BUILT_LEFT)),
                                             "top": RegistryValue("REG_SZ", str(BUILT_TOP))})

        # Typed minutes and 开始计时: the green countdown, compact, at the stored place.
        wid = self.start_timing(panel, "1")
        self.assertEqual(session.geometry(wid), Rect(BUILT_LEFT // TWIPS, BUILT_TOP // TWIPS,
                                                     COMPACT_WIDTH, STARTED_HEIGHT))
        timed = session.wait_reading(wid, is_green, timeout=5, layout="compact")
        session.save(timed.image, "wine-strip-green", crop=timed.window.grown(8))
        self.assertIn(timed.reading.seconds(), range(57, 61), timed.reading.describe())
        self.assertEqual(prefix.settings().get("time"), "1")

        # The menu's 关闭 ends the program and counts the exit.
        self.choose(self.open_menu(program, wid), MENU_CLOSE)
        self.wait_exit(program)
        self.assertEqual(prefix.settings().get("cs"), "1")

    def test_a_drag_moves_the_strip_and_keeps_the_count(self):
        session = self.session
        program, wid = self.open_strip()
        wid = self.start_timing(self.open_panel(wid), "1")
        session.wait_reading(wid, is_green, timeout=5, layout="compact")
        before = session.wait_reading(wid, is_green, timeout=3, layout="compact").reading.seconds()
        start = self.strip_point(wid)
        place = session.geometry(wid)
        # The program has to see the press before the first step, which Wine passes on later than X does.
        session.move(*start)
        session.press()
        time.sleep(0.5)
        session.drag(start, (start[0] + 120, start[1] + 60), steps=12, step_delay=0.1)
        moved = Rect(place.x + 120, place.y + 60, place.w, place.h)
        # The strip follows the pointer exactly, without trailing it by the drag distance.
        wait_until(lambda: session.geometry(wid) == moved, 5, message=f"the strip to follow the drag to {moved}")
        after = session.wait_reading(wid, is_green, timeout=3, layout="compact")
        session.save(after.image, "wine-strip-dragged", crop=after.window.grown(8))
        self.assertIn(after.reading.seconds(), range(before - 6, before + 1), "the count started over")

        self.assertTrue(program.is_running(), program.log())

    def test_a_link_goes_to_the_default_browser(self):
        # Windows hands the address to the default browser; Wine's stand-in for it calls the host's
        # xdg-open, which the harness records.
        program, wid = self.open_strip()
        panel = self.open_panel(wid)
        self.panel_click(panel, MORE_LINK)
        wait_until(lambda: program.browser_calls(), 15, message="the browser to be asked for the address")
        self.assertEqual(program.browser_calls(), [MORE_URL])
        self.assertTrue(program.is_running(), program.log())


class WindowsDamagedRegistryTest(WineTestCase):

    def test_damaged_values_start_time_and_quit(self):
        session, prefix = self.session, self.prefix
        # (label, values put in the registry: an int is a REG_DWORD, the exit counter stored after the run)
        cases = [
            ("numbers where texts belong", {"left": 6000, "top": 3000, "time": 12, "cs": 7}, "8"),
            # A "top" beyond 32 bits, and a "time" beyond a double's range, end the program with the
            # overflow error's box (the rules shared with Linux), so those two hold texts it can read.
            ("a 1 MiB text", {"left": "x" * MIB, "top": "2460", "time": "x" * MIB, "cs": "7" * MIB}, "1"),
            ("1e309", {"left": "1e309", "top": "2460", "time": "12", "cs": "1e309"}, "1"),
        ]
        for label, values, counted in cases:
            with self.subTest(label):
                prefix.write_settings(values)
                program, wid = self.open_strip()
                session.wait_reading(wid, is_overtime, timeout=15)
                panel = self.open_panel(wid)
                wid = self.start_timing(panel, "1")
                timed = session.wait_reading(wid, is_green, timeout=5, layout="compact")
                self.snapshot(f"wine-damaged-{label}", image=timed.image)
                self.choose(self.open_menu(program, wid), MENU_CLOSE)
                self.wait_exit(program)
                # Everything the run wrote is a text again.
                stored = prefix.settings()
                self.assertEqual(stored.get("time"), "1")
                self.assertEqual(stored.get("cs"), counted)


if __name__ == "__main__":
    unittest.main()

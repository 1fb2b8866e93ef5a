"""Dragging the strip with a pointer that moves in big jumps, as a fast hand or a tablet pen does: the
strip ends exactly where the pointer puts it, and a double click stores that place."""

import time

from presenter import TWIPS, Presenter, is_green, is_overtime
from talvex_e2e import Rect, TalvexTestCase, wait_until


class BigStepDragTest(Presenter, TalvexTestCase):

    def test_strip_follows_a_pointer_that_jumps(self):
        session = self.session
        program, wid = self.open_strip()
        # (dx, dy) of the whole drag and the number of pointer events it takes: one jump of hundreds of
        # pixels, a few jumps of a hundred and more, and jumps of 40 to 50 pixels.
        drags = [((300, 200), 1), ((-260, 120), 3), ((-40, -300), 6)]
        for (dx, dy), steps in drags:
            with self.subTest(dx=dx, dy=dy, steps=steps):
                start = session.geometry(wid)
                grab = self.strip_point(wid)
                session.drag(grab, (grab[0] + dx, grab[1] + dy), steps=steps)
                moved = Rect(start.x + dx, start.y + dy, start.w, start.h)
                wait_until(lambda: session.geometry(wid) == moved, 3,
                           message=f"the strip at {moved}, not {session.geometry(wid)}")
                time.sleep(0.6)  # past the double-click interval before the next press

        final = session.geometry(wid)
        self.open_panel(wid)
        self.assertEqual((program.settings()["left"], program.settings()["top"]),
                         (str(final.x * TWIPS), str(final.y * TWIPS)))

    def test_a_drag_mid_talk_keeps_the_count(self):
        """The count goes on from where it was after a drag, in overtime and counting down alike (a click
        would restart it from the preset: 00:00:01 before any start, 00:29:59 here)."""
        program, wid = self.open_strip()
        self.drag_and_check("overtime", wid, "wide", lambda r: is_overtime(r) and r.seconds() >= 3, up=True)
        wid = self.start_timing(self.open_panel(wid), "30")
        self.drag_and_check("countdown", wid, "compact", lambda r: is_green(r) and r.seconds() <= 30 * 60 - 4,
                            up=False)

    def drag_and_check(self, what, wid, layout, ready, up):
        session = self.session
        before = session.wait_reading(wid, ready, timeout=15, layout=layout)
        start = session.geometry(wid)
        grab = self.strip_point(wid)
        session.drag(grab, (grab[0] + 120, grab[1] + 60), steps=6)
        moved = Rect(start.x + 120, start.y + 60, start.w, start.h)
        wait_until(lambda: session.geometry(wid) == moved, 3,
                   message=f"the strip at {moved}, not {session.geometry(wid)}")
        # Two ticks past the release: a restart would show by then.
        time.sleep(2.2)
        after = session.read_timer(wid, layout)
        self.snapshot(f"{what}-after-drag", crop=after.window.grown(8), scale=3, image=after.image)
        self.assertEqual(after.reading.colour, before.reading.colour, after.reading.describe())
        ran = (after.reading.seconds() - before.reading.seconds()) * (1 if up else -1)
        elapsed = after.at - before.at
        # Generous for a loaded machine, which may draw a tick late, but never backwards.
        self.assertTrue(1 <= ran <= elapsed + 2,
                        f"{what}: {before.reading.text}, then {after.reading.text} {elapsed:.1f}s later")

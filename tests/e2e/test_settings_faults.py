"""Settings writes where things go wrong underneath: a nearly full disk, a lock file left behind or held by
another copy, a settings file that is a link. The file keeps every key it held or gets the new content
whole, the presenter never waits on the store, and a link is written through."""

import fcntl
import os
import socket
import subprocess
import threading
import time
import unittest
from pathlib import Path

from presenter import EXIT_BUTTON, TWIPS, Presenter, is_green, is_overtime
from talvex_e2e import SETTINGS_FILE, TalvexTestCase, read_settings, wait_until

# Another program's section and all four of ours, as a presenter's file holds them after a few talks.
HELD = b"[other]\nkeep=me\n[quorvy]\ncs=3\nleft=4200\ntime=9\ntop=2460\n"
BLOCK = 4096

# A stale lock once held a write up for half a minute; a step that waits on the store takes a blink, or at
# most the short wait for a lock another copy holds. Generous, for a loaded machine.
STALL = 5.0


class SettingsFaultsTest(Presenter, TalvexTestCase):

    def store_with(self, content: bytes, store: Path | None = None) -> Path:
        store = store or self.session.fresh_store()
        (store / SETTINGS_FILE).write_bytes(content)
        return store

    def small_disk(self, room: int) -> Path:
        """A settings folder on a 64 KiB file system filled up to `room` bytes, holding HELD."""
        if os.geteuid() != 0:
            self.skipTest("mounting a small file system needs root")
        store = self.session.fresh_store()
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k,mode=0755", "tmpfs", str(store)],
                                 capture_output=True, text=True)
        if mounted.returncode != 0:
            self.skipTest(f"no small file system: {mounted.stderr.strip()}")
        self.addCleanup(subprocess.run, ["umount", "-l", str(store)], check=False)
        self.store_with(HELD, store)
        with open(store / "filler", "wb", buffering=0) as filler:
            try:
                while True:
                    filler.write(b"x" * BLOCK)
            except OSError:
                pass
            filler.truncate(max(0, filler.tell() - room))
        return store

    def timed_panel(self, wid) -> tuple[int, float]:
        began = time.monotonic()
        panel = self.open_panel(wid)
        return panel, time.monotonic() - began

    # -- a nearly full disk ----------------------------------------------------------------------

    def test_a_nearly_full_disk_never_shortens_the_file(self):
        session = self.session
        # (room left, whether there is room for the new file): it needs a block, and its lock another.
        for room, fits in ((0, False), (BLOCK, False), (2 * BLOCK, True)):
            with self.subTest(room=room):
                store = self.small_disk(room)
                path = store / SETTINGS_FILE
                program = self.start_talvex(config_home=store)
                wid = session.wait_window("Form1")
                session.wait_reading(wid, is_overtime, timeout=3)

                def holds(**changed):
                    # Every key it held, or the new content whole; never anything in between.
                    if not fits:
                        self.assertEqual(path.read_bytes(), HELD)
                        return
                    self.assertEqual(read_settings(store, section="other"), {"keep": "me"})
                    expected = {"cs": "3", "left": "4200", "time": "9", "top": "2460", **changed}
                    self.assertEqual(read_settings(store), expected)

                panel = self.open_panel(wid)
                self.assertEqual(self.panel_text(), "9")
                holds()
                wid = self.start_timing(panel, "0.05")
                # The strip counts the new time whether or not it could be stored.
                session.wait_reading(wid, is_green, timeout=2.5, layout="compact")
                holds(time="0.05")
                self.leave_by_menu(program, wid)
                self.assertEqual(program.wait(5), 0, program.log())
                holds(time="0.05", cs="4")
                self.assertEqual(sorted(p.name for p in store.iterdir()), sorted([SETTINGS_FILE, "filler"]))

    # -- locks -----------------------------------------------------------------------------------

    def test_a_lock_left_by_a_crash_or_an_ended_copy_is_taken_over_at_once(self):
        session = self.session
        ended = subprocess.Popen(["true"])
        ended.wait()
        cases = [("empty", b""),
                 ("owner ended", f"{ended.pid}\ntalvex\n{socket.gethostname()}\n".encode())]
        for label, lock in cases:
            with self.subTest(label):
                store = self.store_with(b"[other]\nkeep=me\n[quorvy]\ntime=9\n")
                (store / f"{SETTINGS_FILE}.lock").write_bytes(lock)
                program = self.start_talvex(config_home=store)
                wid = session.wait_window("Form1")
                session.wait_reading(wid, is_overtime, timeout=3)
                panel, waited = self.timed_panel(wid)
                # Seconds, not half a minute: the strip's place is stored without waiting for the lock.
                self.assertLess(waited, STALL)
                self.assertEqual(read_settings(store), {"time": "9", "left": "4200", "top": "2460"})
                self.assertEqual(read_settings(store, section="other"), {"keep": "me"})
                began = time.monotonic()
                self.panel_click(panel, EXIT_BUTTON)
                self.assertEqual(program.wait(5), 0, program.log())
                self.assertLess(time.monotonic() - began, STALL)
                self.assertEqual(read_settings(store)["cs"], "1")
                self.assertFalse((store / f"{SETTINGS_FILE}.lock").exists())

    def test_a_lock_another_running_copy_holds_delays_briefly_then_the_step_fails(self):
        session = self.session
        store = self.store_with(HELD)
        path = store / SETTINGS_FILE
        # The other copy: a running process named in the lock, which holds the lock open and keeps it fresh
        # as one that is saving right now would.
        owner = subprocess.Popen(["sleep", "600"])
        self.addCleanup(owner.wait)
        self.addCleanup(owner.kill)
        lock = open(store / f"{SETTINGS_FILE}.lock", "wb")
        self.addCleanup(lock.close)
        lock.write(f"{owner.pid}\nsleep\n{socket.gethostname()}\n".encode())
        lock.flush()
        fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        done = threading.Event()
        self.addCleanup(done.set)

        def keep_fresh():
            while not done.wait(0.5):
                os.utime(lock.fileno())

        threading.Thread(target=keep_fresh, daemon=True).start()

        program = self.start_talvex(config_home=store)
        wid = session.wait_window("Form1")
        session.wait_reading(wid, is_overtime, timeout=3)
        panel, waited = self.timed_panel(wid)
        self.assertLess(waited, STALL)
        self.assertEqual(path.read_bytes(), HELD, "the place could not be stored, and nothing else is lost")
        wid = self.start_timing(panel, "0.05")
        session.wait_reading(wid, is_green, timeout=2.5, layout="compact")
        self.snapshot("counting-while-another-copy-holds-the-lock", crop=session.geometry(wid).grown(20), scale=2)
        self.assertEqual(path.read_bytes(), HELD)
        began = time.monotonic()
        self.leave_by_menu(program, wid)
        self.assertEqual(program.wait(5), 0, program.log())
        self.assertLess(time.monotonic() - began, STALL)
        self.assertEqual(path.read_bytes(), HELD)

    # -- a link ----------------------------------------------------------------------------------

    def test_a_dangling_link_gets_its_target_written_and_stays_a_link(self):
        session = self.session
        store = session.fresh_store()
        dotfiles = store.parent / f"{store.name}-dotfiles"
        dotfiles.mkdir()
        link = store / SETTINGS_FILE
        link.symlink_to(dotfiles / SETTINGS_FILE)
        program, wid = self.open_strip(store)
        session.wait_reading(wid, is_overtime, timeout=3)
        # A place of the presenter's own, so that the next start shows whether it was stored.
        x, y = self.strip_point(wid)
        session.drag((x, y), (x, y + 100))
        wait_until(lambda: session.geometry(wid).y == 164 + 100, 3, message="the strip to move")
        panel = self.open_panel(wid)
        wid = self.start_timing(panel, "0.05")
        session.wait_reading(wid, is_green, timeout=2.5, layout="compact")
        self.leave_by_menu(program, wid)
        self.assertEqual(program.wait(5), 0, program.log())
        self.assertTrue(link.is_symlink())
        self.assertEqual(os.readlink(link), str(dotfiles / SETTINGS_FILE))
        self.assertEqual(read_settings(dotfiles),
                         {"left": "4200", "top": str((164 + 100) * TWIPS), "time": "0.05", "cs": "1"})

        # The next start finds the place through the link.
        program, wid = self.open_strip(store)
        self.assertEqual(session.geometry(wid).y, 164 + 100)
        self.leave_by_menu(program, wid)
        self.assertEqual(program.wait(5), 0, program.log())
        self.assertTrue(link.is_symlink())
        self.assertEqual(read_settings(dotfiles)["cs"], "2")

if __name__ == "__main__":
    unittest.main()

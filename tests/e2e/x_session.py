"""The X session of the end-to-end tests: Xvfb on a free display, a window manager on it (openbox, fluxbox
or i3), a browser stand-in on PATH, the program started with a settings store of its own, and the mouse,
keyboard and screenshots through xdotool and ImageMagick."""

from __future__ import annotations

import atexit
import dataclasses
import os
import re
import resource
import select
import signal
import subprocess
import tempfile
import time
from pathlib import Path
from typing import Callable, Optional, Sequence

from desktop_session import DesktopSession
from harness import HarnessError, artifacts_dir, safe_name, talvex_exe, wait_until
from images import Image, Rect
from processes import TalvexProcess, die_with_parent, kill_group
from strip_reader import StripReading, read_strip
from xlib_calls import NET_WM_STATE_ADD, XConnection

SCREEN_WIDTH = 1280
SCREEN_HEIGHT = 800

# Names under which a desktop program may look for a web browser; all record instead of browsing.
BROWSER_NAMES = ("xdg-open", "x-www-browser", "www-browser", "sensible-browser", "firefox", "chromium",
                 "chromium-browser", "google-chrome", "gnome-open", "kde-open")

IMPORT = "/usr/bin/import"  # ImageMagick by absolute path: a stand-in of its tools may come first on PATH


_live_sessions: "set[XSession]" = set()


@atexit.register
def _stop_leftover_sessions() -> None:
    for session in list(_live_sessions):
        session.stop()


# Window managers a session can run, each with the least configuration that starts it on its own.
WINDOW_MANAGERS = ("openbox", "fluxbox", "i3")

# fluxbox reads its settings from $HOME/.fluxbox and would write a default set there; one workspace and
# the toolbar (its taskbar) as a new user has them, and the rest left to its defaults.
FLUXBOX_INIT = """\
session.screen0.workspaces: 1
session.screen0.toolbar.visible: true
"""

# Debian's /etc/i3/config would start a bar, a screen locker and the session's autostart programs; the
# default keys are not needed.
I3_CONFIG = """\
# i3 config file (v4)
font pango:monospace 8
"""


class XSession(DesktopSession):
    """Xvfb on a free display, a window manager on it (openbox unless told otherwise), a temporary
    folder, and helpers to act on it."""

    def __init__(self, width: int = SCREEN_WIDTH, height: int = SCREEN_HEIGHT, depth: int = 24,
                 window_manager: str = "openbox"):
        if window_manager not in WINDOW_MANAGERS:
            raise ValueError(f"unknown window manager {window_manager!r}; one of {WINDOW_MANAGERS}")
        super().__init__()
        self.window_manager = window_manager
        self.size = (width, height, depth)
        self.display: Optional[str] = None
        self.xvfb: Optional[subprocess.Popen] = None
        self.wm: Optional[subprocess.Popen] = None
        self.bin_dir: Optional[Path] = None
        self.browser_record: Optional[Path] = None
        # How the program is started, when not as TALVEX_EXE itself: an object whose
        # command(args) gives the command line and the environment it needs (wine.WinePrefix).
        self.launcher = None

    # -- life cycle ---------------------------------------------------------------------------

    def start(self) -> "XSession":
        _live_sessions.add(self)
        return super().start()

    def stop(self) -> None:
        super().stop()
        _live_sessions.discard(self)

    def _start(self) -> None:
        self.tmp = Path(tempfile.mkdtemp(prefix="talvex-e2e-"))
        self._start_xvfb()
        self._start_window_manager()
        self._make_browser_stand_in()

    def _stop(self) -> None:
        if self.wm is not None:
            kill_group(self.wm)
            self.wm = None
        if self.xvfb is not None:
            kill_group(self.xvfb)
            self.xvfb = None

    def _spawn(self, argv: Sequence[str], env: Optional[dict] = None, log: Optional[Path] = None,
               preexec: Optional[Callable[[], None]] = None, **kwargs) -> subprocess.Popen:
        def prepare() -> None:
            die_with_parent()
            if preexec is not None:
                preexec()

        return self._popen(argv, env if env is not None else self.env(), log, prepare, **kwargs)

    def _start_xvfb(self) -> None:
        width, height, depth = self.size
        read_fd, write_fd = os.pipe()
        try:
            with open(self.tmp / "xvfb.log", "wb") as log:
                self.xvfb = subprocess.Popen(
                    ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{width}x{height}x{depth}",
                     "-nolisten", "tcp", "-noreset"],
                    stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                    pass_fds=(write_fd,), start_new_session=True, preexec_fn=die_with_parent)
            os.close(write_fd)
            write_fd = -1
            number = b""
            deadline = time.monotonic() + 15
            while not number.endswith(b"\n"):
                remaining = deadline - time.monotonic()
                if remaining <= 0 or self.xvfb.poll() is not None:
                    raise HarnessError("Xvfb did not report a display: "
                                       + (self.tmp / "xvfb.log").read_text(errors="replace"))
                ready, _, _ = select.select([read_fd], [], [], remaining)
                if ready:
                    chunk = os.read(read_fd, 64)
                    if not chunk:
                        raise HarnessError("Xvfb closed the display pipe without a number")
                    number += chunk
            self.display = ":" + number.decode().strip()
        finally:
            os.close(read_fd)
            if write_fd >= 0:
                os.close(write_fd)
        wait_until(lambda: self.run(["xprop", "-root", "_NET_SUPPORTED"], check=False).returncode == 0,
                   10, message=f"Xvfb on {self.display} to accept clients")

    def _start_window_manager(self) -> None:
        name = self.window_manager
        wm_config = self.tmp / "wm-config"
        wm_config.mkdir()
        env = {"XDG_CONFIG_HOME": str(wm_config)}
        if name == "openbox":
            argv = ["openbox", "--sm-disable"]
        elif name == "fluxbox":
            home = self.tmp / "wm-home"
            (home / ".fluxbox").mkdir(parents=True)
            (home / ".fluxbox" / "init").write_text(FLUXBOX_INIT)
            for empty in ("keys", "apps", "startup", "menu"):
                (home / ".fluxbox" / empty).write_text("")
            env["HOME"] = str(home)
            argv = ["fluxbox", "-rc", str(home / ".fluxbox" / "init")]
        else:
            config = wm_config / "i3.config"
            config.write_text(I3_CONFIG)
            argv = ["i3", "-c", str(config)]
        log = self.tmp / f"{name}.log"
        self.wm = self._spawn(argv, env=self.env(env), log=log)

        def managing() -> bool:
            if self.wm.poll() is not None:
                raise HarnessError(f"{name} exited: " + log.read_text(errors="replace"))
            out = self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False).stdout
            return "window id #" in out

        wait_until(managing, 15, message=f"{name} to manage windows")
        self._wait_until_windows_are_taken_in()

    def _wait_until_windows_are_taken_in(self) -> None:
        """Maps probe windows until the window manager takes one in. It announces itself before it
        handles every request: openbox and fluxbox now and then never manage a window mapped in between."""
        name = self.window_manager
        deadline = time.monotonic() + 15
        with self.xlib() as x:
            while True:
                probe = x.lib.XCreateSimpleWindow(x.dpy, x.root, 0, 0, 16, 16, 0, 0, 0)
                x.lib.XMapRaised(x.dpy, probe)
                x.lib.XSync(x.dpy, 0)
                try:
                    wait_until(lambda: probe in self.managed_windows(), 2, message=f"{name} to take in a window")
                    taken_in = True
                except HarnessError:
                    taken_in = False
                x.lib.XDestroyWindow(x.dpy, probe)
                x.lib.XSync(x.dpy, 0)
                if taken_in:
                    wait_until(lambda: probe not in self.managed_windows(), 5,
                               message=f"{name} to let go of a destroyed window")
                    return
                if time.monotonic() >= deadline:
                    raise HarnessError(f"{name} took in no window within 15 s")

    def _make_browser_stand_in(self) -> None:
        self.bin_dir = self.tmp / "bin"
        self.bin_dir.mkdir()
        self.browser_record = self.tmp / "browser-calls.txt"
        script = ("#!/bin/sh\n"
                  "# Records what would have been opened, instead of opening it.\n"
                  f"printf '%s\\n' \"$*\" >> \"${{TALVEX_E2E_BROWSER_RECORD:-{self.browser_record}}}\"\n")
        for name in BROWSER_NAMES:
            path = self.bin_dir / name
            path.write_text(script)
            path.chmod(0o755)

    # -- environment and commands -------------------------------------------------------------

    def env(self, overrides: Optional[dict] = None) -> dict:
        env = dict(os.environ)
        # Keep the program and the tools on this display only, away from any desktop session.
        for name in ("WAYLAND_DISPLAY", "XAUTHORITY", "SESSION_MANAGER", "DBUS_SESSION_BUS_ADDRESS",
                     "QT_QPA_PLATFORMTHEME", "DESKTOP_SESSION", "XDG_CURRENT_DESKTOP", "XDG_SESSION_TYPE"):
            env.pop(name, None)
        env["DISPLAY"] = self.display or ""
        env["QT_QPA_PLATFORM"] = "xcb"
        env["NO_AT_BRIDGE"] = "1"
        if self.tmp is not None:
            runtime = self.tmp / "runtime"
            runtime.mkdir(mode=0o700, exist_ok=True)
            env["XDG_RUNTIME_DIR"] = str(runtime)
        if self.bin_dir is not None:
            env["PATH"] = f"{self.bin_dir}{os.pathsep}{env.get('PATH', '/usr/bin:/bin')}"
            env["BROWSER"] = str(self.bin_dir / "xdg-open")
        return self._overridden(env, overrides)

    def run(self, argv: Sequence[str], check: bool = True, timeout: float = 20,
            input: Optional[bytes] = None, text: bool = True) -> subprocess.CompletedProcess:
        """Runs an X client on this display to completion."""
        result = subprocess.run(list(argv), env=self.env(), input=input, capture_output=True,
                                timeout=timeout, text=text)
        return self._checked(argv, result, check)

    def spawn_client(self, argv: Sequence[str]) -> subprocess.Popen:
        """Starts another X client (e.g. xclock to cover the timer); ended with the session."""
        process = self._spawn(argv, log=self.tmp / "clients.log")
        self.clients.append(process)
        return process

    # -- the program --------------------------------------------------------------------------

    def fresh_store(self) -> Path:
        """An empty folder to serve as XDG_CONFIG_HOME: no settings from an earlier run."""
        self._stores += 1
        store = self.tmp / f"store-{self._stores}"
        store.mkdir()
        return store

    def start_talvex(self, args: Sequence[str] = (), config_home: Optional[os.PathLike] = None,
                     env: Optional[dict] = None, file_size_limit: Optional[int] = None) -> TalvexProcess:
        """Starts the program; file_size_limit (bytes) makes every file it writes stop there, as a full
        disk would (the signal that would otherwise end it is ignored, so writes just fail)."""
        if self.launcher is not None:
            argv, launch_env = self.launcher.command(args)
        else:
            argv, launch_env = [talvex_exe(), *args], {}
        preexec = None
        if file_size_limit is not None:
            def preexec() -> None:
                signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
                resource.setrlimit(resource.RLIMIT_FSIZE, (file_size_limit, file_size_limit))
        store = Path(config_home) if config_home is not None else self.fresh_store()
        log = store.parent / f"{store.name}-talvex.log"
        record = store.parent / f"{store.name}-browser-calls.txt"
        overrides = {"XDG_CONFIG_HOME": str(store), "TALVEX_E2E_BROWSER_RECORD": str(record)}
        overrides.update(launch_env)
        overrides.update(env or {})
        popen = self._spawn(argv, env=self.env(overrides), log=log, cwd=str(store.parent), preexec=preexec)
        program = TalvexProcess(popen, store, log, record)
        self.programs.append(program)
        return program

    def xprop(self, wid: Optional[int], prop: str) -> Optional[str]:
        """The value text of one property (after '=' or ':'), or None when the window has none."""
        target = ["-root"] if wid is None else ["-id", str(wid)]
        result = self.run(["xprop", *target, prop], check=False)
        out = result.stdout.strip("\n")
        if result.returncode != 0 or not out or "not found" in out or "no such atom" in out:
            return None
        # "NAME(TYPE) = value" on one line, or "NAME(TYPE):" followed by indented lines.
        match = re.match(r"^[^\s=:(]+(?:\([^)]*\))?\s*(=|:)\s?(.*)$", out, re.S)
        return match.group(2).strip() if match else out.strip()

    def xprop_atoms(self, wid: Optional[int], prop: str) -> list[str]:
        value = self.xprop(wid, prop)
        return [] if value is None else [a.strip() for a in value.split(",") if a.strip()]

    def net_wm_state(self, wid: int) -> list[str]:
        return self.xprop_atoms(wid, "_NET_WM_STATE")

    def window_types(self, wid: int) -> list[str]:
        return self.xprop_atoms(wid, "_NET_WM_WINDOW_TYPE")

    def window_property(self, wid: int, prop: str) -> Optional[int]:
        """A WINDOW property such as WM_TRANSIENT_FOR, or None when the window has none."""
        match = re.search(r"0x[0-9a-fA-F]+", self.xprop(wid, prop) or "")
        return int(match.group(0), 16) if match else None

    def wm_class(self, wid: int) -> tuple[str, str]:
        value = self.xprop(wid, "WM_CLASS") or ""
        parts = re.findall(r'"((?:[^"\\]|\\.)*)"', value)
        return (parts[0], parts[1]) if len(parts) >= 2 else ("", "")

    def window_title(self, wid: int) -> str:
        return self.run(["xdotool", "getwindowname", str(wid)]).stdout.rstrip("\n")

    def active_window(self) -> Optional[int]:
        result = self.run(["xdotool", "getactivewindow"], check=False)
        return int(result.stdout) if result.returncode == 0 and result.stdout.strip().isdigit() else None

    def activate(self, wid: int) -> None:
        self.run(["xdotool", "windowactivate", "--sync", str(wid)], check=False, timeout=10)

    def stacking_order(self) -> list[int]:
        """Managed windows bottom to top, as the window manager stacks them (see server_stacking_order)."""
        out = self.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"], check=False).stdout
        return [int(h, 16) for h in re.findall(r"0x[0-9a-fA-F]+", out)]

    def xlib(self) -> XConnection:
        return XConnection(self.display or "")

    def server_stacking_order(self) -> list[int]:
        """The root's children bottom to top, as the X server stacks them.

        Unlike _NET_CLIENT_LIST_STACKING this includes override-redirect windows, which the window
        manager neither lists nor stacks. Managed windows appear as their window manager frames.
        """
        with self.xlib() as x:
            return x.children()

    def stacked_above(self, upper: int, lower: int) -> bool:
        """Whether window `upper` lies above window `lower` on the screen (compared by their top-levels)."""
        order = self.server_stacking_order()
        return order.index(self.toplevel(upper)) > order.index(self.toplevel(lower))

    def make_fullscreen(self, wid: int, timeout: float = 5) -> Rect:
        """Asks the window manager to make a client full screen and waits until it covers the screen."""
        with self.xlib() as x:
            x.send_wm_state(wid, NET_WM_STATE_ADD, "_NET_WM_STATE_FULLSCREEN")
        screen = Rect(0, 0, self.size[0], self.size[1])
        # Measured on the window manager's frame: i3 keeps a one-pixel border of its own around the client.
        wait_until(lambda: (self.frame_geometry(wid) == screen
                            and "_NET_WM_STATE_FULLSCREEN" in self.net_wm_state(wid)),
                   timeout, message=f"window {wid} to fill the screen")
        return screen

    def input_focus(self) -> int:
        """The window that has the keyboard focus (X's own notion, not the window manager's)."""
        with self.xlib() as x:
            return x.input_focus()

    def selection_text(self, selection: str = "CLIPBOARD") -> Optional[str]:
        with self.xlib() as x:
            return x.selection_text(selection)

    # -- mouse and keyboard -------------------------------------------------------------------

    def _xdotool(self, *args: str) -> None:
        self.run(["xdotool", *args])

    def window_under_pointer(self) -> int:
        """The top-level window the pointer is over, as the server sees it."""
        out = self.run(["xdotool", "getmouselocation", "--shell"]).stdout
        return int(dict(re.findall(r"^(\w+)=(-?\d+)$", out, re.M)).get("WINDOW", 0))

    def mouse_position(self) -> tuple[int, int]:
        out = self.run(["xdotool", "getmouselocation", "--shell"]).stdout
        values = dict(re.findall(r"^(\w+)=(-?\d+)$", out, re.M))
        return int(values["X"]), int(values["Y"])

    def move(self, x: int, y: int) -> None:
        # Not "mousemove --sync": it waits for a motion that never comes when the pointer is
        # already there or the target lies off the screen.
        self._xdotool("mousemove", str(x), str(y))
        target = (min(max(x, 0), self.size[0] - 1), min(max(y, 0), self.size[1] - 1))
        wait_until(lambda: self.mouse_position() == target, 3, interval=0.01,
                   message=f"the pointer to reach {target}")

    def click(self, x: int, y: int, button: int = 1) -> None:
        self.move(x, y)
        self._xdotool("click", str(button))

    def double_click(self, x: int, y: int, delay_ms: int = 80) -> None:
        self.move(x, y)
        self._xdotool("click", "--repeat", "2", "--delay", str(delay_ms), "1")

    def right_click(self, x: int, y: int) -> None:
        self.click(x, y, button=3)

    def press(self, button: int = 1) -> None:
        self._xdotool("mousedown", str(button))

    def release(self, button: int = 1) -> None:
        self._xdotool("mouseup", str(button))

    def drag(self, start: tuple[int, int], end: tuple[int, int], steps: int = 8, step_delay: float = 0.03,
             button: int = 1) -> None:
        """Presses at start, moves in steps with the button held, releases at end."""
        self.move(*start)
        self.press(button)
        try:
            for i in range(1, steps + 1):
                x = round(start[0] + (end[0] - start[0]) * i / steps)
                y = round(start[1] + (end[1] - start[1]) * i / steps)
                self.move(x, y)
                time.sleep(step_delay)
        finally:
            self.release(button)

    def type_text(self, text: str, delay_ms: int = 40) -> None:
        self._xdotool("type", "--delay", str(delay_ms), "--", text)

    def key(self, *keys: str) -> None:
        """Presses key combinations by X name, e.g. key("Return"), key("ctrl+a", "BackSpace")."""
        self._xdotool("key", "--clearmodifiers", "--delay", "40", *keys)

    # -- screenshots --------------------------------------------------------------------------

    def screenshot(self) -> Image:
        """The whole screen as RGB pixels."""
        # 8 bits a sample: ImageMagick would otherwise write 16-bit PPM, slow to read back here.
        result = self.run([IMPORT, "-display", self.display, "-window", "root", "-depth", "8", "ppm:-"],
                          text=False)
        return Image.from_ppm(result.stdout)

    def save(self, image: Image, name: str, crop: Optional[Rect] = None, scale: int = 1) -> Path:
        """Saves a PNG copy under TALVEX_ARTIFACTS; crop and scale make a small window readable."""
        if crop is not None:
            image = image.crop(crop)
        if scale > 1:
            image = image.scaled(scale)
        return image.save_png(artifacts_dir() / f"{safe_name(name)}.png")

    def read_timer(self, wid: int, layout: str = "wide") -> "TimedReading":
        """Screenshot and reading of the timer window now, stamped with the capture time."""
        rect = self.geometry(wid)
        before = time.monotonic()
        image = self.screenshot()
        after = time.monotonic()
        return TimedReading(read_strip(image, rect, layout), image, rect, (before + after) / 2, (after - before) / 2)

    def wait_reading(self, wid: int, predicate: Callable[[StripReading], bool], timeout: float = 5,
                     layout: str = "wide", interval: float = 0.05) -> "TimedReading":
        """Polls the strip until predicate(reading) holds; the error names the last reading seen."""
        deadline = time.monotonic() + timeout
        while True:
            current = self.read_timer(wid, layout)
            if predicate(current.reading):
                return current
            if time.monotonic() >= deadline:
                raise HarnessError(f"timed out after {timeout}s; last reading {current.reading.describe()}")
            time.sleep(interval)


@dataclasses.dataclass
class TimedReading:
    reading: StripReading
    image: Image
    window: Rect
    at: float          # time.monotonic() in the middle of the capture
    span: float = 0.0  # the capture happened within at ± span: a loaded machine takes its time


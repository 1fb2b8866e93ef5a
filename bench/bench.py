#!/usr/bin/env python3
"""Measures the timer beside a bare Qt window, both release builds, under Xvfb and openbox.

    bench/run.sh [--minutes 10] [--starts 20] [--ticks 120]     builds both, then runs this
    bench/run.sh --windows [--starts 20]                        the Windows builds under Wine (below)
    python3 bench/bench.py --exe build-bench/talvex --baseline build-bench/baseline/bare_window

The baseline (bench/bare_window.cpp) is a bare Qt Widgets program that shows pictures and no text, as
the strip does: one frameless 151x40 window that paints the time of day with the strip's green JPEG
digit pictures, and a 100 ms timer that repaints it when the second changes. Every figure is taken for
both in the same run and printed with the ratio timer / baseline, as a table on standard output and in
--out. It is a benchmark, not a test: no figure fails it.

Method. Nothing in either program is instrumented; everything is read from outside.
- The screen is read with XGetImage on the window's rectangle through one Xlib connection (a few
  hundred microseconds a read), so a frame counts once it has reached the X server's screen.
- Start-up: the clock is read just before the process is spawned; the rectangle is then read about
  every millisecond until it shows the first tick: seven-segment digits that read as a time other than
  the strip's design pictures' 22:22:22 (decoded as the end-to-end tests do; the baseline draws its
  digits in the strip's places). The process is then ended and the rectangle must be empty again
  before the next start. Timer and baseline starts alternate so that a busy moment of the machine hits
  both.
- Memory: Rss and Pss of /proc/PID/smaps_rollup, 5 s after the start and at the end of the ticking;
  the font files and fontconfig caches in /proc/PID/maps 5 s after the start (a text laid out maps
  them, and they stay mapped).
- CPU: utime + stime of /proc/PID/stat over the ticking period, as a share of one core. Wake-ups per
  second: voluntary context switches (a thread that went to sleep and was woken) over the same period,
  of the whole process and of each thread by its name (/proc/PID/task/*/status and comm; the main
  thread, which carries the program's name, is shown as "main"); involuntary ones (a running thread
  preempted) are shown apart, as they follow the machine's load rather than the program. Both programs
  tick side by side, at different places.
- Tick lag: for each of --ticks wall-clock seconds, the bench sleeps until 30 ms before the second
  changes, then reads both rectangles every half millisecond until each has changed; the lag is the
  time of the first read that shows the change minus the second's start (time.time(): the same
  CLOCK_REALTIME the programs read). It includes painting and the X server's work, and the reading
  granularity (about 0.5 ms). This runs within the ticking period; reads cost the X server, not the
  measured processes.
- Size: the executable after `strip`.

Windows mode (--windows, `bench/run.sh --windows`): talvex.exe of scripts/build-windows.sh and the bare
window cross-built with the same static Qt, both run through Wine (one prefix for both, its server kept
running) on Xvfb and openbox. On Windows the bare window is a frameless, stay-on-top Qt::Tool window, as
the strip is: a Qt::Window makes Qt probe Direct3D 9, which under Wine loads a software renderer, so the
two would not compare like with like. For --starts rounds, alternating: start-up until the window is
mapped (the X window of its title is viewable, polled every 20 ms), and Rss and Pss of the process 5 s
after its start; then it is ended through Wine (taskkill). Size: the executable after MinGW's strip.
"""

from __future__ import annotations

import argparse
import ctypes
import datetime
import math
import os
import platform
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path
from typing import Callable, Optional

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
import talvex_e2e as e2e  # noqa: E402

TIMER_RECT = e2e.Rect(280, 164, 151, 40)   # where the timer opens without stored settings
BASELINE_SIDE_BY_SIDE = e2e.Rect(280, 400, 151, 40)  # the baseline's place while both tick
FIRST_FRAME_TIMEOUT = 15.0


# ---------------------------------------------------------------------------------------------
# Reading the screen

class _XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage; the rest is never touched here.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


Z_PIXMAP = 2
ALL_PLANES = 0xFFFFFFFF


class ScreenReader:
    """One Xlib connection that reads rectangles of the root window as raw 32-bit pixels."""

    def __init__(self, display: str):
        self.lib = e2e.libx11()
        self.lib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                       ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.lib.XGetImage.restype = ctypes.POINTER(_XImage)
        self.lib.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
        self.connection = e2e.XConnection(display)

    def close(self) -> None:
        self.connection.close()

    def read(self, rect: e2e.Rect) -> bytes:
        image = self.lib.XGetImage(self.connection.dpy, self.connection.root, rect.x, rect.y, rect.w, rect.h,
                                   ALL_PLANES, Z_PIXMAP)
        if not image:
            raise e2e.HarnessError(f"XGetImage failed for {rect}")
        try:
            header = image.contents
            if header.bits_per_pixel != 32:
                raise e2e.HarnessError(f"expected a 32-bit screen, got {header.bits_per_pixel} bits a pixel")
            stride = header.bytes_per_line
            blob = ctypes.string_at(header.data, stride * rect.h)
            if stride != rect.w * 4:
                blob = b"".join(blob[y * stride:y * stride + rect.w * 4] for y in range(rect.h))
            return blob
        finally:
            self.lib.XDestroyImage(image)


def to_image(raw: bytes, rect: e2e.Rect) -> e2e.Image:
    """Raw little-endian 32-bit pixels (blue, green, red, pad) as the harness's RGB picture."""
    rgb = bytearray(rect.w * rect.h * 3)
    rgb[0::3] = raw[2::4]
    rgb[1::3] = raw[1::4]
    rgb[2::3] = raw[0::4]
    return e2e.Image(rect.w, rect.h, bytes(rgb))


def shows_timer_tick(raw: bytes, rect: e2e.Rect) -> bool:
    reading = e2e.read_strip(to_image(raw, rect), e2e.Rect(0, 0, rect.w, rect.h))
    return reading.valid() and reading.colour != "mixed" and reading.text != "22:22:22"


# ---------------------------------------------------------------------------------------------
# The two programs

class Subject:
    def __init__(self, name: str, exe: Path, argv: list[str], first_frame: Callable[[bytes, e2e.Rect], bool]):
        self.name = name
        self.exe = exe
        self.argv = argv
        self.first_frame = first_frame
        self.title = ""  # the window's title, where the start-up is the window's mapping


def spawn(session: e2e.XSession, argv: list[str], log: Path) -> subprocess.Popen:
    # A fresh settings folder each time: the timer starts as on a first run, at its design place.
    env = session.env({"XDG_CONFIG_HOME": str(session.fresh_store())})
    with open(log, "ab") as out:
        return subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                                start_new_session=True)


def end(process: subprocess.Popen) -> None:
    e2e.kill_group(process)


def wait_first_frame(reader: ScreenReader, process: subprocess.Popen, rect: e2e.Rect,
                     shows: Callable[[bytes, e2e.Rect], bool], started: float) -> float:
    """Seconds from `started` (time.monotonic()) to the first read of `rect` that shows the first tick."""
    last = b""
    while True:
        before = time.monotonic()
        raw = reader.read(rect)
        after = time.monotonic()
        if raw != last:
            last = raw
            if shows(raw, rect):
                return (before + after) / 2 - started
        if after - started > FIRST_FRAME_TIMEOUT:
            raise e2e.HarnessError(f"no first frame within {FIRST_FRAME_TIMEOUT} s (exit code {process.poll()})")
        time.sleep(0.001)


def measure_starts(session: e2e.XSession, reader: ScreenReader, subjects: list[Subject], starts: int,
                   logs: Path) -> dict[str, list[float]]:
    empty = reader.read(TIMER_RECT)
    results: dict[str, list[float]] = {s.name: [] for s in subjects}
    for run in range(starts):
        for subject in subjects:
            began = time.monotonic()
            process = spawn(session, subject.argv, logs / f"{subject.name}-start.log")
            try:
                results[subject.name].append(1000 * wait_first_frame(reader, process, TIMER_RECT,
                                                                     subject.first_frame, began))
            finally:
                end(process)
            e2e.wait_until(lambda: reader.read(TIMER_RECT) == empty, 10, interval=0.02,
                           message=f"the place of {subject.name} to be empty again")
            time.sleep(0.2)
        print(f"  start {run + 1}/{starts}: " +
              ", ".join(f"{name} {values[-1]:.1f} ms" for name, values in results.items()), flush=True)
    return results


# ---------------------------------------------------------------------------------------------
# What /proc tells about a running process

def memory_kib(pid: int) -> dict[str, int]:
    values = {}
    for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
        key, _, rest = line.partition(":")
        if key in ("Rss", "Pss"):
            values[key] = int(rest.split()[0])
    return values


def cpu_seconds(pid: int) -> float:
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def thread_switches(pid: int) -> dict[str, tuple[int, int]]:
    """Voluntary and involuntary context switches of each thread, by the thread's name ("main" for the
    process's first thread); threads of the same name are added up."""
    totals: dict[str, tuple[int, int]] = {}
    for task in Path(f"/proc/{pid}/task").iterdir():
        try:
            name = "main" if task.name == str(pid) else (task / "comm").read_text().strip()
            voluntary = involuntary = 0
            for line in (task / "status").read_text().splitlines():
                if line.startswith("voluntary_ctxt_switches:"):
                    voluntary = int(line.split()[1])
                elif line.startswith("nonvoluntary_ctxt_switches:"):
                    involuntary = int(line.split()[1])
        except FileNotFoundError:  # a thread that ended just now
            continue
        before = totals.get(name, (0, 0))
        totals[name] = (before[0] + voluntary, before[1] + involuntary)
    return totals


def switch_rates(before: dict[str, tuple[int, int]], after: dict[str, tuple[int, int]],
                 seconds: float) -> dict[str, float]:
    """Per second over the period: "wakeups" (voluntary, the whole process), "preempted" (involuntary)
    and "wakeups:NAME" per thread. A thread that started within the period counts from zero."""
    rates = {"wakeups": 0.0, "preempted": 0.0}
    for name, (voluntary, involuntary) in after.items():
        voluntary0, involuntary0 = before.get(name, (0, 0))
        rates[f"wakeups:{name}"] = (voluntary - voluntary0) / seconds
        rates["wakeups"] += (voluntary - voluntary0) / seconds
        rates["preempted"] += (involuntary - involuntary0) / seconds
    return rates


def measure_tick_lags(reader: ScreenReader, rects: dict[str, e2e.Rect], ticks: int) -> dict[str, list[float]]:
    lags: dict[str, list[float]] = {name: [] for name in rects}
    for tick in range(ticks):
        boundary = math.floor(time.time()) + 1
        if boundary - time.time() < 0.05:
            boundary += 1
        time.sleep(max(0.0, boundary - 0.03 - time.time()))
        before = {name: reader.read(rect) for name, rect in rects.items()}
        waiting = set(rects)
        while waiting and time.time() < boundary + 1.2:
            for name in sorted(waiting):
                start = time.time()
                raw = reader.read(rects[name])
                if raw != before[name]:
                    at = (start + time.time()) / 2
                    if at < boundary:  # changed before the second did: not a tick of this second
                        before[name] = raw
                        continue
                    lags[name].append(1000 * (at - boundary))
                    waiting.discard(name)
            time.sleep(0.0005)
        for name in waiting:
            lags[name].append(float("nan"))
        if (tick + 1) % 20 == 0:
            print(f"  tick {tick + 1}/{ticks}", flush=True)
    return lags


def measure_running(session: e2e.XSession, reader: ScreenReader, timer: Subject, baseline: Subject,
                    minutes: float, ticks: int, logs: Path) -> dict[str, dict[str, float]]:
    rects = {timer.name: TIMER_RECT, baseline.name: BASELINE_SIDE_BY_SIDE}
    argvs = {timer.name: timer.argv,
             baseline.name: [*baseline.argv, str(BASELINE_SIDE_BY_SIDE.x), str(BASELINE_SIDE_BY_SIDE.y)]}
    shows = {timer.name: timer.first_frame, baseline.name: baseline.first_frame}
    processes: dict[str, subprocess.Popen] = {}
    started: dict[str, float] = {}
    figures: dict[str, dict[str, float]] = {name: {} for name in rects}
    try:
        for name in rects:
            started[name] = time.monotonic()
            processes[name] = spawn(session, argvs[name], logs / f"{name}-running.log")
            wait_first_frame(reader, processes[name], rects[name], shows[name], started[name])
        time.sleep(max(0.0, max(started.values()) + 5 - time.monotonic()))
        cpu0, switches0 = {}, {}
        for name, process in processes.items():
            for key, kib in memory_kib(process.pid).items():
                figures[name][f"{key}_5s"] = kib / 1024
            figures[name]["fonts_5s"] = len(e2e.mapped_fonts(process.pid))
            cpu0[name], switches0[name] = cpu_seconds(process.pid), thread_switches(process.pid)
        wall0 = time.monotonic()
        print(f"  ticking for {minutes:g} min, tick lag over the first {ticks} s", flush=True)
        lags = measure_tick_lags(reader, rects, ticks)
        time.sleep(max(0.0, wall0 + minutes * 60 - time.monotonic()))
        wall = time.monotonic() - wall0
        for name, process in processes.items():
            if process.poll() is not None:
                raise e2e.HarnessError(f"{name} ended while ticking (exit code {process.poll()})")
            figures[name]["cpu_percent"] = 100 * (cpu_seconds(process.pid) - cpu0[name]) / wall
            figures[name].update(switch_rates(switches0[name], thread_switches(process.pid), wall))
            for key, kib in memory_kib(process.pid).items():
                figures[name][f"{key}_end"] = kib / 1024
            figures[name]["lags"] = lags[name]  # type: ignore[assignment]
    finally:
        for process in processes.values():
            end(process)
    return figures


# ---------------------------------------------------------------------------------------------
# Figures and the table

def stripped_kib(exe: Path, strip: str = "strip") -> float:
    with tempfile.TemporaryDirectory() as folder:
        copy = Path(folder) / exe.name
        subprocess.run([strip, "-o", str(copy), str(exe)], check=True)
        return copy.stat().st_size / 1024


def percentile(values: list[float], share: float) -> float:
    """Nearest-rank percentile; NaN (a missed change) sorts last, so it shows in the high ranks."""
    ordered = sorted(values, key=lambda v: (math.isnan(v), v))
    return ordered[max(0, math.ceil(share * len(ordered)) - 1)]


def machine() -> str:
    model = "unknown CPU"
    for line in Path("/proc/cpuinfo").read_text().splitlines():
        if line.startswith("model name"):
            model = line.split(":", 1)[1].strip()
            break
    qt = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "libqt6core6"], capture_output=True,
                        text=True).stdout or "?"
    debian = Path("/etc/debian_version").read_text().strip() if Path("/etc/debian_version").exists() else "?"
    load = os.getloadavg()[0]
    return (f"{model}, {os.cpu_count()} cores, Linux {platform.release()}, Debian {debian}, Qt {qt}, "
            f"Xvfb + openbox; load average {load:.2f} at the start")


def table(starts: dict[str, list[float]], running: dict[str, dict[str, float]], sizes: dict[str, float],
          names: tuple[str, str], minutes: float) -> str:
    timer, baseline = names
    rows: list[tuple[str, Optional[float], Optional[float], str]] = []

    def row(label: str, fmt: str, get: Callable[[str], float]) -> None:
        rows.append((label, get(timer), get(baseline), fmt))

    row("start-up to first tick on screen, median (ms)", "{:.1f}", lambda n: statistics.median(starts[n]))
    row("start-up, interquartile range (ms)", "{:.1f}",
        lambda n: percentile(starts[n], 0.75) - percentile(starts[n], 0.25))
    row("start-up, fastest (ms)", "{:.1f}", lambda n: min(starts[n]))
    row("start-up, slowest (ms)", "{:.1f}", lambda n: max(starts[n]))
    row("resident set after 5 s (MiB)", "{:.1f}", lambda n: running[n]["Rss_5s"])
    row("proportional set after 5 s (MiB)", "{:.1f}", lambda n: running[n]["Pss_5s"])
    row("font files and fontconfig caches mapped after 5 s", "{:.0f}", lambda n: running[n]["fonts_5s"])
    row(f"resident set after {minutes:g} min (MiB)", "{:.1f}", lambda n: running[n]["Rss_end"])
    row(f"proportional set after {minutes:g} min (MiB)", "{:.1f}", lambda n: running[n]["Pss_end"])
    row(f"CPU over {minutes:g} min (% of one core)", "{:.3f}", lambda n: running[n]["cpu_percent"])
    row("wake-ups per second, whole process (voluntary context switches)", "{:.2f}",
        lambda n: running[n]["wakeups"])
    threads = sorted({key for n in names for key in running[n] if key.startswith("wakeups:")},
                     key=lambda key: (key != "wakeups:main", key))
    for key in threads:
        row(f"wake-ups per second, thread {key.split(':', 1)[1]}", "{:.2f}",
            lambda n, key=key: running[n].get(key))  # type: ignore[arg-type,return-value]
    row("preempted per second (involuntary context switches)", "{:.2f}", lambda n: running[n]["preempted"])
    lags = {n: running[n]["lags"] for n in names}
    count = len(lags[timer])  # type: ignore[arg-type]
    row(f"tick lag p50 over {count} ticks (ms)", "{:.1f}", lambda n: percentile(lags[n], 0.50))  # type: ignore
    row("tick lag p99 (ms)", "{:.1f}", lambda n: percentile(lags[n], 0.99))  # type: ignore[arg-type]
    row("tick lag max (ms)", "{:.1f}", lambda n: percentile(lags[n], 1.0))  # type: ignore[arg-type]
    row("executable, stripped (KiB)", "{:.0f}", lambda n: sizes[n])

    lines = [f"| figure | {timer} | {baseline} | ratio |", "|---|---:|---:|---:|"]
    for label, mine, theirs, fmt in rows:
        known = mine is not None and theirs is not None
        ratio = f"{mine / theirs:.2f}" if known and theirs and not math.isnan(theirs) and not math.isnan(mine) \
            else "-"
        fmt_mine = "-" if mine is None else fmt.format(mine)  # a thread the other program has alone
        fmt_theirs = "-" if theirs is None else fmt.format(theirs)
        lines.append(f"| {label} | {fmt_mine} | {fmt_theirs} | {ratio} |")
    return "\n".join(lines)


# ---------------------------------------------------------------------------------------------
# Windows mode

# A pause between one program's end and the next start.
WINE_SETTLE = 2.0


def wine_process_pid(process: subprocess.Popen, exe: Path) -> int:
    """The process that runs the Windows program: the one `wine` started, or one of its group."""
    name = exe.name.encode()
    candidates = [process.pid]
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                if os.getpgid(int(entry.name)) == process.pid:
                    candidates.append(int(entry.name))
            except (ProcessLookupError, PermissionError):
                continue
    for pid in candidates:
        try:
            if name in Path(f"/proc/{pid}/cmdline").read_bytes():
                return pid
        except OSError:
            continue
    raise e2e.HarnessError(f"no process of {exe.name} in the group of {process.pid}")


def measure_windows_starts(session: e2e.XSession, prefix, subjects: list[Subject],
                           starts: int, logs: Path) -> dict[str, dict[str, list[float]]]:
    env = session.env(prefix.env())
    results: dict[str, dict[str, list[float]]] = {s.name: {"start_ms": [], "Rss": [], "Pss": []} for s in subjects}
    for run in range(starts):
        for subject in subjects:
            began = time.monotonic()
            with open(logs / f"{subject.name}-windows.log", "ab") as out:
                process = subprocess.Popen(subject.argv, env=env, stdin=subprocess.DEVNULL, stdout=out,
                                           stderr=subprocess.STDOUT, start_new_session=True)
            try:
                e2e.wait_until(lambda: session.find_windows(subject.title), 60, interval=0.02,
                               message=f"{subject.name}'s window")
                results[subject.name]["start_ms"].append(1000 * (time.monotonic() - began))
                pid = wine_process_pid(process, subject.exe)
                time.sleep(max(0.0, began + 5 - time.monotonic()))
                for key, kib in memory_kib(pid).items():
                    results[subject.name][key].append(kib / 1024)
            finally:
                # Through Wine's server, as Windows ends a process; the group is ended after.
                prefix.run(["taskkill", "/f", "/im", subject.exe.name], check=False)
                end(process)
            e2e.wait_until(lambda: not session.find_windows(subject.title), 20, interval=0.02,
                           message=f"{subject.name}'s window to go")
            time.sleep(WINE_SETTLE)
        print(f"  round {run + 1}/{starts}: " + ", ".join(
            f"{name} {values['start_ms'][-1]:.0f} ms, Pss {values['Pss'][-1]:.1f} MiB"
            for name, values in results.items()), flush=True)
    return results


def windows_table(results: dict[str, dict[str, list[float]]], sizes: dict[str, float], names: tuple[str, str]) -> str:
    rows: list[tuple[str, str, Callable[[str], float]]] = [
        ("start-up to the window mapped, median (ms)", "{:.0f}",
         lambda n: statistics.median(results[n]["start_ms"])),
        ("start-up, fastest (ms)", "{:.0f}", lambda n: min(results[n]["start_ms"])),
        ("start-up, slowest (ms)", "{:.0f}", lambda n: max(results[n]["start_ms"])),
        ("resident set after 5 s, median (MiB)", "{:.1f}", lambda n: statistics.median(results[n]["Rss"])),
        ("proportional set after 5 s, median (MiB)", "{:.1f}", lambda n: statistics.median(results[n]["Pss"])),
        ("executable, stripped (KiB)", "{:.0f}", lambda n: sizes[n]),
    ]
    mine, theirs = names
    lines = [f"| figure | {mine} | {theirs} | ratio |", "|---|---:|---:|---:|"]
    for label, fmt, get in rows:
        lines.append(f"| {label} | {fmt.format(get(mine))} | {fmt.format(get(theirs))} | {get(mine) / get(theirs):.2f} |")
    return "\n".join(lines)


def windows_main(args: argparse.Namespace) -> int:
    import wine  # tests/e2e, beside the harness

    timer = Subject("talvex.exe", args.exe.resolve(), [], shows_timer_tick)
    baseline = Subject("bare Qt .exe", args.baseline.resolve(), [], shows_timer_tick)
    sizes = {s.name: stripped_kib(s.exe, "x86_64-w64-mingw32-strip") for s in (timer, baseline)}
    described = machine().replace("Xvfb + openbox", f"Xvfb + openbox, {wine_version()}")
    began = datetime.datetime.now().astimezone()
    session = e2e.XSession().start()
    logs = Path(tempfile.mkdtemp(prefix="talvex-bench-"))
    prefix = wine.WinePrefix(session)
    try:
        prefix.start()
        for subject, title in ((timer, "Form1"), (baseline, "bare_window")):
            subject.argv = [prefix.wine, str(subject.exe)]
            subject.title = title
        # Wine's first program in a fresh prefix sets it up further; one start of each first, unmeasured.
        measure_windows_starts(session, prefix, [timer, baseline], 1, logs)
        print(f"{args.starts} rounds", flush=True)
        results = measure_windows_starts(session, prefix, [timer, baseline], args.starts, logs)
    finally:
        prefix.stop()
        session.stop()
    shutil.rmtree(logs, ignore_errors=True)
    report = (f"{windows_table(results, sizes, (timer.name, baseline.name))}\n\n"
              f"Machine: {described}.\n"
              f"Run: {began:%Y-%m-%d %H:%M %Z}, {args.starts} rounds; static Qt for Windows, MinGW-w64 builds.\n")
    return write_report(report, args.out)


def write_report(report: str, out: Path) -> int:
    print()
    print(report)
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_text(report)
    print(f"written to {out}")
    return 0


def wine_version() -> str:
    return subprocess.run(["wine", "--version"], capture_output=True, text=True).stdout.strip() or "Wine"


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--exe", type=Path, default=ROOT / "build-bench" / "talvex")
    parser.add_argument("--baseline", type=Path, default=ROOT / "build-bench" / "baseline" / "bare_window")
    parser.add_argument("--out", type=Path, default=ROOT / "build-bench" / "bench-results.md")
    parser.add_argument("--minutes", type=float, default=10, help="ticking period for CPU and memory")
    parser.add_argument("--starts", type=int, default=20, help="starts of each program")
    parser.add_argument("--ticks", type=int, default=120, help="seconds whose tick lag is measured")
    parser.add_argument("--windows", action="store_true",
                        help="the Windows builds (--exe talvex.exe, --baseline bare_window.exe) under Wine")
    args = parser.parse_args()
    if args.windows:
        return windows_main(args)
    ticks = min(args.ticks, max(1, int(args.minutes * 60) - 5))

    timer = Subject("talvex", args.exe.resolve(), [str(args.exe.resolve())], shows_timer_tick)
    baseline = Subject("bare Qt", args.baseline.resolve(), [str(args.baseline.resolve())], shows_timer_tick)
    sizes = {s.name: stripped_kib(s.exe) for s in (timer, baseline)}
    described = machine()
    began = datetime.datetime.now().astimezone()

    session = e2e.XSession().start()
    reader = ScreenReader(session.display or "")
    logs = Path(tempfile.mkdtemp(prefix="talvex-bench-"))
    try:
        print(f"start-up: {args.starts} starts each", flush=True)
        starts = measure_starts(session, reader, [timer, baseline], args.starts, logs)
        running = measure_running(session, reader, timer, baseline, args.minutes, ticks, logs)
    finally:
        reader.close()
        session.stop()
    shutil.rmtree(logs, ignore_errors=True)

    report = (f"{table(starts, running, sizes, (timer.name, baseline.name), args.minutes)}\n\n"
              f"Machine: {described}.\n"
              f"Run: {began:%Y-%m-%d %H:%M %Z}, {args.starts} starts each, {args.minutes:g} min ticking, "
              f"{ticks} ticks; release builds.\n")
    return write_report(report, args.out)


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))  # so the session's clean-up runs
    sys.exit(main())

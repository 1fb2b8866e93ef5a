"""Reads the seven-segment strip from a screenshot: each digit by its lit segments, the colons, and the
colour (green counting down, magenta over time)."""

from __future__ import annotations

import dataclasses
from typing import Iterable, Optional

from images import Image, Rect

# Slot rectangles (x, y, w, h) relative to the strip's top-left corner.
DIGIT_SLOTS = ((0, 0, 17, 29), (20, 0, 17, 29), (52, 0, 17, 29), (72, 0, 17, 29), (104, 0, 17, 29),
               (124, 0, 17, 29))
COLON_SLOTS = ((41, 6, 6, 17), (93, 6, 6, 17))
STRIP_OFFSET = (4, 4)       # the strip inside the window, past the black margin
COMPACT_SHIFT = 48          # the compact layout puts the strip's left edge this far left of the window

SEGMENT_NAMES = "abcdefg"
SEGMENT_CENTRES = {
    "a": (0.50, 0.07), "b": (0.86, 0.28), "c": (0.86, 0.72), "d": (0.50, 0.93),
    "e": (0.14, 0.72), "f": (0.14, 0.28), "g": (0.50, 0.50),
}
DIGIT_OF_SEGMENTS = {
    "abcdef": "0", "bc": "1", "abdeg": "2", "abcdg": "3", "bcfg": "4",
    "acdfg": "5", "acdefg": "6", "abc": "7", "abcdefg": "8", "abcdfg": "9",
}


def classify(rgb: tuple[int, int, int]) -> Optional[str]:
    """'magenta' or 'green' for a lit-segment pixel, None for anything else (unlit, black, edges)."""
    r, g, b = rgb
    if r > 120 and b > 100 and g < 100:
        return "magenta"
    if g > 120 and r < 100:
        return "green"
    return None


@dataclasses.dataclass
class DigitReading:
    digit: str                 # "0".."9", or "?" when the lit segments form no digit
    segments: dict             # segment name -> "magenta" / "green" / None
    colour: Optional[str]      # colour of the lit segments, "mixed", or None when none is lit

    @property
    def lit(self) -> str:
        return "".join(s for s in SEGMENT_NAMES if self.segments[s])


@dataclasses.dataclass
class ColonReading:
    colour: Optional[str]      # "magenta" / "green" / "mixed" / None when dark
    magenta_pixels: int
    green_pixels: int


@dataclasses.dataclass
class StripReading:
    text: str                  # "hh:mm:ss" (wide) or "mm:ss" (compact)
    colour: str                # "green" / "magenta" / "mixed" / "none", over digits and colons
    digits: list
    colons: list
    layout: str

    def valid(self) -> bool:
        return "?" not in self.text

    def seconds(self) -> int:
        """The reading as a number of seconds; raises ValueError for an unreadable strip."""
        if not self.valid():
            raise ValueError(f"unreadable strip: {self.describe()}")
        total = 0
        for part in self.text.split(":"):
            total = total * 60 + int(part)
        return total

    def describe(self) -> str:
        digits = " ".join(f"{d.digit}[{d.lit or '-'}:{d.colour}]" for d in self.digits)
        colons = " ".join(str(c.colour) for c in self.colons)
        return f"{self.text} {self.colour} (digits {digits}; colons {colons})"


def _combine(colours: Iterable[Optional[str]]) -> Optional[str]:
    found = {c for c in colours if c}
    if not found:
        return None
    return found.pop() if len(found) == 1 else "mixed"


def _read_segment(image: Image, sx: int, sy: int, sw: int, sh: int, fx: float, fy: float) -> Optional[str]:
    cx, cy = sx + int(fx * sw), sy + int(fy * sh)
    best, best_level = None, -1
    for y in range(max(cy - 1, sy), min(cy + 2, sy + sh)):
        for x in range(max(cx - 1, sx), min(cx + 2, sx + sw)):
            rgb = image.pixel(x, y)
            colour = classify(rgb)
            if colour and sum(rgb) > best_level:
                best, best_level = colour, sum(rgb)
    return best


def read_digit(image: Image, sx: int, sy: int, sw: int, sh: int) -> DigitReading:
    segments = {name: _read_segment(image, sx, sy, sw, sh, *SEGMENT_CENTRES[name]) for name in SEGMENT_NAMES}
    lit = "".join(s for s in SEGMENT_NAMES if segments[s])
    return DigitReading(DIGIT_OF_SEGMENTS.get(lit, "?"), segments, _combine(segments.values()))


def read_colon(image: Image, sx: int, sy: int, sw: int, sh: int) -> ColonReading:
    counts = {"magenta": 0, "green": 0}
    for y in range(sy, sy + sh):
        for x in range(sx, sx + sw):
            colour = classify(image.pixel(x, y))
            if colour:
                counts[colour] += 1
    # A couple of stray edge pixels do not make a lit colon.
    colour = _combine(c for c, n in counts.items() if n >= 2)
    return ColonReading(colour, counts["magenta"], counts["green"])


def read_strip(image: Image, window: Rect, layout: str = "wide") -> StripReading:
    """Reads the digits of the timer window whose screen rectangle is `window`.

    layout "wide": the whole strip, text "hh:mm:ss". layout "compact": the strip moved left so that
    only minutes and seconds show, text "mm:ss".
    """
    if layout == "wide":
        shift, digit_slots, colon_slots, groups = 0, DIGIT_SLOTS, COLON_SLOTS, 3
    elif layout == "compact":
        shift, digit_slots, colon_slots, groups = COMPACT_SHIFT, DIGIT_SLOTS[2:], COLON_SLOTS[1:], 2
    else:
        raise ValueError(f"unknown layout {layout!r}")
    # The compact strip slides left past the window's edge so that its hours go out of sight; its left
    # edge is then outside the window, not 4 px inside like the wide one.
    ox = window.x + (STRIP_OFFSET[0] if shift == 0 else -shift)
    oy = window.y + STRIP_OFFSET[1]
    digits = [read_digit(image, ox + x, oy + y, w, h) for x, y, w, h in digit_slots]
    colons = [read_colon(image, ox + x, oy + y, w, h) for x, y, w, h in colon_slots]
    text = ":".join(digits[2 * i].digit + digits[2 * i + 1].digit for i in range(groups))
    colour = _combine([d.colour for d in digits] + [c.colour for c in colons]) or "none"
    return StripReading(text, colour, digits, colons, layout)


def hms(seconds: int) -> str:
    return f"{seconds // 3600:02d}:{seconds // 60 % 60:02d}:{seconds % 60:02d}"


"""The program's settings file as a previous session leaves it: read (QSettings' INI quoting undone) and
seeded by the tests."""

from __future__ import annotations

import configparser
import os
import re
from pathlib import Path
from typing import Optional

SETTINGS_FILE = "quorvy.conf"
SETTINGS_SECTION = "quorvy"


def unquote_qsettings(value: str) -> str:
    """Undoes the quoting and escapes QSettings uses in INI values."""
    value = value.strip()
    if value.startswith("@String("):
        value = value[len("@String("):-1]
    out: list[str] = []
    i, quoted = 0, False
    escapes = {"a": "\a", "b": "\b", "f": "\f", "n": "\n", "r": "\r", "t": "\t", "v": "\v",
               '"': '"', "'": "'", "\\": "\\", "?": "?", ";": ";", ",": ","}
    while i < len(value):
        ch = value[i]
        if ch == '"':
            quoted = not quoted
            i += 1
        elif ch == "\\" and i + 1 < len(value):
            nxt = value[i + 1]
            if nxt == "x":
                m = re.match(r"[0-9a-fA-F]{1,4}", value[i + 2:])
                if m:
                    out.append(chr(int(m.group(0), 16)))
                    i += 2 + len(m.group(0))
                    continue
            if nxt in "01234567":
                m = re.match(r"[0-7]{1,3}", value[i + 1:])
                out.append(chr(int(m.group(0), 8)))
                i += 1 + len(m.group(0))
                continue
            out.append(escapes.get(nxt, nxt))
            i += 2
        else:
            out.append(ch)
            i += 1
    return "".join(out)


def read_settings(config_home: os.PathLike | str, section: str = SETTINGS_SECTION) -> Optional[dict]:
    """The keys of `section` in $XDG_CONFIG_HOME/quorvy.conf as text, or None if there is no file.

    An absent section gives an empty dict. Key names are kept as written (QSettings keeps case).
    """
    path = Path(config_home) / SETTINGS_FILE
    if not path.exists():
        return None
    parser = configparser.RawConfigParser(strict=False, interpolation=None, delimiters=("=",),
                                          comment_prefixes=(";", "#"), inline_comment_prefixes=None)
    parser.optionxform = str  # type: ignore[assignment]
    parser.read_string(path.read_text(encoding="utf-8", errors="replace"))
    if not parser.has_section(section):
        return {}
    return {key: unquote_qsettings(value) for key, value in parser.items(section, raw=True)}


def write_settings(config_home: os.PathLike | str, values: dict, section: str = SETTINGS_SECTION,
                   raw_text: Optional[str] = None) -> Path:
    """Seeds a store as a previous session would have left it; raw_text writes the file verbatim."""
    path = Path(config_home) / SETTINGS_FILE
    path.parent.mkdir(parents=True, exist_ok=True)
    if raw_text is None:
        raw_text = f"[{section}]\n" + "".join(f"{k}={v}\n" for k, v in values.items())
    path.write_text(raw_text, encoding="utf-8")
    return path


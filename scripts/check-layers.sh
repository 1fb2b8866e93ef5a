#!/usr/bin/env bash
# Fails when a file of a lower layer includes one of a higher layer, or when a file of one window's folder
# includes any file of the other's: what both windows need lies below them. The layers, from the bottom:
# core, platform, controls, settings, the two windows, app.
set -euo pipefail
cd "$(dirname "$0")/.."
exec python3 - <<'PY'
import pathlib, re, sys

rank = {"core": 0, "platform": 1, "controls": 2, "settings": 3, "timer_window": 4, "control_panel": 4, "app": 5}
# The two windows share a floor and meet only through app/ above them.
windows = {"timer_window", "control_panel"}
include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
faults = []
for folder, level in rank.items():
    for path in sorted(pathlib.Path(folder).rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        for name in include.findall(path.read_text(encoding="utf-8")):
            top = name.split("/")[0]
            if top not in rank:
                continue  # a generated header or one of Qt's
            if rank[top] > level:
                faults.append(f"{path}: includes {name}, a higher layer ({top} above {folder})")
            elif folder in windows and top in windows and top != folder:
                faults.append(f"{path}: includes {name}, a file of the other window")
for fault in faults:
    print(fault, file=sys.stderr)
sys.exit(1 if faults else 0)
PY

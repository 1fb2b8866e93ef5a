#!/usr/bin/env bash
# Fails when a file of a lower layer includes one of a higher layer, or when one window includes the
# other's header. The layers, from the bottom: core, platform, controls, settings, the two windows, app.
set -euo pipefail
cd "$(dirname "$0")/.."
exec python3 - <<'PY'
import pathlib, re, sys

rank = {"core": 0, "platform": 1, "controls": 2, "settings": 3, "timer_window": 4, "control_panel": 4, "app": 5}
# Each window's own header, which the other window must not include.
window_header = {"timer_window": "timer_window/Form1.h", "control_panel": "control_panel/Form2.h"}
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
            elif folder in window_header and top != folder and name == window_header.get(top):
                faults.append(f"{path}: includes the other window's header {name}")
for fault in faults:
    print(fault, file=sys.stderr)
sys.exit(1 if faults else 0)
PY

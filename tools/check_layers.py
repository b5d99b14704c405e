#!/usr/bin/env python3
"""Fails when a file of a lower folder of src/ includes one of a higher folder.

The order, bottom up: platform and base; link; stage; program; panel; then
the serving of the bus to other programs (serve) and the simulator; the Qt
adapters of the core's seams (qtio); the plot and the command language with
the serving of the line (serving); then the front ends (app, cli). Folders on
one level never include each other: the front ends stand apart, and what two
of them use sits below both. An arrow only points down.
"""
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
LEVEL = {"platform": 0, "base": 0, "link": 1, "stage": 2, "program": 3, "panel": 4,
         "sim": 5, "serve": 5, "qtio": 6, "plot": 7, "serving": 7, "app": 8, "cli": 8}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z]+)/[^"]+"', re.M)


def main() -> int:
    bad = []
    for path in sorted((ROOT / "src").rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        folder = path.relative_to(ROOT / "src").parts[0]
        mine = LEVEL.get(folder)
        if mine is None:
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        for m in INCLUDE.finditer(text):
            theirs = LEVEL.get(m.group(1))
            if theirs is None or m.group(1) == folder:
                continue
            # Front ends, and the libraries under them, stand apart.
            sideways = theirs == mine and mine >= LEVEL["qtio"]
            # The simulator is not part of the core; the adapters and the front ends may use it.
            if theirs > mine or sideways or (m.group(1) == "sim" and mine < LEVEL["qtio"]):
                line = text.count("\n", 0, m.start()) + 1
                bad.append(f"{path.relative_to(ROOT)}:{line}: {folder}/ includes {m.group(0).strip()}")
    for b in bad:
        print(b)
    if bad:
        print(f"{len(bad)} include(s) run up from a lower folder into a higher one, or sideways")
        return 1
    print("layering: every include points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())

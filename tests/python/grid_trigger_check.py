#!/usr/bin/env python3
"""Runs examples/grid_trigger.py against stagesim with --log-csv, in a runtime
folder and profile of its own, and checks what it printed and what the CSV
holds: one line per point, and every move of the grid in the log.

    grid_trigger_check.py STAGESIM STAGECTL EXAMPLE
"""
import csv
import os
import re
import subprocess
import sys
import tempfile

EXPECTED_OUTPUT = [
    "point 1 (1,1): @1 0 @2 0; triggered @1",
    "point 2 (2,1): @1 0.5 @2 0; triggered @1",
    "point 3 (3,1): @1 1 @2 0; triggered @1",
    "point 4 (3,2): @1 1 @2 0.5; triggered @1",
    "point 5 (2,2): @1 0.5 @2 0.5; triggered @1",
    "point 6 (1,2): @1 0 @2 0.5; triggered @1",
]
# address, position: the moves between the points, in their order.
EXPECTED_MOVES = [("1", "0.5"), ("1", "1"), ("2", "0.5"), ("1", "0.5"), ("1", "0")]
TIME = re.compile(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d$")


def main():
    stagesim, stagectl, example = sys.argv[1:4]
    with tempfile.TemporaryDirectory(prefix="grid_trigger") as folder:
        os.chmod(folder, 0o700)
        env = dict(os.environ, XDG_RUNTIME_DIR=folder)
        sim = subprocess.Popen([stagesim, "--time-scale", "0"], stdout=subprocess.PIPE, text=True)
        try:
            pty = sim.stdout.readline().strip()
            log = os.path.join(folder, "grid.csv")
            run = subprocess.run([sys.executable, example, "--port", pty, "--zero", "--allow-pulses", "--log-csv", log,
                                  "--stagectl", stagectl, "--profile", os.path.join(folder, "p.ini")],
                                 env=env, capture_output=True, text=True, timeout=120)
        finally:
            sim.terminate()
            sim.wait(timeout=30)
        print(run.stdout, end="")
        print(run.stderr, end="", file=sys.stderr)
        faults = []
        if run.returncode != 0:
            faults.append(f"exit status {run.returncode}")
        if run.stdout.splitlines() != EXPECTED_OUTPUT:
            faults.append("the output is not one line per point as expected")
        with open(log, newline="") as f:
            rows = list(csv.reader(f))
        print("".join(",".join(r) + "\n" for r in rows), end="")
        if not rows or rows[0] != ["time", "address", "position", "unit", "trust", "cause"]:
            faults.append("no header")
        moves = [(r[1], r[2]) for r in rows[1:]]
        if moves != EXPECTED_MOVES:
            faults.append(f"the log's moves are {moves}")
        for r in rows[1:]:
            if not TIME.match(r[0]) or r[3:] != ["mm", "known", "jog"]:
                faults.append(f"a line not as expected: {r}")
        for fault in faults:
            print("grid_trigger_check: " + fault, file=sys.stderr)
        return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

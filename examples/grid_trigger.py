#!/usr/bin/env python3
"""Walk a grid of two addresses and trigger a camera at every point.

At each point the script reads the positions back from the panel and starts
the controller's own timed pulse output (`pulse ADDR --high MS --low MS
--count N`), which a camera or a detector takes as its trigger. The grid is
walked as a serpentine: every move is one step of one address. It goes
through the panel serving PORT, or a `stagectl session` of its own; with
--log-csv that session appends every end of move to a CSV file. Standard
library only (python/stagectrl_client.py).

    python3 examples/grid_trigger.py [--port NAME] [--x ADDR:START:STEP:COUNT]
        [--y ADDR:START:STEP:COUNT] [--trigger ADDR] [--high MS] [--low MS]
        [--count N] [--allow-pulses] [--stage ROW] [--zero] [--log-csv FILE]
        [--stagectl PATH] [--profile FILE]
"""
import argparse
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "python"))
from stagectrl_client import StageError, connect  # noqa: E402


def axis(text):
    """ADDR:START:STEP:COUNT -> (address, start, step, count)."""
    parts = text.split(":")
    if len(parts) != 4:
        raise argparse.ArgumentTypeError(f"'{text}' is not ADDR:START:STEP:COUNT")
    try:
        a, start, step, count = int(parts[0]), float(parts[1]), float(parts[2]), int(parts[3])
    except ValueError:
        raise argparse.ArgumentTypeError(f"'{text}' is not ADDR:START:STEP:COUNT") from None
    if not 1 <= a <= 15 or count < 1 or step <= 0:
        raise argparse.ArgumentTypeError(f"'{text}': ADDR 1..15, a step above 0, a count of 1 or more")
    return a, start, step, count


def move_by(stages, address, travel):
    """A jog of TRAVEL (either sign); a travel of nothing sends nothing."""
    if abs(travel) < 1e-12:
        return
    stages.jog(address, abs(travel), direction=1 if travel < 0 else 0)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", default="sim", help="the controllers' port (default: sim)")
    parser.add_argument("--x", type=axis, default=axis("1:0:0.5:3"), help="the fast address (1:0:0.5:3)")
    parser.add_argument("--y", type=axis, default=axis("2:0:0.5:2"), help="the slow address (2:0:0.5:2)")
    parser.add_argument("--trigger", type=int, help="the address whose pulse output triggers (the fast one)")
    parser.add_argument("--high", type=int, default=5, help="pulse high time in ms (5)")
    parser.add_argument("--low", type=int, default=5, help="pulse low time in ms (5)")
    parser.add_argument("--count", type=int, default=1, help="pulses at each point (1)")
    parser.add_argument("--allow-pulses", action="store_true",
                        help="set the trigger controller's flag that permits pulse output first (it keeps it)")
    parser.add_argument("--stage", type=int, default=2, help="the stage row of both addresses (2: mm)")
    parser.add_argument("--zero", action="store_true", help="display zero both addresses first")
    parser.add_argument("--log-csv", help="every end of move appended to this CSV file")
    parser.add_argument("--stagectl", help="stagectl for a session of our own")
    parser.add_argument("--profile", help="the profile of a session of our own")
    args = parser.parse_args()
    (ax, x0, dx, nx), (ay, y0, dy, ny) = args.x, args.y
    if ax == ay:
        parser.error("--x and --y need two addresses")
    trigger = args.trigger or ax

    with connect(args.port, stagectl=args.stagectl, profile=args.profile, log_csv=args.log_csv) as stages:
        for a in (ay, ax):
            stages.query(f"stage {a} {args.stage}")
            if args.zero:
                stages.query(f"zero {a}")
        if args.allow_pulses:
            # A controller refuses pulse output unless its settings permit it (flag 2).
            flags = re.search(r"flags=(\d+)", stages.query(f"info {trigger}"))
            if not flags or not int(flags.group(1)) & 2:
                stages.query(f"write {trigger} --flags {(int(flags.group(1)) if flags else 0) | 2}")
        # To the grid's first point from wherever the panel says they are.
        move_by(stages, ax, x0 - stages.position(ax))
        move_by(stages, ay, y0 - stages.position(ay))
        point = 0
        for j in range(ny):
            if j:
                move_by(stages, ay, dy)
            # Serpentine: every other row runs back.
            columns = range(nx) if j % 2 == 0 else range(nx - 1, -1, -1)
            for k, i in enumerate(columns):
                if k:
                    move_by(stages, ax, dx if j % 2 == 0 else -dx)
                point += 1
                # Where the panel says they are now, not where we meant them to be.
                px, py = stages.position(ax), stages.position(ay)
                known = stages.position_known(ax) and stages.position_known(ay)
                stages.query(f"pulse {trigger} --high {args.high} --low {args.low} --count {args.count}")
                print(f"point {point} ({i + 1},{j + 1}): @{ax} {px:g} @{ay} {py:g}"
                      f"{'' if known else ' (not known)'}; triggered @{trigger}")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (StageError, OSError) as e:
        print(f"grid_trigger: {e}", file=sys.stderr)
        sys.exit(1)

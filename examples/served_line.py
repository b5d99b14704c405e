#!/usr/bin/env python3
"""Drive stages through the panel that serves the port, or a session of our own.

Connects to the panel serving PORT (the window once connected, or `stagectl
--port PORT serve`) over its local socket, or over TCP with --tcp; when none
serves the port, starts `stagectl --port PORT session` instead. Then makes
@1 a translation stage in mm, zeroes it, jogs it three times and prints where
the panel says it is. Standard library only (python/stagectrl_client.py).

    python3 examples/served_line.py [--port NAME] [--tcp PORT [--host H] [--token T]]
                                    [--stagectl PATH] [--profile FILE]
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "python"))
from stagectrl_client import StageError, connect, connect_tcp  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", default="sim", help="the port the panel serves (default: sim)")
    parser.add_argument("--tcp", type=int, help="reach the panel over TCP on this port instead")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--token", help="the token of a panel listening beyond this machine")
    parser.add_argument("--stagectl", help="stagectl for a session of our own")
    parser.add_argument("--profile", help="the profile of a session of our own")
    args = parser.parse_args()

    if args.tcp:
        stages = connect_tcp(args.host, args.tcp, args.token)
    else:
        stages = connect(args.port, stagectl=args.stagectl, profile=args.profile)
    with stages:
        if stages.served:
            print("served:", stages.idn().split(",")[0])
        else:
            print("no panel serves", args.port + ": a session of our own")
        # Row 2: a translation stage in mm. Display zero makes the position known.
        stages.query("stage 1 2")
        print(stages.query("zero 1"))
        for i in range(3):
            print(f"jog {i + 1}: @1 at {stages.jog(1, 0.5):g}")
        print(f"position of @1: {stages.position(1):g}, known: {stages.position_known(1)}")
        print(stages.query("position 1"))
        try:
            stages.query("jog 1")
        except StageError as e:
            print("refused:", e.reason)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (StageError, OSError) as e:
        print(f"served_line: {e}", file=sys.stderr)
        sys.exit(1)

#!/usr/bin/env python3
"""Drive stages from Python through one stagectl session.

Starts `stagectl --json session` (on the built-in simulated bus unless --port
names a serial port or stagesim's terminal), scans the bus, jogs @1 three
times and prints where the panel says @1 is. Standard library only.

    python3 examples/stage_session.py [--stagectl PATH] [--port NAME] [--profile FILE]

The port stays open between commands and the panel keeps what it learned, so
each jog costs its frames and its move, not a new start. Every command is
answered by one {"event":"done",...} line; the lines before it are what the
panel did meanwhile (replies, frames, messages).
"""
import argparse
import json
import os
import shutil
import subprocess
import sys


class StageError(Exception):
    """A command the panel did not carry out: its reason and what it printed."""

    def __init__(self, command, reason, events):
        super().__init__(f"{command}: {reason}")
        self.command = command
        self.reason = reason
        self.events = events


class StageSession:
    """One stagectl session: each call sends a command and waits for its answer."""

    def __init__(self, stagectl="stagectl", port=None, profile=None):
        args = [stagectl, "--json"]
        if port:
            args += ["--port", port]
        if profile:
            args += ["--profile", profile]
        args.append("session")
        self._proc = subprocess.Popen(
            args,
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            text=True,
            encoding="utf-8",
            bufsize=1,
        )

    def command(self, line):
        """Sends one command line; returns its "done" object. Raises StageError."""
        self._proc.stdin.write(line + "\n")
        self._proc.stdin.flush()
        events = []
        while True:
            raw = self._proc.stdout.readline()
            if not raw:
                raise StageError(line, "stagectl ended", events)
            event = json.loads(raw)
            if event["event"] != "done":
                events.append(event)
            elif event["ok"]:
                return event
            else:
                raise StageError(line, event["error"], events)

    def scan(self):
        return self.command("scan").get("addresses", [])

    def jog(self, address, travel, speed=19, stage=None):
        line = f"jog {address} --travel {travel} --speed {speed}"
        if stage is not None:
            line += f" --stage {stage}"
        return self.command(line)["position"][str(address)]

    def zero(self, address):
        """Display zero: the position becomes 0, and known."""
        return self.command(f"zero {address}")["position"][str(address)]

    def position(self, address):
        done = self.command(f"position {address}")
        return done["position"][str(address)], done.get("unit", "")

    def close(self):
        """Ends the session: the profile is written and the port closed."""
        if self._proc.poll() is None:
            try:
                self.command("quit")
            finally:
                self._proc.stdin.close()
        return self._proc.wait(timeout=30)

    def __enter__(self):
        return self

    def __exit__(self, kind, value, tb):
        if kind is None:
            self.close()
        else:
            # End of input stops whatever still runs, as Ctrl-C would.
            self._proc.stdin.close()
            self._proc.wait(timeout=30)


def default_stagectl():
    here = os.path.dirname(os.path.abspath(__file__))
    built = os.path.join(here, "..", "build", "src", "cli", "stagectl")
    return built if os.path.exists(built) else (shutil.which("stagectl") or "stagectl")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--stagectl", default=default_stagectl())
    parser.add_argument("--port", help="serial port or terminal (default: the simulated bus)")
    parser.add_argument("--profile", help="the panel's profile file (default: the panel's own)")
    args = parser.parse_args()

    with StageSession(args.stagectl, args.port, args.profile) as stages:
        found = stages.scan()
        print("controllers:", " ".join(f"@{a:X}" for a in found))
        if 1 not in found:
            print("no controller at @1", file=sys.stderr)
            return 1
        # Where @1 is now counts as 0 (a position kept from the last session
        # would otherwise be the start); stage type 0 (a translation stage in
        # mm) for @1, then three jogs.
        stages.zero(1)
        for i in range(3):
            now = stages.jog(1, 0.5, stage=0 if i == 0 else None)
            print(f"jog {i + 1}: @1 at {now:g}")
        where, unit = stages.position(1)
        print(f"position of @1: {where:g} {unit}".rstrip())
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except StageError as e:
        print(f"stage_session: {e}", file=sys.stderr)
        sys.exit(1)

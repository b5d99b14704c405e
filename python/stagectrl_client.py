"""A client of the stage panel's served line. Standard library only.

A panel (the window once connected, or `stagectl --port P serve`) serves its
port to other programs: one command a line, each answered by one line in
order, `ok` with its results or `error: TEXT`. This module speaks that:

    from stagectrl_client import connect

    with connect("sim") as stages:          # the panel that serves "sim"
        stages.query("stage 1 2")           # 'ok'
        stages.jog(1, 0.5)                  # 0.5, where @1 ended
        stages.position(1)                  # 0.5

`connect(port)` reaches the panel serving PORT over its local socket; when
none serves it, it starts `stagectl --port PORT session` and speaks to that
instead, with the same answers. `connect_tcp(host, port, token=None)` reaches
a panel over TCP (`serve --tcp PORT`, or `--listen` with a token).

A query waits for its answer, a jog's for the end of the move. To stop a move
under way, call stop() on a second client: any client's stop is taken.
"""
import json
import os
import shutil
import socket
import subprocess

__all__ = ["StageError", "Client", "connect", "connect_tcp", "socket_path"]


class StageError(Exception):
    """A command the panel did not carry out (`error: TEXT`), or a line gone."""

    def __init__(self, command, reason):
        super().__init__(f"{command}: {reason}")
        self.command = command
        self.reason = reason


def _runtime_folder():
    env = os.environ.get("XDG_RUNTIME_DIR", "")
    if env and os.path.isdir(env):
        return env
    return f"/tmp/stagectrl-{os.getuid()}"


def socket_path(port):
    """The local socket of the panel serving PORT ("sim", "/dev/ttyUSB0", ...)."""
    name = port
    # Two names of one device (a by-id link and its tty) are served as one.
    if name.startswith("/") and os.path.exists(name):
        name = os.path.realpath(name)
    # As the panel names it: '_' for each UTF-16 unit of any other character.
    safe = "".join(c if (c.isascii() and c.isalnum()) or c in ".-" else "_" * (1 + (ord(c) > 0xFFFF))
                   for c in name)
    return os.path.join(_runtime_folder(), "stagectrl-" + safe.lstrip("_") + ".sock")


def _own_folder(path):
    # A socket in a folder others may write to may be theirs, not a panel's.
    try:
        st = os.lstat(os.path.dirname(path))
    except OSError:
        return False
    return st.st_uid == os.getuid() and (st.st_mode & 0o022) == 0 and os.path.isdir(os.path.dirname(path))


class _Socket:
    """The served protocol itself: a line out, a line back."""

    def __init__(self, sock):
        self._sock = sock
        self._in = sock.makefile("rb")
        self.events = []  # `event ...` lines read between answers (watch on)

    def exchange(self, line):
        self._sock.sendall(line.encode("utf-8") + b"\n")
        while True:
            raw = self._in.readline()
            if not raw:
                raise StageError(line, "the panel closed the connection")
            answer = raw.decode("utf-8").rstrip("\r\n")
            if answer.startswith("event "):
                self.events.append(answer)
                continue
            return answer

    def close(self):
        self._in.close()
        self._sock.close()


# oneLineAnswer's order of a command's results, and the figures it leaves to JSON.
_ORDER = ["model", "address", "flags", "microsteps", "ramp", "start-speed", "key-speed",
          "addresses", "diameter", "steps", "duration", "travel", "ports",
          "position", "unit", "trust", "line", "axes", "limits"]
_JSON_ONLY = {"known", "speed", "measured-speed", "time-factor", "min", "max", "duration-ms", "cycles"}


def _number(v):
    return str(v) if isinstance(v, int) else "%.15g" % v


def _rendered(key, v):
    if isinstance(v, str):
        return " ".join(v.splitlines())
    if isinstance(v, (int, float)) and not isinstance(v, bool):
        return ("" if key in ("model", "diameter") else key + "=") + _number(v)
    if isinstance(v, dict):
        return " ".join(f"{a} {_number(v[a])}" for a in sorted(v, key=int))
    if all(isinstance(x, int) for x in v):
        return " ".join("@%X" % a for a in v) or "none"
    return ("; " if key == "axes" else " ").join(v)


def answer_line(done):
    """A session's JSON "done" object as the served line answers it."""
    if not done.get("ok"):
        return "error: " + done.get("error", "")
    command = done.get("command", "")
    keys = [k for k in done if k not in ("event", "ok", "command", "error") and k not in _JSON_ONLY]
    keys.sort(key=lambda k: (_ORDER.index(k) if k in _ORDER else len(_ORDER), k))
    if command == "status":
        keys = [k for k in keys if k != "position"]
    line = "ok"
    if keys:
        line += " " + command
    for k in keys:
        part = _rendered(k, done[k])
        if part:
            line += ("; " if k == "axes" else " ") + part
    return line


class _Session:
    """`stagectl --json --port P session`: its JSON lines become the served answers."""

    def __init__(self, stagectl, port, profile, yes, log_csv=None):
        args = [stagectl, "--json", "--port", port]
        if profile:
            args += ["--profile", profile]
        if log_csv:
            args += ["--log-csv", log_csv]
        if yes:
            args.append("--yes")
        self._proc = subprocess.Popen(args + ["session"], stdin=subprocess.PIPE,
                                      stdout=subprocess.PIPE, text=True, encoding="utf-8")
        self.events = []  # what the panel said meanwhile: messages, questions, replies

    def exchange(self, line):
        if self._proc.poll() is not None:
            raise StageError(line, "stagectl session ended")
        self._proc.stdin.write(line + "\n")
        self._proc.stdin.flush()
        while True:
            raw = self._proc.stdout.readline()
            if not raw:
                raise StageError(line, "stagectl session ended")
            event = json.loads(raw)
            if event.get("event") == "done":
                return answer_line(event)
            self.events.append(event)

    def close(self):
        if self._proc.poll() is None:
            self._proc.stdin.close()  # end of input: what runs stops, the profile is written
        for _ in self._proc.stdout:
            pass
        self._proc.stdout.close()
        self._proc.wait(timeout=30)


class Client:
    """One connection to the panel: query() a line, get its answer line."""

    def __init__(self, transport, served):
        self._t = transport
        self.served = served  # False: a stagectl session of our own

    @property
    def events(self):
        """What came between answers: `event ...` lines served, session events otherwise."""
        return self._t.events

    def query(self, line):
        """Sends one command line; returns its answer line. Raises StageError on `error: `."""
        if "\n" in line or "\r" in line:
            raise ValueError("one command a line: " + repr(line))
        answer = self._t.exchange(line)
        if answer.startswith("error: "):
            raise StageError(line.split(" ", 1)[0], answer[len("error: "):])
        return answer

    def idn(self):
        """`StageCtrl,MODEL,0,VERSION` (a served line only)."""
        return self.query("*IDN?")

    def jog(self, address, travel, speed=None, stage=None, direction=None):
        """Jogs ADDRESS by TRAVEL and waits for the end; where it ended, as a number."""
        line = f"jog {address} --travel {travel:g}"
        if stage is not None:
            line += f" --stage {stage}"
        if speed is not None:
            line += f" --speed {speed}"
        if direction is not None:
            line += f" --dir {direction}"
        return float(self.query(line).split()[3])

    def position(self, address):
        """The position the panel keeps for ADDRESS, as a number."""
        return float(self.query(f"position {address}").split()[3])

    def position_known(self, address):
        """True when the panel vouches for ADDRESS's position (known, not restored or unknown)."""
        return self.query(f"position {address}").split()[-1] == "known"

    def status(self):
        """The positions table on one line: `ok status idle; @1 0 mm (known) ...`."""
        return self.query("status")

    def stop(self):
        """Stops the run or jog going on (any client's), after the move on the line."""
        return self.query("stop")

    def close(self):
        """quit; a session of our own ends and writes the profile."""
        if self.served:
            try:
                self.query("quit")
            except (StageError, OSError):
                pass
        self._t.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def _stagectl():
    here = os.path.dirname(os.path.abspath(__file__))
    built = os.path.join(here, "..", "build", "src", "cli", "stagectl")
    return built if os.path.exists(built) else (shutil.which("stagectl") or "stagectl")


def connect(port="sim", stagectl=None, profile=None, yes=False, start_session=True, timeout=None,
            log_csv=None):
    """The panel serving PORT over its local socket; when none serves it (and
    start_session), a `stagectl --port PORT session` of our own.

    yes: Yes to the panel's questions (a move of an address with limits
    whose position is unknown). profile: the session's profile file.
    timeout: seconds an answer may take on a served line (None: no limit).
    log_csv: every end of move of a session of our own appended to this CSV
    file; a serving panel keeps its own log, so then it is refused.
    """
    path = socket_path(port)
    if _own_folder(path):
        sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            sock.connect(path)
        except OSError:
            sock.close()
        else:
            if log_csv:
                sock.close()
                raise StageError("connect", f"{port} is served by a panel, which keeps its own position log")
            sock.settimeout(timeout)
            client = Client(_Socket(sock), True)
            if yes:
                client.query("yes on")
            return client
    if not start_session:
        raise StageError("connect", f"no panel serves {port} ({path})")
    return Client(_Session(stagectl or _stagectl(), port, profile, yes, log_csv), False)


def connect_tcp(host="127.0.0.1", port=5025, token=None, yes=False, timeout=None):
    """A panel over TCP; TOKEN for one listening beyond this machine (`auth TOKEN`)."""
    sock = socket.create_connection((host, port), timeout=timeout)
    client = Client(_Socket(sock), True)
    if token is not None:
        client.query("auth " + token)
    if yes:
        client.query("yes on")
    return client

#!/usr/bin/env python3
"""Runs a command beside `stagectl --port sim serve --tcp PORT`, in a runtime
folder and profile of its own, and ends the server with SIGTERM after it.

    with_served_line.py STAGECTL [--no-serve] -- COMMAND [ARGS]

`{tcp}` in ARGS becomes the TCP port. The command's standard output and exit
status are passed on; the server must end cleanly too.
With --no-serve nothing serves the port: a client must start its own session.
"""
import os
import signal
import socket
import subprocess
import sys
import tempfile
import threading


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def main():
    split = sys.argv.index("--")
    stagectl, *flags = sys.argv[1:split]
    command = sys.argv[split + 1:]
    with tempfile.TemporaryDirectory(prefix="served_line") as folder:
        os.chmod(folder, 0o700)
        env = dict(os.environ, XDG_RUNTIME_DIR=folder)
        profile = os.path.join(folder, "StageCtrl.ini")
        port = free_port()
        command = [a.replace("{tcp}", str(port)) for a in command]
        server = None
        if "--no-serve" not in flags:
            server = subprocess.Popen(
                [stagectl, "--port", "sim", "--profile", profile, "serve", "--tcp", str(port)],
                stdin=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, env=env)
            first = server.stderr.readline()
            if not first.startswith("stagectl: serving sim on "):
                server.kill()
                print("the server did not start: " + first + server.stderr.read(), file=sys.stderr)
                return 1
            # Drained as it comes: the server logs every client's line.
            said = []
            drain = threading.Thread(target=lambda: said.extend(server.stderr))
            drain.start()
        else:
            command += ["--profile", profile]
        try:
            status = subprocess.run(command, env=env, timeout=120).returncode
        finally:
            if server:
                server.send_signal(signal.SIGTERM)
                try:
                    server.wait(timeout=30)
                except subprocess.TimeoutExpired:
                    # A move left going on: the second ends it at once.
                    server.send_signal(signal.SIGTERM)
                    server.wait(timeout=30)
                drain.join()
                sys.stderr.write("".join(said))
        # SIGTERM is a service's ordinary end: status 0.
        if server and server.returncode != 0 and status == 0:
            print(f"stagectl serve ended with {server.returncode}", file=sys.stderr)
            return 1
        return status


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""The served line's TCP end as a VISA instrument: PyVISA with its pure-Python
backend opens it as a raw socket resource, and each query pairs with its one
answer line, an error answer too. The server speaks Chinese (its default), so
answers are UTF-8 beyond ASCII, which PyVISA reads only when told so.

    /usr/bin/python3 pyvisa_served_line.py TCP_PORT

Exit status 77 (skipped) when PyVISA or pyvisa-py is missing.
"""
import sys

try:
    import pyvisa
    import pyvisa_py  # noqa: F401  (the '@py' backend)
except ImportError as e:
    print(f"skipped: PyVISA with pyvisa-py is not importable here ({e}); "
          "apt-get install python3-pyvisa python3-pyvisa-py", file=sys.stderr)
    sys.exit(77)


def main():
    port = int(sys.argv[1])
    rm = pyvisa.ResourceManager("@py")
    inst = rm.open_resource(f"TCPIP::127.0.0.1::{port}::SOCKET",
                            read_termination="\n", write_termination="\n",
                            encoding="utf-8")
    inst.timeout = 60000  # ms: a jog waits for the end of its move
    failures = []

    def expect(line, want):
        got = inst.query(line)
        ok = got.startswith(want[:-1]) if want.endswith("*") else got == want
        print(f"{line!r} -> {got!r}")
        if not ok:
            failures.append(f"{line!r}: {got!r}, wanted {want!r}")

    expect("*IDN?", "StageCtrl,*")
    # Refused in Chinese: no stage type chosen yet.
    expect("jog 1 --travel 1", 'error: "请选择电动台的分辨率。"')
    expect("stage 1 2", "ok")
    expect("status", "ok status idle; @1 0 mm (unknown)*")
    expect("zero 1", "ok zero 1 0 mm known")
    # An error answer is one line too: the next query still reads its own.
    expect("jog 1", "error: *")
    expect("jog 1 --travel 1", "ok jog 1 1 mm known")
    expect("position 1", "ok position 1 1 mm known")
    inst.write("quit")
    if inst.read() != "ok":
        failures.append("quit was not answered ok")
    inst.close()
    rm.close()
    for f in failures:
        print("FAILED", f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

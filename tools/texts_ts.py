#!/usr/bin/env python3
"""Keeps translations/stagectrl_en.ts in step with the Chinese texts.

Every text the operator sees is marked KVT_TR("...") in src/ (the core's table
in src/base/texts.*, the shell's labels and dialogs). This script collects
those literals and writes them as the sources of the context "kvt" of the .ts
file, keeping every translation already there; a new text gets an unfinished
entry for Linguist.

  tools/texts_ts.py          update the file
  tools/texts_ts.py --check  exit 1 when a text has no English form or the
                             file is out of step with the sources
"""
import pathlib
import re
import sys
import xml.etree.ElementTree as ET

ROOT = pathlib.Path(__file__).resolve().parent.parent
TS = ROOT / "translations" / "stagectrl_en.ts"
CONTEXT = "kvt"

LITERAL = r'"(?:[^"\\\n]|\\.)*"'
MARK = re.compile(r'\bKVT_TR\(\s*((?:' + LITERAL + r'\s*)+)\)')
ESCAPES = {"n": "\n", "r": "\r", "t": "\t", '"': '"', "\\": "\\", "'": "'"}


def unescape(body):
    out, i = [], 0
    while i < len(body):
        c = body[i]
        if c == "\\":
            out.append(ESCAPES[body[i + 1]])
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def strip_comments(code):
    """Comments hold no texts; a literal may hold //."""
    return re.sub(LITERAL + r"|//[^\n]*", lambda m: m.group(0) if m.group(0)[0] == '"' else "", code)


def sources():
    found = []
    for path in sorted(ROOT.glob("src/**/*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        code = path.read_text(encoding="utf-8")
        code = strip_comments(code)
        for m in MARK.finditer(code):
            text = "".join(unescape(p[1:-1]) for p in re.findall(LITERAL, m.group(1)))
            if text not in found:
                found.append(text)
    return found


# Chinese literals the code shows as they are: each language's own name.
UNTRANSLATED = {"中文"}
CHINESE = re.compile(r"[\u3000-\u9fff\uff00-\uffef]")


def unmarked():
    """Chinese literals in src/ outside KVT_TR: texts that would stay Chinese."""
    found = []
    for path in sorted(ROOT.glob("src/**/*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        code = strip_comments(path.read_text(encoding="utf-8"))
        code = MARK.sub("", code)
        for m in re.finditer(LITERAL, code):
            text = unescape(m.group(0)[1:-1])
            if CHINESE.search(text) and text not in UNTRANSLATED:
                found.append(f"{path.relative_to(ROOT)}: {m.group(0)}")
    return found


def existing():
    if not TS.exists():
        return {}
    done = {}
    for msg in ET.parse(TS).getroot().iter("message"):
        tr = msg.find("translation")
        if tr is not None and tr.get("type") != "unfinished" and (tr.text or ""):
            done[msg.findtext("source")] = tr.text
    return done


def xml_text(s):
    s = s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
    return s.replace("\r", "&#xd;")


def render(texts, done):
    out = ['<?xml version="1.0" encoding="utf-8"?>',
           "<!DOCTYPE TS>",
           '<TS version="2.1" language="en_US" sourcelanguage="zh_CN">',
           "<context>",
           f"    <name>{CONTEXT}</name>"]
    for s in texts:
        out.append("    <message>")
        out.append(f"        <source>{xml_text(s)}</source>")
        if s in done:
            out.append(f"        <translation>{xml_text(done[s])}</translation>")
        else:
            out.append('        <translation type="unfinished"></translation>')
        out.append("    </message>")
    out += ["</context>", "</TS>", ""]
    return "\n".join(out)


def main():
    texts, done = sources(), existing()
    wanted = render(texts, done)
    if "--check" in sys.argv:
        missing = [s for s in texts if s not in done]
        for s in missing:
            print(f"no English for: {s!r}")
        loose = unmarked()
        for s in loose:
            print(f"Chinese text not marked KVT_TR: {s}")
        current = TS.read_text(encoding="utf-8") if TS.exists() else ""
        if current != wanted and not missing:
            print(f"{TS.relative_to(ROOT)} is out of step with the sources: run tools/texts_ts.py")
        return 1 if missing or loose or current != wanted else 0
    TS.parent.mkdir(exist_ok=True)
    TS.write_text(wanted, encoding="utf-8")
    print(f"{len(texts)} texts, {sum(s in done for s in texts)} translated")
    return 0


if __name__ == "__main__":
    sys.exit(main())

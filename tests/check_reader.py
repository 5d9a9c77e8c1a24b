#!/usr/bin/env python3
"""Every JSON or XML text the application reads goes through its one reader (src/core/VTJson.h,
src/core/VTXml.h), which bounds nesting and size before JUCE's recursive parser sees the text: no other file
under src/ calls JUCE's parser of that kind. Likewise every job left to a thread nobody waits for starts
through src/core/DetachedJob.h: no file under src/ starts a self-deleting juce::Thread.

    check_reader.py json|xml|thread"""

import os
import re
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
RULES = {
    "json": ("VTJson::parse / VTJson::parseFile", {os.path.join("core", "VTJson.cpp"), os.path.join("core", "VTJson.h")},
             re.compile(r"\bJSON\s*::\s*(parse|fromString)\b|\bJSONParser\b")),
    "xml": ("VTXml::parse / VTXml::parseFile", {os.path.join("core", "VTXml.cpp"), os.path.join("core", "VTXml.h")},
            re.compile(r"\bXmlDocument\b|\bparseXML(IfTagMatches)?\b")),
    "thread": ("DetachedJob::start", {os.path.join("core", "DetachedJob.cpp"), os.path.join("core", "DetachedJob.h")},
               re.compile(r"\bThread\s*::\s*launch\b")),
}


def main(kind):
    reader, allowed, parser_call = RULES[kind]
    offenders = []
    for folder, _, names in os.walk(ROOT):
        for name in names:
            if not name.endswith((".cpp", ".h", ".mm")):
                continue
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, ROOT)
            if relative in allowed:
                continue
            with open(path, encoding="utf-8", errors="replace") as stream:
                for number, line in enumerate(stream, 1):
                    code = line.split("//", 1)[0]
                    if parser_call.search(code):
                        offenders.append("src/%s:%d: %s" % (relative, number, line.strip()))
    what = "detached job" if kind == "thread" else "%s text" % kind.upper()
    if offenders:
        print("%s started past %s:" % (what, reader) if kind == "thread" else "%s read past %s:" % (kind.upper(), reader))
        print("\n".join(offenders))
        return 1
    print("every %s %s through %s" % (what, "starts" if kind == "thread" else "is read", reader.split(" ")[0].split("::")[0]))
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2 or sys.argv[1] not in RULES:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))

#!/usr/bin/env python3
"""Every JSON text the application reads goes through VTJson (src/core/VTJson.h), which bounds nesting and
size before JUCE's recursive parser sees the text: no other file under src/ calls JUCE's JSON parser."""

import os
import re
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
ALLOWED = {os.path.join("core", "VTJson.cpp"), os.path.join("core", "VTJson.h")}
PARSER_CALL = re.compile(r"\bJSON\s*::\s*(parse|fromString)\b|\bJSONParser\b")


def main():
    offenders = []
    for folder, _, names in os.walk(ROOT):
        for name in names:
            if not name.endswith((".cpp", ".h", ".mm")):
                continue
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, ROOT)
            if relative in ALLOWED:
                continue
            with open(path, encoding="utf-8", errors="replace") as stream:
                for number, line in enumerate(stream, 1):
                    code = line.split("//", 1)[0]
                    if PARSER_CALL.search(code):
                        offenders.append("src/%s:%d: %s" % (relative, number, line.strip()))
    if offenders:
        print("JSON read past VTJson::parse / VTJson::parseFile:")
        print("\n".join(offenders))
        return 1
    print("every JSON text is read through VTJson")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Checks that no file includes a header of a layer above its own.

    check_layer_includes.py [SOURCE_ROOT]

The layers, lowest first, are LAYERS below; a file may include headers of its own layer and of the layers
before it. Files of src/<layer>/ and tests/<layer>/ belong to that layer (every src/ui/<area> to "ui"),
tests/support/ to core (its library links only core), tests/support/state/<layer>.cpp to that layer, and
the files directly in src/ (the program's entry point) stand above every layer. Exits 1 and lists every
offending line when there is one, or when src/ has a folder that is not in the order.
"""

import os
import re
import sys
import tempfile

LAYERS = ["core", "server", "model", "database", "library", "audio", "ipc", "app", "ui"]
TOP = len(LAYERS)
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")


def rank(layer):
    return LAYERS.index(layer) if layer in LAYERS else None


def layer_of(relative):
    """The rank of the layer a file belongs to, TOP for the entry point, None for files outside the check,
    or a text naming an unknown layer folder."""
    parts = relative.split("/")
    if parts[0] == "src":
        if len(parts) == 2:
            return TOP
        return rank(parts[1]) if rank(parts[1]) is not None else "src/" + parts[1]
    if parts[0] == "tests" and len(parts) > 2:
        if parts[1] == "support":
            if parts[2] == "state" and len(parts) == 4:
                return rank(os.path.splitext(parts[3])[0].split("_")[0])
            return rank("core")
        return rank(parts[1])
    return None


def violations(root):
    found = []
    for top in ("src", "tests"):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(folder, name)
                relative = os.path.relpath(path, root).replace(os.sep, "/")
                own = layer_of(relative)
                if isinstance(own, str):
                    found.append("%s: %s is not in the layer order %s" % (relative, own, ", ".join(LAYERS)))
                    continue
                if own is None:
                    continue
                with open(path, encoding="utf-8", errors="replace") as stream:
                    for number, line in enumerate(stream, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        included = rank(match.group(1).split("/")[0]) if "/" in match.group(1) else None
                        if included is not None and included > own:
                            found.append("%s:%d: includes %s, a header of a higher layer"
                                         % (relative, number, match.group(1)))
    return sorted(set(found))


def check_the_check():
    """The check itself finds a made-up offence, and accepts the allowed directions."""
    with tempfile.TemporaryDirectory() as root:
        files = {
            "src/core/A.h": '#include "server/B.h"\n',
            "src/server/B.h": '#include "core/A.h"\n#include <juce_core/juce_core.h>\n',
            "src/Main.cpp": '#include "ui/browser/C.h"\n',
            "tests/support/D.cpp": '#include "server/B.h"\n',
            "tests/server/E.cpp": '#include "support/D.h"\n#include "server/B.h"\n',
        }
        for relative, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, relative)), exist_ok=True)
            with open(os.path.join(root, relative), "w") as stream:
                stream.write(text)
        found = violations(root)
        expected = ["src/core/A.h:1: includes server/B.h, a header of a higher layer",
                    "tests/support/D.cpp:1: includes server/B.h, a header of a higher layer"]
        if found != expected:
            sys.exit("the include check is broken: found %r, expected %r" % (found, expected))


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
    check_the_check()
    found = violations(root)
    for line in found:
        print(line)
    if found:
        sys.exit(1)
    print("No file includes a header of a higher layer (%s)." % " < ".join(LAYERS))


if __name__ == "__main__":
    main()

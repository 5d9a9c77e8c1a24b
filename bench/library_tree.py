#!/usr/bin/env python3
"""Library trees for the library-scan benchmark.

  library_tree.py make DIR [--files N] [--bytes TOTAL] [--folders F]
      N files (default 10,000) of random bytes, about TOTAL bytes together (default 1 GiB), spread over F
      folders (default 100) of DIR; sizes vary by +-50 % around the mean, the same on every run.
  library_tree.py change DIR
      Changes every file's content (its first 16 bytes) in place: sizes stay, times and fingerprints change.
  library_tree.py list DIR
      Prints the files' paths, one a line, sorted.
"""

import argparse
import os
import random
import sys


def files_of(root):
    paths = []
    for folder, _dirs, names in os.walk(root):
        paths.extend(os.path.join(folder, name) for name in names)
    return sorted(paths)


def make(root, count, total, folders):
    rng = random.Random(20261214)
    mean = total // count
    sizes = [max(1, int(mean * (0.5 + rng.random()))) for _ in range(count)]
    scale = total / sum(sizes)
    sizes = [max(1, int(size * scale)) for size in sizes]
    block = os.urandom(4 << 20)
    for index, size in enumerate(sizes):
        folder = os.path.join(root, "Folder %03d" % (index % folders))
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, "Sample %05d.wav" % index)
        offset = rng.randrange(0, len(block) - 1)
        with open(path, "wb") as out:
            remaining = size
            # Distinct content per file: its index first, then a slice of the random block.
            header = index.to_bytes(8, "little")
            out.write(header[:remaining])
            remaining -= min(remaining, len(header))
            while remaining > 0:
                piece = block[offset:offset + remaining]
                out.write(piece)
                remaining -= len(piece)
                offset = 0
    return sum(sizes)


def change(root):
    stamp = os.urandom(16)
    for path in files_of(root):
        fd = os.open(path, os.O_WRONLY)
        try:
            os.pwrite(fd, stamp[:max(1, min(16, os.fstat(fd).st_size))], 0)
        finally:
            os.close(fd)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("command", choices=("make", "change", "list"))
    parser.add_argument("dir")
    parser.add_argument("--files", type=int, default=10000)
    parser.add_argument("--bytes", type=int, default=1 << 30)
    parser.add_argument("--folders", type=int, default=100)
    args = parser.parse_args()
    if args.command == "make":
        written = make(args.dir, args.files, args.bytes, args.folders)
        print("%d files, %d bytes" % (args.files, written))
    elif args.command == "change":
        change(args.dir)
    else:
        sys.stdout.write("".join(path + "\n" for path in files_of(args.dir)))


if __name__ == "__main__":
    main()

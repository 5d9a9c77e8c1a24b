#!/usr/bin/env python3
"""Makes the login window's background picture (our own artwork) in the landing pictures' style: a dark field
with soft violet sound waves, 1924 x 1198, written as PNG with the standard library only. Run once; the
picture is kept in resources/artwork.

    python3 tools/artwork/make_login_background.py resources/artwork
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_landing_pictures import picture, png  # noqa: E402


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "resources/artwork"
    png(folder + "/LoginBackground.png", 1924, 1198,
        picture(1924, 1198, (0x6A, 0x3C, 0xD8), [(1.2, 0.28, 0.4, 1.0), (2.2, 0.2, 1.9, 0.7), (3.6, 0.12, 0.9, 0.5)]))


if __name__ == "__main__":
    main()

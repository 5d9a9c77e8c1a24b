"""Seeded state made once and copied into fresh data folders.

Seeding a large demo catalogue into every test's data folder would cost every test; instead the first start
seeds a template file that later starts copy. A template is named after a fingerprint of the emulator's code,
the password-hashing rounds and the catalogue size, so that a changed seeder or route module makes a new one.
"""

import glob
import hashlib
import os
import shutil
import tempfile

import seed
from store import Store

HERE = os.path.dirname(os.path.abspath(__file__))
PREFIX = "devservice-"
SUFFIX = ".sqlite"


def code_fingerprint():
    digest = hashlib.sha256()
    for path in sorted(glob.glob(os.path.join(HERE, "*.py")) + glob.glob(os.path.join(HERE, "routes", "*.py"))):
        digest.update(os.path.relpath(path, HERE).encode("utf-8"))
        with open(path, "rb") as stream:
            digest.update(stream.read())
    return digest.hexdigest()[:16]


def ensure(template_dir, password_iterations, catalogue_size):
    """The path of the seeded template for this code, these rounds and this catalogue size ("full", "small"
    or None), made first when it is missing."""
    os.makedirs(template_dir, exist_ok=True)
    code = code_fingerprint()
    name = "%s%s-%d-%s%s" % (PREFIX, code, password_iterations, catalogue_size or "none", SUFFIX)
    path = os.path.join(template_dir, name)
    if os.path.exists(path):
        return path

    # Seeded under a name of its own and then renamed: processes starting at the same time never see a
    # half-made template, and the last one to finish simply replaces an identical one.
    handle, temporary = tempfile.mkstemp(dir=template_dir, prefix=".seeding-", suffix=SUFFIX)
    os.close(handle)
    try:
        store = Store(temporary, password_iterations)
        seed.seed(store, catalogue_size)
        store.close()
        os.replace(temporary, path)
    finally:
        for leftover in (temporary, temporary + "-wal", temporary + "-shm"):
            if os.path.exists(leftover):
                os.remove(leftover)

    # Templates of code that has changed since go; those of other settings stay for their users.
    for stale in glob.glob(os.path.join(template_dir, PREFIX + "*" + SUFFIX)):
        if stale != path and not os.path.basename(stale).startswith(PREFIX + code + "-"):
            try:
                os.remove(stale)
            except OSError:
                pass
    return path


def copy_into(template_dir, password_iterations, catalogue_size, target):
    """Copies the template to `target` (a state file that does not exist yet)."""
    for _ in range(2):
        source = ensure(template_dir, password_iterations, catalogue_size)
        try:
            shutil.copyfile(source, target)
            return
        except FileNotFoundError:  # replaced by a newer template meanwhile: make or take that one
            continue
    raise RuntimeError("the emulator's template cannot be copied")

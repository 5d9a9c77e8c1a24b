"""Route groups; each module offers register(router) and adds its routes."""

from . import auth, edits, files, flags, library_testing, packs, probe, sounds, styles, testing, transfers, update

# Literal routes before the placeholder routes that would also match their paths.
GROUPS = [auth, probe, files, flags, update, testing, library_testing, styles, transfers, edits, packs, sounds]


def register_all(router, test_mode):
    for group in GROUPS:
        group.register(router, test_mode)

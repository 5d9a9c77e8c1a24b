"""Route groups; each module offers register(router) and adds its routes."""

from . import auth, files, flags, probe, testing, update

GROUPS = [auth, probe, files, flags, update, testing]


def register_all(router, test_mode):
    for group in GROUPS:
        group.register(router, test_mode)

"""Route groups; each module offers register(router) and adds its routes."""

from . import auth, files, probe, testing

GROUPS = [auth, probe, files, testing]


def register_all(router, test_mode):
    for group in GROUPS:
        group.register(router, test_mode)

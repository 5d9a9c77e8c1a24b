#!/usr/bin/env python3
"""Local emulator of the Velkora service's REST API, for the application's tests and demo runs.

    python3 tools/devservice/devservice.py --data DIR [--port N] [--test] [--quiet] [--catalogue full|small|none]
                                           [--socket-timeout S] [--template DIR] [--parent PID]

Binds 127.0.0.1 only (port 0 picks a free one), prints its base URL, writes the port to DIR/port, keeps
its state in DIR/devservice.sqlite, and writes DIR/LocalEnvironment: the API environment configuration
that points the application at this emulator. --test adds the fault-injection and inspection routes and
hashes the demo passwords with few rounds. A new data folder gets the demo sound library (catalogue.py):
the full one by default, the small one with --test (tests start an emulator each), or the size that
--catalogue names. --template names a folder where that seeded state is made once and copied from into new
data folders. The emulator ends when the process that started it (or PID) ends.
"""

import argparse
import os
import signal
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import environment  # noqa: E402
import routes  # noqa: E402
import seed  # noqa: E402
import template  # noqa: E402
from faults import FaultTable  # noqa: E402
from server import SOCKET_TIMEOUT, Router, Server, Service  # noqa: E402
from store import PBKDF2_ITERATIONS, TEST_PBKDF2_ITERATIONS, Store  # noqa: E402

STATE_FILE = "devservice.sqlite"


def make_server(data_dir, port=0, test_mode=False, quiet=False, catalogue=None, socket_timeout=SOCKET_TIMEOUT,
                template_dir=None):
    """Builds the emulator on its data folder; returns the server, not yet serving. A new data folder
    starts from a copy of the seeded template in `template_dir` when one is given."""
    os.makedirs(data_dir, exist_ok=True)
    state = os.path.join(data_dir, STATE_FILE)
    iterations = TEST_PBKDF2_ITERATIONS if test_mode else PBKDF2_ITERATIONS
    size = catalogue or ("small" if test_mode else "full")
    size = None if size == "none" else size
    if template_dir and not os.path.exists(state):
        template.copy_into(template_dir, iterations, size, state)
    store = Store(state, iterations)
    seed.seed(store, size)
    router = Router()
    routes.register_all(router, test_mode)
    service = Service(store, router, FaultTable(), test_mode, data_dir, quiet, socket_timeout)
    server = Server(port, service)
    service.base_url = "http://127.0.0.1:%d/" % server.server_address[1]
    environment.write(data_dir, service.base_url)
    environment.write_atomically(os.path.join(data_dir, "port"), "%d\n" % server.server_address[1])
    return server


def watch_parent(parent):
    """Ends the emulator (as SIGTERM does) once `parent` is no longer its parent process: a test process
    that is killed outright leaves no emulator behind."""
    def watch():
        while os.getppid() == parent:
            time.sleep(0.2)
        os.kill(os.getpid(), signal.SIGTERM)

    threading.Thread(target=watch, name="parent-watch", daemon=True).start()


class Ending(Exception):
    """Raised in the main thread by a request to end that comes before the emulator serves."""


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--data", required=True, help="folder for the state, port file and environment")
    parser.add_argument("--port", type=int, default=0, help="port on 127.0.0.1 (0: any free port)")
    parser.add_argument("--test", action="store_true", help="add the test-only routes; hash passwords with few rounds")
    parser.add_argument("--quiet", action="store_true", help="do not log requests")
    parser.add_argument("--catalogue", choices=("full", "small", "none"),
                        help="size of the demo library of a new data folder (default: small with --test, else full)")
    parser.add_argument("--socket-timeout", type=float, default=SOCKET_TIMEOUT,
                        help="seconds a connection may stay silent before it is closed")
    parser.add_argument("--template", help="folder of the seeded state that new data folders are copied from")
    parser.add_argument("--parent", type=int, help="end when this process ends (default: the starting process)")
    arguments = parser.parse_args()

    # A request to end (SIGTERM: the starting script's own, then the parent watch's once that script is gone; Ctrl-C
    # where the emulator runs in a terminal) is taken once: while the emulator starts, it stops there; while it
    # serves, the serving loop is told to stop and the emulator closes its connections. Any later one finds it
    # ending already and changes nothing, so that the end is never cut short by an error of its own.
    server = None
    ending = False

    def end(*_):
        nonlocal ending
        if ending:
            return
        ending = True
        if server is None:
            raise Ending()
        # shutdown() waits for the serving loop, which runs on this thread: it is asked from another.
        threading.Thread(target=server.shutdown, name="end", daemon=True).start()

    signal.signal(signal.SIGTERM, end)
    if signal.getsignal(signal.SIGINT) is signal.default_int_handler:
        signal.signal(signal.SIGINT, end)
    try:
        watch_parent(arguments.parent or os.getppid())
        template_dir = os.path.abspath(arguments.template) if arguments.template else None
        server = make_server(os.path.abspath(arguments.data), arguments.port, arguments.test, arguments.quiet,
                             arguments.catalogue, arguments.socket_timeout, template_dir)
    except Ending:
        return
    try:
        print(server.service.base_url, flush=True)
        server.serve_forever(poll_interval=0.2)
    finally:
        server.server_close()


if __name__ == "__main__":
    main()

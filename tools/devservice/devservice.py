#!/usr/bin/env python3
"""Local emulator of the Velkora service's REST API, for the application's tests and demo runs.

    python3 tools/devservice/devservice.py --data DIR [--port N] [--test] [--quiet] [--catalogue full|small|none]
                                           [--socket-timeout S]

Binds 127.0.0.1 only (port 0 picks a free one), prints its base URL, writes the port to DIR/port, keeps
its state in DIR/devservice.sqlite, and writes DIR/LocalEnvironment: the API environment configuration
that points the application at this emulator. --test adds the fault-injection and inspection routes.
A new data folder gets the demo sound library (catalogue.py): the full one by default, the small one with
--test (tests start an emulator each), or the size that --catalogue names.
"""

import argparse
import os
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import environment  # noqa: E402
import routes  # noqa: E402
import seed  # noqa: E402
from faults import FaultTable  # noqa: E402
from server import SOCKET_TIMEOUT, Router, Server, Service  # noqa: E402
from store import Store  # noqa: E402


def make_server(data_dir, port=0, test_mode=False, quiet=False, catalogue=None, socket_timeout=SOCKET_TIMEOUT):
    """Builds the emulator on its data folder; returns the server, not yet serving."""
    os.makedirs(data_dir, exist_ok=True)
    store = Store(os.path.join(data_dir, "devservice.sqlite"))
    size = catalogue or ("small" if test_mode else "full")
    seed.seed(store, None if size == "none" else size)
    router = Router()
    routes.register_all(router, test_mode)
    service = Service(store, router, FaultTable(), test_mode, data_dir, quiet, socket_timeout)
    server = Server(port, service)
    service.base_url = "http://127.0.0.1:%d/" % server.server_address[1]
    environment.write(data_dir, service.base_url)
    environment.write_atomically(os.path.join(data_dir, "port"), "%d\n" % server.server_address[1])
    return server


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--data", required=True, help="folder for the state, port file and environment")
    parser.add_argument("--port", type=int, default=0, help="port on 127.0.0.1 (0: any free port)")
    parser.add_argument("--test", action="store_true", help="add the test-only routes")
    parser.add_argument("--quiet", action="store_true", help="do not log requests")
    parser.add_argument("--catalogue", choices=("full", "small", "none"),
                        help="size of the demo library of a new data folder (default: small with --test, else full)")
    parser.add_argument("--socket-timeout", type=float, default=SOCKET_TIMEOUT,
                        help="seconds a connection may stay silent before it is closed")
    arguments = parser.parse_args()

    server = make_server(os.path.abspath(arguments.data), arguments.port, arguments.test, arguments.quiet,
                         arguments.catalogue, arguments.socket_timeout)
    signal.signal(signal.SIGTERM, lambda *_: (_ for _ in ()).throw(KeyboardInterrupt()))
    print(server.service.base_url, flush=True)
    try:
        server.serve_forever(poll_interval=0.2)
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()


if __name__ == "__main__":
    main()

"""The emulator running in-process on a fresh data folder, for the emulator's own tests."""

import atexit
import http.client
import os
import shutil
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import devservice  # noqa: E402

# One seeded template for the whole test process, as the application's tests share one per build.
TEMPLATE_DIR = tempfile.mkdtemp(prefix="devservice-template-")
atexit.register(shutil.rmtree, TEMPLATE_DIR, True)


class RunningEmulator:
    """Mixed into a TestCase: starts the emulator before each test and stops it after."""

    test_mode = True
    # The small library in either mode: what these tests look at does not depend on its size.
    catalogue = "small"
    socket_timeout = devservice.SOCKET_TIMEOUT

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.server = devservice.make_server(self.folder.name, 0, test_mode=self.test_mode, quiet=True,
                                             catalogue=self.catalogue, socket_timeout=self.socket_timeout,
                                             template_dir=TEMPLATE_DIR)
        self.thread = threading.Thread(target=self.server.serve_forever, kwargs={"poll_interval": 0.05})
        self.thread.start()
        self.port = self.server.server_address[1]

    def tearDown(self):
        self.server.shutdown()
        self.server.server_close()
        self.thread.join()
        self.server.service.store.close()
        self.folder.cleanup()

    def request(self, method, path, body=None, headers=None):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        connection.request(method, path, body=body, headers=headers or {})
        response = connection.getresponse()
        data = response.read()
        connection.close()
        return response.status, data

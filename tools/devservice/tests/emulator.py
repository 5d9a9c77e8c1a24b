"""The emulator running in-process on a fresh data folder, for the emulator's own tests."""

import http.client
import os
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import devservice  # noqa: E402


class RunningEmulator:
    """Mixed into a TestCase: starts the emulator before each test and stops it after."""

    test_mode = True
    socket_timeout = devservice.SOCKET_TIMEOUT

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.server = devservice.make_server(self.folder.name, 0, test_mode=self.test_mode, quiet=True,
                                             socket_timeout=self.socket_timeout)
        self.thread = threading.Thread(target=self.server.serve_forever, kwargs={"poll_interval": 0.05})
        self.thread.start()
        self.port = self.server.server_address[1]

    def tearDown(self):
        self.server.shutdown()
        self.server.server_close()
        self.thread.join()
        self.folder.cleanup()

    def request(self, method, path, body=None, headers=None):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        connection.request(method, path, body=body, headers=headers or {})
        response = connection.getresponse()
        data = response.read()
        connection.close()
        return response.status, data

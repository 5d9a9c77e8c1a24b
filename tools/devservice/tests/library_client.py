"""Signed-in calls against the emulator's library routes, shaped like the application's requests."""

import http.client
import json
import os
import sys
import tempfile
import threading
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import devservice  # noqa: E402
from emulator import RunningEmulator  # noqa: E402

DEMO = ("demo@velkora.example", "harbex-demo")
EDITOR = ("editor@velkora.example", "harbex-editor")
CREATOR = ("ilse@velkora.example", "harbex-creator")


class LibraryCalls:
    """Needs `self.port`; keeps one token per account."""

    def token(self, account=DEMO):
        tokens = self.__dict__.setdefault("_tokens", {})
        if account not in tokens:
            body = urllib.parse.urlencode({"email": account[0], "password": account[1]})
            status, data = self.raw("POST", "/api/v3/users/auth/login", body,
                                    {"Content-Type": "application/x-www-form-urlencoded"})
            assert status == 200, data
            tokens[account] = json.loads(data)["token"]
        return tokens[account]

    def raw(self, method, path, body=None, headers=None):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        connection.request(method, path, body=body, headers=headers or {})
        response = connection.getresponse()
        data = response.read()
        connection.close()
        return response.status, data

    def call(self, method, route, form=(), account=DEMO):
        """One API call: form entries as (name, value) pairs, sent form-encoded with the empty entry when
        there are none, the way the application sends them. Returns (status, parsed JSON or raw bytes)."""
        headers = {"Authorization": "Bearer " + self.token(account)}
        body = None
        if method != "GET":
            pairs = list(form) or [("", "")]
            body = "".join("%s=%s&" % (name, urllib.parse.quote(str(value), safe="")) for name, value in pairs)
            headers["Content-Type"] = "application/x-www-form-urlencoded"
        status, data = self.raw(method, "/api/v3/" + route, body, headers)
        try:
            return status, json.loads(data)
        except ValueError:
            return status, data

    def ok(self, method, route, form=(), account=DEMO):
        status, answer = self.call(method, route, form, account)
        assert status == 200, (method, route, status, answer)
        return answer

    def fetch(self, url):
        """GET of an absolute address the emulator handed out."""
        split = urllib.parse.urlsplit(url)
        return self.raw("GET", split.path + ("?" + split.query if split.query else ""))

    def listing(self, route, account=DEMO, **fields):
        form = [("page", "1"), ("num_per_page", "50"), ("title", ""), ("sort", "recent"), ("all", "0"),
                ("include_components", "1"), ("published", "yes")]
        form = [(name, fields.pop(name, value)) for name, value in form]
        for name, value in fields.items():
            name = name.replace("__", "[]")
            values = value if isinstance(value, list) else [value]
            form += [(name, item) for item in values]
        return self.ok("POST", route, form, account)


class SharedEmulator(LibraryCalls):
    """Mixed into a TestCase: one emulator (small library) for the whole class, for tests that only read."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.server = devservice.make_server(cls.folder.name, 0, test_mode=True, quiet=True)
        cls.thread = threading.Thread(target=cls.server.serve_forever, kwargs={"poll_interval": 0.05})
        cls.thread.start()
        cls.port = cls.server.server_address[1]
        cls.store = cls.server.service.store

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.server.server_close()
        cls.thread.join()
        cls.folder.cleanup()


class FreshEmulator(RunningEmulator, LibraryCalls):
    """Mixed into a TestCase: a fresh emulator (small library) for every test, for tests that change it."""

    def setUp(self):
        super().setUp()
        self.store = self.server.service.store


def rows(store, sql, parameters=()):
    return [dict(row) for row in store.execute(sql, parameters)]


__all__ = ["DEMO", "EDITOR", "CREATOR", "SharedEmulator", "FreshEmulator", "rows", "unittest"]

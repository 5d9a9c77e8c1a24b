"""The files routes: signed addresses only, generated content made while it is sent, the size cap."""

import hashlib
import json
import os
import sys
import time
import tracemalloc
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import signing  # noqa: E402
from emulator import RunningEmulator  # noqa: E402
from routes import files  # noqa: E402


def expected_content(name, size):
    out = bytearray()
    counter = 0
    while len(out) < size:
        out += hashlib.sha256(name.encode("utf-8") + counter.to_bytes(8, "little")).digest() * 64
        counter += 1
    return bytes(out[:size])


def path_and_query(url):
    split = urllib.parse.urlsplit(url)
    return split.path + "?" + split.query


class SigningTest(unittest.TestCase):
    def test_signature_covers_path_and_expiry(self):
        now = 1_700_000_000
        url = signing.sign_url("http://127.0.0.1:5/files/gen/10/a?rate=7", lifetime=60, now=now)
        split = urllib.parse.urlsplit(url)
        query = urllib.parse.parse_qs(split.query)
        self.assertEqual(split.netloc, "127.0.0.1:5")
        self.assertEqual(query["rate"], ["7"])
        self.assertEqual(query["expires"], [str(now + 60)])
        self.assertRegex(query["signature"][0], "^[0-9a-f]{64}$")

        self.assertIsNone(signing.verify(split.path, query, now=now))
        self.assertIsNone(signing.verify(split.path, dict(query, rate=["99"]), now=now))
        self.assertEqual(signing.verify(split.path, query, now=now + 61), "The address has expired")
        for path, changed in (("/files/gen/10/b", {}), (split.path, {"expires": [str(now + 6000)]}),
                              (split.path, {"signature": ["0" * 64]}), (split.path, {"signature": ["é"]})):
            self.assertEqual(signing.verify(path, dict(query, **changed), now=now), "The signature does not match")
        for missing in ("expires", "signature"):
            reduced = {name: values for name, values in query.items() if name != missing}
            self.assertEqual(signing.verify(split.path, reduced, now=now), "The address is not signed")

    def test_signing_again_replaces_the_signature(self):
        first = signing.sign_url("/files/static/a.bin", now=100)
        again = urllib.parse.parse_qs(urllib.parse.urlsplit(signing.sign_url(first, now=200)).query)
        self.assertEqual(again["expires"], [str(200 + signing.DEFAULT_LIFETIME)])
        self.assertEqual(len(again["signature"]), 1)

    def test_a_handed_out_address_stays_the_same_within_its_hour(self):
        hour = 1_700_002_800  # a whole hour
        url = "/files/image/180x320/pack-1.png"
        cases = ((hour + 1, hour + 3600 + signing.HANDED_OUT_STEP), (hour + 2000, hour + 3600 + signing.HANDED_OUT_STEP),
                 (hour + 3599, hour + 3600 + signing.HANDED_OUT_STEP), (hour, hour + 3600))
        for now, expires in cases:
            with self.subTest(now=now):
                query = urllib.parse.parse_qs(urllib.parse.urlsplit(signing.sign_handed_out(url, now=now)).query)
                self.assertEqual(query["expires"], [str(expires)])
                self.assertGreaterEqual(expires - now, signing.DEFAULT_LIFETIME)
                self.assertIsNone(signing.verify(url, query, now=now))
        self.assertEqual(signing.sign_handed_out(url, now=hour + 1), signing.sign_handed_out(url, now=hour + 3599.5))


class FilesRouteTest(RunningEmulator, unittest.TestCase):
    def signed(self, path, lifetime=None):
        query = {"path": path} if lifetime is None else {"path": path, "lifetime": lifetime}
        status, data = self.request("GET", "/_test/sign?" + urllib.parse.urlencode(query))
        self.assertEqual(status, 200)
        url = json.loads(data)["url"]
        self.assertTrue(url.startswith("http://127.0.0.1:%d/" % self.port))
        return path_and_query(url)

    def test_only_valid_signatures_are_served(self):
        os.makedirs(os.path.join(self.folder.name, "files"))
        with open(os.path.join(self.folder.name, "files", "a.bin"), "wb") as stream:
            stream.write(b"abc")

        self.assertEqual(self.request("GET", self.signed("/files/static/a.bin")), (200, b"abc"))
        self.assertEqual(self.request("GET", self.signed("/files/gen/5/x")), (200, expected_content("x", 5)))

        good = self.signed("/files/gen/5/x")
        other = good.replace("/files/gen/5/x", "/files/gen/6/x")
        expired = self.signed("/files/gen/5/x", lifetime=-1)
        for path in ("/files/gen/5/x", "/files/static/a.bin", other, expired, good.replace("signature=", "signature=0")):
            status, data = self.request("GET", path)
            self.assertEqual(status, 403, path)
            self.assertNotIn(b"abc", data)

    def test_generated_content_streams_within_its_cap(self):
        size = 3 * files.CHUNK + 123
        status, data = self.request("GET", self.signed("/files/gen/%d/some%%20name" % size))
        self.assertEqual(status, 200)
        self.assertEqual(data, expected_content("some name", size))

        for bad in (files.MAX_GENERATED + 1, -1):
            self.assertEqual(self.request("GET", self.signed("/files/gen/%d/x" % bad))[0], 400, bad)

        # A large file is made while it is sent: the emulator never holds much of it.
        large = 64 * 1024 * 1024
        tracemalloc.start()
        try:
            status, data = self.request("GET", self.signed("/files/gen/%d/large" % large))
            _, peak = tracemalloc.get_traced_memory()
        finally:
            tracemalloc.stop()
        self.assertEqual((status, len(data)), (200, large))
        self.assertLess(peak - len(data), 16 * 1024 * 1024)


if __name__ == "__main__":
    unittest.main()

"""The flag source: mobile-key check, the beta overlay and the test-only flag set route."""

import json
import os
import sys
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from emulator import RunningEmulator as EmulatorBase  # noqa: E402
from routes import flags  # noqa: E402


class RunningEmulator(EmulatorBase):
    def get_flags(self, user="a+b@velkora.example", beta="0", key=None):
        query = urllib.parse.urlencode({"user": user, "beta": beta})
        headers = {"Authorization": flags.expected_mobile_key() if key is None else key}
        return self.request("GET", "/flags?" + query, headers=headers)


class FlagSourceTest(RunningEmulator, unittest.TestCase):
    def test_wrong_or_missing_key_is_refused(self):
        for key in ("", "key-00000000-0000-0000-0000-000000000000", "Bearer x"):
            self.assertEqual(self.get_flags(key=key)[0], 401, key)
        self.assertEqual(self.get_flags(user="")[0], 400)

    def test_every_known_flag_is_enabled_until_a_set_is_stored(self):
        status, data = self.get_flags()
        self.assertEqual(status, 200)
        answer = json.loads(data)
        self.assertEqual(len(answer), 47)
        self.assertEqual(set(answer.values()), {"enabled"})

    def test_stored_set_with_beta_overlay(self):
        body = json.dumps({"flags": {"harbex-sharing": "blocked", "harbex-edit_tags": 3},
                           "beta": {"harbex-sharing": "enabled"}})
        self.assertEqual(self.request("PUT", "/_test/flags", body)[0], 200)
        self.assertEqual(json.loads(self.get_flags(beta="0")[1]), {"harbex-sharing": "blocked", "harbex-edit_tags": 3})
        self.assertEqual(json.loads(self.get_flags(beta="1")[1]), {"harbex-sharing": "enabled", "harbex-edit_tags": 3})
        self.assertEqual(self.request("PUT", "/_test/flags", json.dumps({"flags": []}))[0], 400)


class ProductionFlagSourceTest(RunningEmulator, unittest.TestCase):
    test_mode = False

    def test_flags_served_but_no_test_route(self):
        self.assertEqual(self.get_flags()[0], 200)
        self.assertEqual(self.request("PUT", "/_test/flags", json.dumps({"flags": {}}))[0], 404)


if __name__ == "__main__":
    unittest.main()

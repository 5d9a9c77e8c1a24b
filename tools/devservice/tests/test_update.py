"""The update feed: the default versions, replacing them in test mode, and escaping."""

import json
import os
import sys
import unittest
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from emulator import RunningEmulator  # noqa: E402
from routes import update  # noqa: E402

FEED = "/update/appcast_harbex_mac.xml"
VT = "{%s}" % update.NAMESPACE


def enclosures(data):
    channel = ElementTree.fromstring(data).find("channel")
    return [(item.findtext("title"), item.find("enclosure").attrib) for item in channel.findall("item")]


class UpdateFeedTest(RunningEmulator, unittest.TestCase):
    def test_default_feed_offers_two_versions_without_authentication(self):
        status, data = self.request("GET", FEED)
        self.assertEqual(status, 200)
        found = enclosures(data)
        self.assertEqual([attributes[VT + "version"] for _, attributes in found], ["1.8.0+715598789", "1.7.2+702114530"])
        self.assertEqual(found[0][1][VT + "shortVersionString"], "1.8.0")

    def test_replaced_items_are_served_escaped(self):
        items = [{"title": "A <new> & shiny one", "version": "2.0.0-beta.1", "url": "https://x.example/a?b=1&c=\"2\""},
                 {"title": "No version"}]
        self.assertEqual(self.request("PUT", "/_test/appcast", json.dumps({"items": items}))[0], 200)
        found = enclosures(self.request("GET", FEED)[1])
        self.assertEqual(found[0][0], "A <new> & shiny one")
        self.assertEqual(found[0][1]["url"], "https://x.example/a?b=1&c=\"2\"")
        self.assertEqual(found[0][1][VT + "version"], "2.0.0-beta.1")
        self.assertNotIn(VT + "version", found[1][1])

    def test_malformed_replacements_are_refused(self):
        for body in ({"items": "x"}, {"items": [1]}, {"items": [{"version": 2}]}, {"items": [{"other": "x"}]}, []):
            self.assertEqual(self.request("PUT", "/_test/appcast", json.dumps(body))[0], 400, body)


class ProductionUpdateFeedTest(RunningEmulator, unittest.TestCase):
    test_mode = False

    def test_feed_served_but_no_test_route(self):
        self.assertEqual(self.request("GET", FEED)[0], 200)
        self.assertEqual(self.request("PUT", "/_test/appcast", json.dumps({"items": []}))[0], 404)


if __name__ == "__main__":
    unittest.main()

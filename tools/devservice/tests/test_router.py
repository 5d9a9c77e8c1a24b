"""The router: overlapping routes go to the most specific one, whatever the order they were added in."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import environment  # noqa: E402
from server import Router  # noqa: E402


def handler(name):
    def handle(service, request):
        return name

    handle.route_name = name
    return handle


def resolve(router, method, path):
    found = router.find(method, path)
    return found if isinstance(found, int) else (found[0].route_name, found[1])


class RouterTest(unittest.TestCase):
    def test_literal_segments_beat_placeholders_in_either_order(self):
        patterns = ["/api/v3/sounds/content/{kind}", "/api/v3/sounds/content/packs",
                    "/api/v3/sounds/content/collections", "/api/v3/sounds/content/packs-factory-collections"]
        for order in (patterns, list(reversed(patterns))):
            router = Router()
            for pattern in order:
                router.add("POST", pattern, handler(pattern))
            for pattern in patterns[1:]:
                self.assertEqual(resolve(router, "POST", pattern), (pattern, {}))
            self.assertEqual(resolve(router, "POST", "/api/v3/sounds/content/samples"),
                             (patterns[0], {"kind": "samples"}))

    def test_the_first_differing_segment_decides(self):
        router = Router()
        router.add("GET", "/a/{x}/c", handler("placeholder first"))
        router.add("GET", "/a/b/{y}", handler("literal first"))
        router.add_prefix("GET", "/a/", handler("short prefix"))
        router.add_prefix("GET", "/a/b/", handler("long prefix"))
        cases = [
            ("/a/b/c", ("literal first", {"y": "c"})),
            ("/a/z/c", ("placeholder first", {"x": "z"})),
            ("/a/b/c/d", ("long prefix", {})),
            ("/a/z/d", ("short prefix", {})),
        ]
        for path, expected in cases:
            self.assertEqual(resolve(router, "GET", path), expected, path)

    def test_method_is_chosen_among_matching_routes(self):
        router = Router()
        router.add("DELETE", "/sounds/{id}", handler("delete sound"))
        router.add("DELETE", "/sounds/styles/{id}", handler("delete style"))
        router.add("GET", "/sounds/styles", handler("styles"))
        self.assertEqual(resolve(router, "DELETE", "/sounds/styles/4"), ("delete style", {"id": "4"}))
        self.assertEqual(resolve(router, "DELETE", "/sounds/4"), ("delete sound", {"id": "4"}))
        self.assertEqual(resolve(router, "HEAD", "/sounds/styles"), ("styles", {}))
        self.assertEqual(resolve(router, "POST", "/sounds/styles/4"), 405)
        self.assertEqual(resolve(router, "GET", "/sounds/styles/4/x"), 404)

    def test_a_path_asked_again_gets_its_own_placeholders_and_routes_added_since(self):
        router = Router()
        router.add("GET", "/files/{kind}/{id}", handler("any file"))
        first = router.find("GET", "/files/content/7")
        first[1]["id"] = "changed by the first request"
        self.assertEqual(resolve(router, "GET", "/files/content/7"), ("any file", {"kind": "content", "id": "7"}))
        self.assertEqual(resolve(router, "GET", "/files/content/7/x"), 404)
        self.assertEqual(resolve(router, "POST", "/files/content/7"), 405)
        router.add("GET", "/files/content/{id}", handler("content"))
        router.add("GET", "/files/content/{id}/{name}", handler("named"))
        router.add("POST", "/files/content/{id}", handler("post"))
        self.assertEqual(resolve(router, "GET", "/files/content/7"), ("content", {"id": "7"}))
        self.assertEqual(resolve(router, "GET", "/files/content/7/x"), ("named", {"id": "7", "name": "x"}))
        self.assertEqual(resolve(router, "POST", "/files/content/7"), ("post", {"id": "7"}))

    def test_the_same_route_twice_is_refused(self):
        router = Router()
        router.add("GET", "/a/{x}", handler("one"))
        router.add("POST", "/a/{x}", handler("other method"))
        with self.assertRaises(ValueError):
            router.add("GET", "/a/{y}", handler("two"))

    def test_every_endpoint_of_the_table_reaches_its_own_route(self):
        router = Router()
        for key, _, _ in environment.ENDPOINTS:
            router.add_endpoint(key, handler(key))
        for key, kind, route in environment.ENDPOINTS:
            method = "POST" if kind == "POST_FORM" else kind
            path = environment.API_PREFIX + route.replace("$", "7")
            arguments = {"arg%d" % i: "7" for i in range(1, route.count("$") + 1)}
            self.assertEqual(resolve(router, method, path), (key, arguments), path)

    def test_endpoint_table_is_the_applications_default_one(self):
        self.assertEqual(len(environment.ENDPOINTS), 55)
        self.assertEqual(environment.ENDPOINTS[0], ("login", "POST", "users/auth/login"))
        self.assertEqual(environment.endpoint_route("rateSound"), ("PUT", "/api/v3/sounds/{arg1}/rate/{arg2}"))
        self.assertEqual(environment.endpoint_route("createPack"), ("POST", "/api/v3/sounds/pack"))


if __name__ == "__main__":
    unittest.main()

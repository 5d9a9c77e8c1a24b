"""Packs and collections: lists, one record, add-to lists, creation and edits, contents, favourites, deletion, and
who may do what."""

import json
import os
import socket
import sys
import urllib.parse
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from library_client import CREATOR, DEMO, EDITOR, FreshEmulator, rows, unittest  # noqa: E402
from routes import packs  # noqa: E402


def multipart(fields, files=()):
    boundary = uuid.uuid4().hex
    chunks = []
    for name, value in fields:
        chunks.append(("--%s\r\nContent-Disposition: form-data; name=\"%s\"\r\n\r\n%s\r\n"
                       % (boundary, name, value)).encode("utf-8"))
    for name, filename, data in files:
        chunks.append(("--%s\r\nContent-Disposition: form-data; name=\"%s\"; filename=\"%s\"\r\n"
                       "Content-Type: application/octet-stream\r\n\r\n" % (boundary, name, filename)).encode("utf-8")
                      + data + b"\r\n")
    chunks.append(("--%s--\r\n" % boundary).encode("utf-8"))
    return b"".join(chunks), "multipart/form-data; boundary=" + boundary


class PackRouteTest(FreshEmulator, unittest.TestCase):
    def user_id(self, account):
        return rows(self.store, "SELECT id FROM users WHERE email = ?", (account[0],))[0]["id"]

    def form_call(self, route, fields, files=(), account=DEMO):
        body, content_type = multipart(fields, files)
        status, data = self.raw("POST", "/api/v3/" + route, body,
                                {"Authorization": "Bearer " + self.token(account), "Content-Type": content_type})
        return status, json.loads(data)

    def names(self, answer):
        return [pack["name"] for pack in answer["results"] if isinstance(pack, dict)]

    def test_lists_by_category(self):
        packs = self.ok("POST", "sounds/content/packs", [("page", "1"), ("type", "user")])["results"]
        self.assertTrue(packs and all(pack["type"] == "pack" for pack in packs))
        factory = self.ok("POST", "sounds/content/collections", [("type", "factory")])["results"]
        self.assertTrue(factory and all(pack["type"] == "factory" for pack in factory))
        own = self.ok("POST", "sounds/content/collections", [("type", "user")])["results"]
        self.assertTrue(own and all(pack["user_id"] == self.user_id(DEMO) for pack in own))
        shared = self.ok("POST", "sounds/content/collection/share", [("type", "user")])["results"]
        self.assertTrue(shared and all(pack["user_id"] != self.user_id(DEMO) for pack in shared))
        both = self.ok("POST", "sounds/content/packs-factory-collections", [("type", "user")])["results"]
        self.assertEqual({pack["type"] for pack in both}, {"pack", "factory"})

    def test_the_featured_list_leads_with_the_featured_packs_and_lists_the_announced_one_invisible(self):
        featured = {row["id"]: row for row in rows(self.store, "SELECT * FROM packs WHERE featured = 1")}
        announced = [pack_id for pack_id, row in featured.items() if not row["visible"]]
        for account in (DEMO, EDITOR):
            answer = self.ok("POST", "sounds/content/packs", [("page", "1"), ("sort", "featured")], account=account)
            listed = answer["results"]
            head = listed[: len(featured)]
            self.assertEqual({pack["id"] for pack in head}, set(featured), account)
            self.assertEqual([pack["visible"] for pack in head if pack["id"] in announced], [False])
            if account == DEMO:  # the demo user sees no draft
                self.assertTrue(all(pack["visible"] for pack in listed if pack["id"] not in announced))
            # The slideshow's wide picture: a 569 x 247 banner named after the pack, served from its address.
            for pack in head:
                self.assertIn("/files/image/569x247/", pack["image_rect"])
                address = urllib.parse.urlsplit(pack["image_rect"])
                status, data = self.raw("GET", address.path + "?" + address.query)
                self.assertEqual(status, 200)
                self.assertEqual(data[:4], b"\x89PNG")
        # Only the featured list names the announced pack; nobody but editors opens it.
        for sort in ("", "popular", "name"):
            listed = self.ok("POST", "sounds/content/packs", [("sort", sort)], account=EDITOR)["results"]
            self.assertFalse([pack for pack in listed if pack["id"] in announced], sort)
        both = self.ok("POST", "sounds/content/packs-factory-collections", [], account=EDITOR)["results"]
        self.assertFalse([pack for pack in both if pack["id"] in announced])
        self.assertEqual(self.call("GET", "sounds/pack/%d" % announced[0])[0], 404)
        self.assertEqual(self.call("GET", "sounds/pack/%d" % announced[0], account=EDITOR)[0], 200)

    def test_paging_ends_with_the_empty_marker_and_page_one_carries_the_remaining_styles(self):
        first = self.ok("POST", "sounds/content/packs", [("page", "1"), ("num_per_page", "2"),
                                                        ("remaining_styles[0][styles][]", ""),
                                                        ("remaining_styles[0][key]", "")])
        self.assertEqual(len(first["results"]), 2)
        self.assertIn("mood", first["remaining_styles"][0])
        last = self.ok("POST", "sounds/content/packs", [("page", "9"), ("num_per_page", "2")])
        self.assertEqual(last["results"], ["empty"])
        self.assertNotIn("remaining_styles", last)

    def test_name_and_sound_filters(self):
        every = self.names(self.ok("POST", "sounds/content/packs", []))
        word = every[0].split()[0]
        named = self.names(self.ok("POST", "sounds/content/packs", [("name", word.lower())]))
        self.assertTrue(named and all(word.lower() in name.lower() for name in named))
        self.assertEqual(self.ok("POST", "sounds/content/packs", [("tempo[]", "1"), ("tempo[]", "2")])["results"], [])

    def test_one_record_and_who_may_open_it(self):
        pack = rows(self.store, "SELECT * FROM packs WHERE kind = 1 ORDER BY id")[0]
        answer = self.ok("GET", "sounds/pack/%d" % pack["id"])
        self.assertEqual((answer["results"]["id"], answer["results"]["type"]), (pack["id"], "pack"))
        self.assertEqual(self.call("GET", "sounds/collection/%d" % pack["id"])[0], 404)
        private = rows(self.store, "SELECT * FROM packs WHERE kind = 0 AND owner = ? AND id NOT IN "
                                   "(SELECT collection_id FROM collection_shares) ORDER BY id", (self.user_id(DEMO),))[0]
        self.assertEqual(self.ok("GET", "sounds/collection/%d" % private["id"])["results"]["name"], private["name"])
        self.assertEqual(self.call("GET", "sounds/collection/%d" % private["id"], account=CREATOR)[0], 404)

    def test_add_to_lists(self):
        results = self.ok("GET", "sounds/collections-and-shares")["results"]
        self.assertTrue(all(pack["type"] == "collection" for pack in results["collections"]))
        self.assertEqual(results["packs"], ["empty"])
        self.assertTrue(self.ok("GET", "sounds/collections-and-shares", account=EDITOR)["results"]["packs"][0]["id"])

    def test_create_and_edit_as_multipart_forms(self):
        status, answer = self.form_call("sounds/collection", [("description", "d"), ("name", "Mine"), ("styles", "3,12"),
                                                              ("visible", "1")], [("image", "a.jpg", b"jpegbytes")])
        self.assertEqual(status, 200)
        self.assertIsInstance(answer["inserted_id"], int)
        collection = self.ok("GET", "sounds/collection/%d" % answer["inserted_id"])["results"]
        self.assertEqual((collection["name"], collection["user_id"]), ("Mine", self.user_id(DEMO)))
        forms = json.loads(self.raw("GET", "/_test/library/pack-forms")[1])
        self.assertEqual(forms[-1]["fields"]["styles"], "3,12")
        self.assertEqual(forms[-1]["files"]["image"]["size"], 9)
        status, _ = self.form_call("sounds/collection/edit/%d" % answer["inserted_id"], [("name", "Renamed"),
                                                                                          ("visible", "0")])
        self.assertEqual(status, 200)
        self.assertEqual(self.ok("GET", "sounds/collection/%d" % answer["inserted_id"])["results"]["name"], "Renamed")
        self.assertEqual(self.form_call("sounds/pack", [("name", "P")])[0], 403)
        status, answer = self.form_call("sounds/pack", [("name", "P")], account=EDITOR)
        self.assertIsInstance(answer["inserted_id"], str)
        self.assertEqual(self.form_call("sounds/collection", [("name", "")])[0], 400)

    def test_forms_take_pictures_and_a_preview_but_not_more(self):
        # Larger than what other routes take, within the forms' own limit.
        status, answer = self.form_call("sounds/collection", [("name", "Big")],
                                        [("preview", "p.ogg", b"x" * (packs.PACK_FORM_LIMIT - 4096))])
        self.assertEqual((status, answer["success"]), (200, True))
        # Past the limit the form is refused from its headers, before it is read.
        connection = socket.create_connection(("127.0.0.1", self.port), timeout=10)
        try:
            connection.sendall(b"POST /api/v3/sounds/collection HTTP/1.1\r\nHost: a\r\nAuthorization: Bearer %s\r\n"
                               b"Content-Type: multipart/form-data; boundary=x\r\nContent-Length: %d\r\n\r\n"
                               % (self.token().encode(), packs.PACK_FORM_LIMIT + 1))
            answer = connection.recv(4096)
        finally:
            connection.close()
        self.assertTrue(answer.startswith(b"HTTP/1.1 413"), answer[:80])

    def test_contents_with_list_arguments(self):
        own = rows(self.store, "SELECT * FROM packs WHERE kind = 0 AND owner = ? ORDER BY id", (self.user_id(DEMO),))[0]
        sounds = rows(self.store, "SELECT id FROM sounds WHERE owner = ? AND kind = 'sound' AND id NOT IN "
                                  "(SELECT sound_id FROM collection_sounds WHERE collection_id = ?) ORDER BY id LIMIT 2",
                      (self.user_id(DEMO), own["id"]))
        ids = [row["id"] for row in sounds]
        self.assertTrue(self.ok("POST", "sounds/collection/%d/sound/[%d,%d,-105]" % (own["id"], ids[0], ids[1]))["success"])
        members = {row["sound_id"] for row in rows(self.store, "SELECT sound_id FROM collection_sounds WHERE "
                                                               "collection_id = ?", (own["id"],))}
        self.assertTrue(set(ids) <= members)
        self.assertTrue(self.ok("DELETE", "sounds/collection/%d/sound/[%d]" % (own["id"], ids[0]))["success"])
        self.assertFalse(rows(self.store, "SELECT 1 FROM collection_sounds WHERE collection_id = ? AND sound_id = ?",
                              (own["id"], ids[0])))
        shared = rows(self.store, "SELECT collection_id FROM collection_shares WHERE user_id = ?",
                      (self.user_id(DEMO),))[0]["collection_id"]
        self.assertEqual(self.call("POST", "sounds/collection/%d/sound/[%d]" % (shared, ids[0]))[0], 403)

    def test_favourites_with_both_spellings(self):
        pack = rows(self.store, "SELECT id FROM packs WHERE kind = 1 ORDER BY id")[0]["id"]
        collection = rows(self.store, "SELECT id FROM packs WHERE kind = 2 ORDER BY id")[0]["id"]
        self.assertTrue(self.ok("POST", "sounds/pack/favorites/%d" % pack)["success"])
        self.assertTrue(self.ok("POST", "sounds/collection/favourites/%d" % collection)["success"])
        liked = self.ok("POST", "sounds/content/favorite/pack-collection", [])["results"]
        self.assertEqual({entry["id"] for entry in liked}, {pack, collection})
        self.assertTrue(all(entry["favourite"] for entry in liked))
        self.assertTrue(self.ok("DELETE", "sounds/pack/favourites/%d" % pack)["success"])
        self.assertTrue(self.ok("DELETE", "sounds/collection/favorites/%d" % collection)["success"])
        self.assertEqual(self.ok("POST", "sounds/content/favorite/pack-collection", [])["results"], [])

    def test_deletion_rights(self):
        own = rows(self.store, "SELECT id FROM packs WHERE kind = 0 AND owner = ? ORDER BY id", (self.user_id(DEMO),))[0]["id"]
        pack = rows(self.store, "SELECT id FROM packs WHERE kind = 1 ORDER BY id")[0]["id"]
        self.assertEqual(self.call("DELETE", "sounds/pack/%d" % pack)[0], 403)
        self.assertEqual(self.call("DELETE", "sounds/collection/%d" % own, account=CREATOR)[0], 404)
        self.assertTrue(self.ok("DELETE", "sounds/collection/%d" % own)["success"])
        self.assertFalse(rows(self.store, "SELECT 1 FROM packs WHERE id = ?", (own,)))
        self.assertTrue(self.ok("DELETE", "sounds/pack/%d" % pack, account=EDITOR)["success"])

    def test_pack_into_collection(self):
        own = rows(self.store, "SELECT id FROM packs WHERE kind = 0 AND owner = ? ORDER BY id", (self.user_id(DEMO),))[0]["id"]
        pack = rows(self.store, "SELECT id FROM packs WHERE kind = 1 AND visible = 1 ORDER BY id")[0]["id"]
        self.assertEqual(self.ok("POST", "sounds/pack/%d/collection/%d" % (pack, own))["status"], "success")
        sounds = {row["id"] for row in rows(self.store, "SELECT id FROM sounds WHERE pack_id = ?", (pack,))}
        members = {row["sound_id"] for row in rows(self.store, "SELECT sound_id FROM collection_sounds WHERE "
                                                               "collection_id = ?", (own,))}
        self.assertTrue(sounds <= members)
        status, answer = self.call("POST", "sounds/pack/%d/collection/%d" % (pack, own), account=CREATOR)
        self.assertNotEqual(answer.get("status") if isinstance(answer, dict) else None, "success")

    def test_components_are_found_by_name_in_the_factory_list(self):
        component = rows(self.store, "SELECT * FROM sounds WHERE kind = 'component' AND filetype = 'dispatch_table' "
                                     "AND factory = 1 ORDER BY id")[0]
        found = self.ok("POST", "sounds/content/factory", [("page", "1"), ("num_per_page", "1"),
                                                          ("name", component["filename"]),
                                                          ("filetypes[]", "sound_source"),
                                                          ("filetypes[]", "dispatch_table"),
                                                          ("filetypes[]", "sample"), ("filetypes[]", "preview")])
        self.assertEqual(found["results"][0]["filename"], component["filename"])
        plain = self.ok("POST", "sounds/content/factory", [("name", component["filename"])])
        self.assertEqual(plain["results"], [])


if __name__ == "__main__":
    unittest.main()

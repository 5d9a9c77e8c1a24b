"""Sound lists: categories, owners, every query parameter, paging and the remaining-styles groups."""

import json
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from library_client import DEMO, EDITOR, SharedEmulator, rows, unittest  # noqa: E402

SOUND_TYPES = {"filetypes__": ["sound", "instruments"]}


class SoundListTest(SharedEmulator, unittest.TestCase):
    def factory_rows(self, where="1", parameters=()):
        return rows(self.store, "SELECT * FROM sounds WHERE factory = 1 AND published = 1 AND state = 'ready' "
                                "AND kind IN ('sound', 'instrument') AND " + where, parameters)

    def test_factory_list_pages_until_empty(self):
        expected = len(self.factory_rows())
        seen = []
        page = 1
        while True:
            answer = self.listing("sounds/content/factory", page=str(page), num_per_page="20", **SOUND_TYPES)
            if answer["results"] == ["empty"]:
                break
            self.assertLessEqual(len(answer["results"]), 20)
            seen += [item["id"] for item in answer["results"]]
            page += 1
        self.assertEqual(len(seen), expected)
        self.assertEqual(len(set(seen)), expected)
        self.assertEqual(page, (expected + 19) // 20 + 1)

    def test_all_disables_paging(self):
        answer = self.listing("sounds/content/factory", all="1", num_per_page="5", **SOUND_TYPES)
        self.assertEqual(len(answer["results"]), len(self.factory_rows()))
        self.assertEqual(self.listing("sounds/content/factory", all="1", page="2", **SOUND_TYPES)["results"], ["empty"])

    def test_empty_first_page_is_an_empty_list(self):
        answer = self.listing("sounds/content/factory", title="no such sound anywhere", **SOUND_TYPES)
        self.assertEqual(answer["results"], [])

    def test_filters(self):
        def ids(**fields):
            answer = self.listing("sounds/content/factory", all="1", **fields)
            return {item["id"] for item in answer["results"]}

        loops = {row["id"] for row in self.factory_rows("soundtype = 'loop'")}
        some_loop = self.factory_rows("soundtype = 'loop' AND key != '' ORDER BY id")[0]
        tag = rows(self.store, "SELECT style_id FROM sound_styles WHERE sound_id = ? ORDER BY position",
                   (some_loop["id"],))
        genre, mood = [entry["style_id"] for entry in tag][1:3]
        tagged = {row["sound_id"] for row in rows(self.store, "SELECT sound_id FROM sound_styles WHERE style_id = ?", (genre,))} \
            & {row["sound_id"] for row in rows(self.store, "SELECT sound_id FROM sound_styles WHERE style_id = ?", (mood,))}
        cases = [
            ({"soundtypes__": "loops", **SOUND_TYPES}, loops),
            ({"soundtypes__": "one_shots", **SOUND_TYPES}, {r["id"] for r in self.factory_rows("soundtype = 'one_shot'")}),
            ({"filetypes__": "instruments"}, {r["id"] for r in self.factory_rows("kind = 'instrument'")}),
            ({"filetypes__": "sound_source", "published": "any"},
             {r["id"] for r in rows(self.store, "SELECT id FROM sounds WHERE kind = 'sound_source'")}),
            ({"key__": some_loop["key"], **SOUND_TYPES}, {r["id"] for r in self.factory_rows("key = ?", (some_loop["key"],))}),
            ({"tempo__": ["100", "130"], **SOUND_TYPES}, {r["id"] for r in self.factory_rows("tempo BETWEEN 100 AND 130")}),
            ({"styles__": [str(genre), str(mood)], **SOUND_TYPES}, tagged & {r["id"] for r in self.factory_rows()}),
            ({"styles__": [str(genre), "-12"], **SOUND_TYPES},
             {r["sound_id"] for r in rows(self.store, "SELECT sound_id FROM sound_styles WHERE style_id = ?", (genre,))}
             & {r["id"] for r in self.factory_rows()}),
            ({"free": "1", **SOUND_TYPES}, {r["id"] for r in self.factory_rows("free = 1")}),
            ({"title": some_loop["title"][2:9].upper(), **SOUND_TYPES},
             {r["id"] for r in self.factory_rows("instr(lower(title), lower(?)) > 0", (some_loop["title"][2:9],))}),
        ]
        for fields, expected in cases:
            self.assertTrue(expected, fields)
            self.assertEqual(ids(**fields), expected, fields)

    def test_sort_orders(self):
        def order(sort):
            return self.listing("sounds/content/factory", all="1", sort=sort, **SOUND_TYPES)["results"]

        popular = [item["popularity"] for item in order("popular")]
        self.assertEqual(popular, sorted(popular, reverse=True))
        recent = [item["modified"] for item in order("recent")]
        self.assertEqual(recent, sorted(recent, reverse=True))
        sizes = [item["total_size"] for item in order("total_size_desc")]
        self.assertEqual(sizes, sorted(sizes, reverse=True))
        titles = [item["title"].lower() for item in order("title")]
        self.assertEqual(titles[0], min(titles))

    def test_folders_come_first_each_group_in_the_sort_order(self):
        def natural(text):
            return [int(part) if part.isdigit() else part.lower() for part in re.split(r"(\d+)", text)]

        expectations = {
            "title": (lambda item: natural(item["title"]), False),
            "recent": (lambda item: (item["modified"], item["id"]), True),
            "popular": (lambda item: item["popularity"], True),
            "total_size_desc": (lambda item: item["total_size"], True),
        }
        for sort, (key, descending) in expectations.items():
            top = self.listing("sounds/content/personal", all="1", sort=sort, **SOUND_TYPES)["results"]
            folders = [item for item in top if item["type"] == "folder"]
            others = top[len(folders):]
            self.assertGreaterEqual(len(folders), 2, sort)
            self.assertTrue(all(item["type"] != "folder" for item in others), sort)
            for group in (folders, others):
                keys = [key(item) for item in group]
                self.assertEqual(keys, sorted(keys, reverse=descending), sort)

    def test_drafts_only_for_editors(self):
        drafts = {row["id"] for row in rows(self.store, "SELECT id FROM sounds WHERE published = 0")}
        for account, published, visible in ((DEMO, "any", False), (DEMO, "yes", False), (EDITOR, "any", True),
                                            (EDITOR, "yes", False)):
            answer = self.listing("sounds/content/factory", account, all="1", published=published, **SOUND_TYPES)
            shown = {item["id"] for item in answer["results"]} & drafts
            self.assertEqual(bool(shown), visible, (account, published))

    def test_personal_list_shows_the_top_level_and_searches_every_depth(self):
        top = self.listing("sounds/content/personal", **SOUND_TYPES)["results"]
        owner = top[0]["owner"]
        expected_top = rows(self.store, "SELECT id FROM sounds WHERE owner = ? AND factory = 0 AND parent = 0 "
                                        "AND kind != 'component'", (owner,))
        self.assertEqual({item["id"] for item in top}, {row["id"] for row in expected_top})
        folders = [item for item in top if item["type"] == "folder"]
        self.assertEqual(top[: len(folders)], folders, "folders first")
        nested = rows(self.store, "SELECT * FROM sounds WHERE owner = ? AND parent != 0 AND kind = 'sound' ORDER BY id",
                      (owner,))[0]
        found = self.listing("sounds/content/personal", title=nested["title"], **SOUND_TYPES)["results"]
        self.assertIn(nested["id"], [item["id"] for item in found])
        only_folders = self.listing("sounds/content/personal", folders="1", **SOUND_TYPES)["results"]
        self.assertEqual([item["id"] for item in only_folders], [item["id"] for item in folders])

    def test_folder_pack_and_collection_contents(self):
        demo = rows(self.store, "SELECT id FROM users WHERE email = ?", (DEMO[0],))[0]["id"]
        folder = rows(self.store, "SELECT * FROM sounds WHERE owner = ? AND kind = 'folder' AND title = 'Drums'",
                      (demo,))[0]
        answer = self.listing("sounds/personal/folder/%d" % folder["id"], **SOUND_TYPES)
        expected = rows(self.store, "SELECT id FROM sounds WHERE parent = ?", (folder["id"],))
        self.assertEqual({item["id"] for item in answer["results"]}, {row["id"] for row in expected})
        self.assertEqual(self.call("POST", "sounds/personal/folder/%d" % folder["id"], account=EDITOR)[0], 404)

        pack = rows(self.store, "SELECT * FROM packs WHERE kind = 1 AND visible = 1 ORDER BY id")[0]
        answer = self.listing("sounds/pack/content/%d" % pack["id"], all="1", include_components="0", **SOUND_TYPES)
        expected = rows(self.store, "SELECT id FROM sounds WHERE pack_id = ?", (pack["id"],))
        self.assertEqual({item["id"] for item in answer["results"]}, {row["id"] for row in expected})
        self.assertTrue(all("components" not in item for item in answer["results"]))
        draft = rows(self.store, "SELECT * FROM packs WHERE kind = 1 AND visible = 0")[0]
        self.assertEqual(self.call("POST", "sounds/pack/content/%d" % draft["id"])[0], 404)
        self.assertEqual(self.call("POST", "sounds/pack/content/%d" % draft["id"], account=EDITOR)[0], 200)

        own = rows(self.store, "SELECT * FROM packs WHERE kind = 0 AND owner = ? ORDER BY id", (demo,))[0]
        answer = self.listing("sounds/collection/content/%d" % own["id"], all="1", **SOUND_TYPES)
        expected = rows(self.store, "SELECT sound_id FROM collection_sounds WHERE collection_id = ?", (own["id"],))
        self.assertEqual({item["id"] for item in answer["results"]}, {row["sound_id"] for row in expected})
        self.assertEqual(self.call("POST", "sounds/collection/content/%d" % own["id"], account=EDITOR)[0], 404)

    def test_shared_and_favourite_categories(self):
        shared = self.listing("sounds/content/shared", all="1", **SOUND_TYPES)["results"]
        self.assertTrue(shared)
        self.assertTrue(all(item["shared"] for item in shared))
        liked = self.listing("sounds/content/favorite", all="1", **SOUND_TYPES)["results"]
        self.assertTrue(liked)
        self.assertTrue(all(item["favourite"] for item in liked))
        self.assertEqual(self.call("POST", "sounds/content/nonsense")[0], 404)

    def test_items_carry_the_keys_the_client_reads_and_no_local_ones(self):
        item = self.listing("sounds/content/factory", filetypes__="instruments")["results"][0]
        for key in ("id", "title", "filename", "filetype", "soundtype", "hash", "size", "total_size", "style", "owner",
                    "parent", "factory", "modified", "created", "preview", "image", "pack_id", "collections_id",
                    "components", "is_viewable"):
            self.assertIn(key, item)
        for key in ("localPath", "fullPath", "localHash", "localSize", "relativePath", "local", "localId"):
            self.assertNotIn(key, item)
        self.assertEqual(item["filetype"], "instruments")
        self.assertEqual(item["total_size"], item["size"] + item["components_size"])
        kinds = [part["filetype"] for part in item["components"]]
        self.assertEqual(kinds[0], "preview")
        source = item["components"][1]
        self.assertEqual(source["filetype"], "sound_source")
        self.assertEqual(sorted({part["filetype"] for part in source["components"]}), ["dispatch_table", "preview", "sample"])

    def test_remaining_styles_groups(self):
        some = rows(self.store, "SELECT * FROM sounds WHERE factory = 1 AND soundtype = 'loop' AND key != '' "
                                "AND published = 1 ORDER BY id")[0]
        genre = rows(self.store, "SELECT style_id FROM sound_styles JOIN styles ON styles.id = style_id "
                                 "WHERE sound_id = ? AND styles.type = 1", (some["id"],))[0]["style_id"]
        form = [("page", "1"), ("filetypes[]", "sound"), ("filetypes[]", "instruments"), ("styles[]", str(genre)),
                ("key[]", some["key"]), ("remaining_styles[0][styles][]", str(genre)),
                ("remaining_styles[0][styles][]", some["key"]), ("remaining_styles[1][styles][]", str(genre)),
                ("remaining_styles[1][styles][]", "")]
        answer = self.ok("POST", "sounds/content/factory", form)
        first, keyless = answer["remaining_styles"]
        self.assertEqual([entry["id"] for entry in first["genres"]][:1], [genre])
        self.assertEqual(first["key"], [some["key"]])
        self.assertGreaterEqual(len(keyless["key"]), len(first["key"]))
        self.assertIn(some["key"], keyless["key"])
        for group in (first, keyless):
            self.assertEqual(set(group), {"mood", "genres", "type", "manufacturer", "key", "main_types"})
            self.assertEqual(set(group["main_types"]), {"loops", "one_shot", "instruments"})
        self.assertGreater(first["main_types"]["loops"], 0)
        plain = self.ok("POST", "sounds/content/factory",
                        [("page", "1"), ("remaining_styles[0][styles][]", ""), ("remaining_styles[0][key]", "")])
        self.assertEqual(len(plain["remaining_styles"]), 1)
        self.assertTrue(plain["remaining_styles"][0]["type"])
        self.assertNotIn("remaining_styles", self.ok("POST", "sounds/content/factory", [("page", "2")]))

    def test_bad_parameters_are_refused(self):
        for form in ([("page", "x")], [("page", "0")], [("num_per_page", "100000")], [("tempo[]", "90")],
                     [("styles[]", "drums")]):
            self.assertEqual(self.call("POST", "sounds/content/factory", form)[0], 400, form)
        self.assertEqual(self.raw("POST", "/api/v3/sounds/content/factory", b"")[0], 401)

    def test_item_changes_alter_every_answer_until_cleared(self):
        some = self.factory_rows("kind = 'sound' ORDER BY id")[0]
        change = {"id": some["id"], "set": {"filename": "a/b.wav", "size": 26}, "drop": ["hash"]}
        self.assertEqual(self.raw("POST", "/_test/faults/item", json.dumps(change).encode())[0], 200)
        try:
            listed = [item for item in self.listing("sounds/content/factory", all="1", **SOUND_TYPES)["results"]
                      if item["id"] == some["id"]]
            detail = self.ok("GET", "sounds/detail/%d" % some["id"])["results"]
            for item in listed + [detail]:
                self.assertEqual((item["filename"], item["size"]), ("a/b.wav", 26))
                self.assertNotIn("hash", item)
        finally:
            self.raw("DELETE", "/_test/faults")
        detail = self.ok("GET", "sounds/detail/%d" % some["id"])["results"]
        self.assertEqual((detail["filename"], detail["size"], detail["hash"]), (some["filename"], some["size"], some["hash"]))
        for bad in ({"set": {"filename": "x"}}, {"id": some["id"]}, {"id": some["id"], "drop": "hash"}):
            self.assertEqual(self.raw("POST", "/_test/faults/item", json.dumps(bad).encode())[0], 400, bad)


if __name__ == "__main__":
    unittest.main()

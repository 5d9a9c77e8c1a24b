"""Changes to the library: tags, folders and moves, edits, ratings, favourites, deletion - and who may make them."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from library_client import CREATOR, DEMO, EDITOR, FreshEmulator, rows, unittest  # noqa: E402


class LibraryChangeTest(FreshEmulator, unittest.TestCase):
    def user_id(self, account):
        return rows(self.store, "SELECT id FROM users WHERE email = ?", (account[0],))[0]["id"]

    def own_sounds(self, account, kind="sound"):
        return rows(self.store, "SELECT * FROM sounds WHERE owner = ? AND factory = 0 AND kind = ? ORDER BY id",
                    (self.user_id(account), kind))

    def factory_sound(self):
        return rows(self.store, "SELECT * FROM sounds WHERE factory = 1 AND kind = 'sound' AND published = 1 "
                                "ORDER BY id")[0]

    def tags_of(self, sound_id):
        return [row["style_id"] for row in rows(self.store, "SELECT style_id FROM sound_styles WHERE sound_id = ? "
                                                            "ORDER BY position", (sound_id,))]

    def test_tag_list_holds_service_tags_and_own_ones(self):
        tags = self.ok("GET", "sounds/styles")["results"]
        owners = {tag["user_id"] for tag in tags}
        self.assertEqual(owners, {0, self.user_id(DEMO)})
        self.assertTrue({"id", "type", "value", "user_id", "parent_tag_id", "aliases", "image"} <= set(tags[0]))
        self.assertEqual({tag["type"] for tag in tags}, {1, 2, 3, 4, 5})

    def test_tag_creation_needs_editing_rights(self):
        status, answer = self.call("POST", "sounds/styles", [("type", "GENRES"), ("value", "Vaporwave")])
        self.assertEqual((status, answer["success"]), (403, False))
        answer = self.ok("POST", "sounds/styles", [("type", "MOOD"), ("value", "Nostalgic")], EDITOR)
        self.assertGreater(answer["id"], 0)
        self.assertEqual((answer["results"]["type"], answer["results"]["value"]), (2, "Nostalgic"))
        again = self.ok("POST", "sounds/styles", [("type", "MOOD"), ("value", "nostalgic")], EDITOR)
        self.assertEqual(again["id"], answer["id"])
        self.assertEqual(self.call("POST", "sounds/styles", [("type", ""), ("value", "x")], EDITOR)[0], 400)

    def test_tag_deletion_by_owner_only(self):
        own = rows(self.store, "SELECT id FROM styles WHERE user_id = ?", (self.user_id(DEMO),))[0]["id"]
        service_tag = rows(self.store, "SELECT id FROM styles WHERE user_id = 0")[0]["id"]
        self.assertEqual(self.call("DELETE", "sounds/styles/%d" % service_tag)[0], 403)
        self.assertEqual(self.call("DELETE", "sounds/styles/%d" % own, account=EDITOR)[0], 404)
        self.assertTrue(self.ok("DELETE", "sounds/styles/%d" % own)["success"])
        self.assertFalse(rows(self.store, "SELECT 1 FROM sound_styles WHERE style_id = ?", (own,)))
        self.assertTrue(self.ok("DELETE", "sounds/styles/%d" % service_tag, account=EDITOR)["success"])

    def test_bind_and_unbind_with_list_arguments(self):
        first, second = self.own_sounds(DEMO)[:2]
        tags = [row["id"] for row in rows(self.store, "SELECT id FROM styles WHERE type = 4 AND user_id = 0 "
                                                      "ORDER BY id LIMIT 2")]
        path = "sounds/[%d,%d]/styles/[%d,%d,-12]" % (first["id"], second["id"], tags[0], tags[1])
        self.assertTrue(self.ok("POST", path)["success"])
        for sound in (first, second):
            self.assertTrue(set(tags) <= set(self.tags_of(sound["id"])))
        self.assertTrue(self.ok("DELETE", "sounds/[%d]/styles/[%d]" % (first["id"], tags[0]))["success"])
        self.assertNotIn(tags[0], self.tags_of(first["id"]))
        self.assertIn(tags[0], self.tags_of(second["id"]))
        # One item that is not the user's refuses the whole request.
        before = self.tags_of(first["id"])
        status, answer = self.call("POST", "sounds/[%d,%d]/styles/[%d]" % (first["id"], self.factory_sound()["id"], tags[0]))
        self.assertEqual((status, answer["success"]), (403, False))
        self.assertEqual(self.tags_of(first["id"]), before)
        self.assertEqual(self.call("POST", "sounds/[x]/styles/[1]")[0], 400)
        self.assertEqual(self.call("POST", "sounds/[%d]/styles/[999999]" % first["id"])[0], 404)

    def test_folders_create_list_and_move(self):
        folders = self.ok("GET", "sounds/folders/list")["results"]
        self.assertTrue(all(item["type"] == "folder" for item in folders))
        self.assertEqual(self.ok("GET", "sounds/folders/list", account=EDITOR)["results"], ["empty"])
        made = self.ok("POST", "sounds/personal/folder", [("folder_id", "-7"), ("name", "Crate Digging"),
                                                           ("styles_id[]", "1")])["results"]
        self.assertEqual((made["title"], made["parent"], made["type"]), ("Crate Digging", 0, "folder"))
        inner = self.ok("POST", "sounds/personal/folder", [("folder_id", str(made["id"])), ("name", "Kicks")])["results"]
        self.assertEqual(inner["parent"], made["id"])
        for form in ([("folder_id", "0"), ("name", "../x")], [("folder_id", "0"), ("name", "")]):
            self.assertEqual(self.call("POST", "sounds/personal/folder", form)[0], 400)
        self.assertEqual(self.call("POST", "sounds/personal/folder", [("folder_id", str(made["id"])), ("name", "x")],
                                   EDITOR)[0], 403)

        sounds = self.own_sounds(DEMO)[:2]
        answer = self.ok("GET", "sounds/[%d,%d]/folder/%d" % (sounds[0]["id"], sounds[1]["id"], inner["id"]))
        self.assertTrue(answer["results"])
        self.assertEqual({row["parent"] for row in rows(self.store, "SELECT parent FROM sounds WHERE id IN (?, ?)",
                                                       (sounds[0]["id"], sounds[1]["id"]))}, {inner["id"]})
        # A folder into its own descendant, someone else's item, and a folder that is not the user's are refused.
        for path, account in (("sounds/[%d]/folder/%d" % (made["id"], inner["id"]), DEMO),
                              ("sounds/[%d]/folder/%d" % (made["id"], made["id"]), DEMO),
                              ("sounds/[%d]/folder/%d" % (self.factory_sound()["id"], made["id"]), DEMO),
                              ("sounds/[%d]/folder/0" % sounds[0]["id"], EDITOR)):
            status, answer = self.call("GET", path, account=account)
            self.assertEqual((status, answer["results"]), (403, False), path)
        self.assertEqual(rows(self.store, "SELECT parent FROM sounds WHERE id = ?", (made["id"],))[0]["parent"], 0)

    def test_edit_sound(self):
        sound = self.own_sounds(DEMO)[0]
        genre = rows(self.store, "SELECT id FROM styles WHERE type = 1 AND user_id = 0 ORDER BY id")[0]["id"]
        answer = self.ok("PATCH", "sounds/%d" % sound["id"], [("favorite", "1"), ("key", "F#"), ("name", "Renamed"),
                                                                ("styles[]", str(genre)), ("styles[]", "-4"),
                                                                ("tempo", "97")])
        self.assertEqual(answer["error"], "")
        item = answer["results"]
        self.assertEqual((item["title"], item["key"], item["tempo"], item["favourite"]), ("Renamed", "F#", 97, True))
        self.assertEqual([style["style_id"] for style in item["style"]], [genre])
        self.assertEqual(item["filename"], sound["filename"])
        self.ok("PATCH", "sounds/%d" % sound["id"], [("tempo", "120")])
        self.assertEqual(self.tags_of(sound["id"]), [genre], "absent styles[] keeps the tags")
        for form in ([("tempo", "fast")], [("tempo", "5000")], [("name", "")], [("styles[]", "999999")]):
            self.assertIn(self.call("PATCH", "sounds/%d" % sound["id"], form)[0], (400, 404), form)

    def test_edit_rights(self):
        factory = self.factory_sound()
        status, answer = self.call("PATCH", "sounds/%d" % factory["id"], [("tempo", "90")])
        self.assertEqual((status, answer["success"]), (403, False))
        self.assertTrue(self.ok("PATCH", "sounds/%d" % factory["id"], [("favorite", "1")])["results"]["favourite"])
        self.assertEqual(self.ok("PATCH", "sounds/%d" % factory["id"], [("tempo", "90")], EDITOR)["results"]["tempo"], 90)
        private = self.own_sounds(EDITOR)[0]
        self.assertEqual(self.call("PATCH", "sounds/%d" % private["id"], [("favorite", "1")])[0], 404)

    def test_rating_and_favourites(self):
        sound = self.factory_sound()
        self.assertEqual(self.ok("PUT", "sounds/%d/rate/3.5" % sound["id"]), {"success": True, "rating": 3.5})
        for rating in ("6", "-1", "many"):
            self.assertEqual(self.call("PUT", "sounds/%d/rate/%s" % (sound["id"], rating))[0], 400)
        self.assertTrue(self.ok("POST", "sounds/favorites/%d" % sound["id"])["success"])
        liked = self.listing("sounds/content/favorite", all="1")["results"]
        match = [item for item in liked if item["id"] == sound["id"]]
        self.assertEqual((match[0]["rating"], match[0]["favourite"]), (3.5, True))
        self.assertTrue(self.ok("DELETE", "sounds/favorites/%d" % sound["id"])["success"])
        self.assertNotIn(sound["id"], [item["id"] for item in self.listing("sounds/content/favorite", all="1")["results"]])
        private = self.own_sounds(EDITOR)[0]
        self.assertEqual(self.call("POST", "sounds/favorites/%d" % private["id"])[0], 404)
        self.assertEqual(self.call("PUT", "sounds/%d/rate/2" % private["id"])[0], 404)

    def test_delete_permission_matrix(self):
        demo_sound = self.own_sounds(DEMO)[0]
        shared = rows(self.store, "SELECT sounds.* FROM collection_sounds JOIN collection_shares USING (collection_id) "
                                  "JOIN sounds ON sounds.id = sound_id WHERE collection_shares.user_id = ? "
                                  "AND sounds.factory = 0 AND sounds.owner != ? ORDER BY sounds.id",
                      (self.user_id(DEMO), self.user_id(DEMO)))[0]
        cases = [
            (DEMO, self.factory_sound(), 403),   # factory item, permissions 0
            (DEMO, shared, 403),                  # another user's sound that the user sees
            (EDITOR, demo_sound, 404),            # another user's sound that the user does not see
            (EDITOR, self.factory_sound(), 200),  # factory item, permissions 2
            (DEMO, demo_sound, 200),              # own sound
        ]
        for account, sound, status in cases:
            self.assertEqual(self.call("DELETE", "sounds/%d" % sound["id"], account=account)[0], status,
                             (account[0], sound["id"]))
        self.assertFalse(rows(self.store, "SELECT 1 FROM sounds WHERE id = ?", (demo_sound["id"],)))
        self.assertTrue(rows(self.store, "SELECT 1 FROM sounds WHERE id = ?", (shared["id"],)))

    def test_deleting_a_folder_takes_its_content_and_lone_components(self):
        folder = rows(self.store, "SELECT * FROM sounds WHERE owner = ? AND kind = 'folder' AND title = 'Drums'",
                      (self.user_id(DEMO),))[0]
        below = rows(self.store, "SELECT id FROM sounds WHERE parent IN (?, (SELECT id FROM sounds WHERE parent = ? "
                                 "AND kind = 'folder'))", (folder["id"], folder["id"]))
        self.assertTrue(self.ok("DELETE", "sounds/%d" % folder["id"])["success"])
        for row in below:
            self.assertFalse(rows(self.store, "SELECT 1 FROM sounds WHERE id = ?", (row["id"],)))
        preset = self.own_sounds(DEMO, "instrument")[0]
        parts = rows(self.store, "SELECT component_id FROM components WHERE sound_id = ?", (preset["id"],))
        self.assertTrue(self.ok("DELETE", "sounds/%d" % preset["id"])["success"])
        left = [row["component_id"] for row in parts
                if rows(self.store, "SELECT 1 FROM sounds WHERE id = ?", (row["component_id"],))]
        kinds = {row["kind"] for row in rows(self.store, "SELECT kind FROM sounds WHERE id IN (%s)"
                                                         % ",".join(str(i) for i in left))} if left else set()
        self.assertEqual(kinds, {"sound_source"}, "its own preview goes, the shared sound sources stay")

    def test_storage_figures_follow_the_library(self):
        before = self.ok("GET", "users/auth/me/space")
        self.assertEqual(set(before), {"maxAvailableStorage", "uploadSpaceUsed", "mediaLibrarySpaceUsed"})
        sound = self.own_sounds(DEMO)[0]
        self.ok("DELETE", "sounds/%d" % sound["id"])
        after = self.ok("GET", "users/auth/me/space")
        self.assertEqual(before["mediaLibrarySpaceUsed"] - after["mediaLibrarySpaceUsed"], sound["size"])
        me = self.ok("GET", "users/auth/me")
        self.assertEqual(me["mediaLibrarySpaceUsed"], after["mediaLibrarySpaceUsed"])
        status, data = self.fetch(me["userimage"])
        self.assertEqual((status, data[:4]), (200, b"\x89PNG"))
        self.assertEqual(self.ok("GET", "users/auth/me", account=CREATOR)["permissions"], 0)


if __name__ == "__main__":
    unittest.main()

"""Component trees, download addresses, the packs of sounds, and the upload flow with its checks."""

import hashlib
import json
import os
import socket
import sys
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from library_client import DEMO, EDITOR, FreshEmulator, SharedEmulator, rows, unittest  # noqa: E402

import signing  # noqa: E402


class DownloadTest(SharedEmulator, unittest.TestCase):
    def test_component_trees(self):
        preset = rows(self.store, "SELECT * FROM sounds WHERE kind = 'instrument' AND factory = 1 ORDER BY id")[0]
        folder = rows(self.store, "SELECT * FROM sounds WHERE kind = 'folder' AND title = 'Drums'")[0]
        form = [("id[]", str(preset["id"])), ("id[]", str(folder["id"])), ("id[]", "999999"), ("recursively", "1"),
                ("with_details", "1")]
        results = self.ok("POST", "sounds/components", form)["results"]
        self.assertEqual([entry["id"] for entry in results], [preset["id"], folder["id"]])
        parts = results[0]["components"]
        self.assertEqual([part["filetype"] for part in parts][:2], ["preview", "sound_source"])
        self.assertTrue(all("filename" in part for part in parts))
        self.assertTrue(parts[1]["components"], "the sound source's own components")
        sub = results[1]["sub"]
        children = rows(self.store, "SELECT id, kind FROM sounds WHERE parent = ?", (folder["id"],))
        self.assertEqual({element["details"]["id"] for element in sub}, {row["id"] for row in children})
        inner = [element for element in sub if element["details"]["type"] == "folder"]
        self.assertTrue(inner and "sub" in inner[0])
        detail = self.ok("GET", "sounds/detail/%d" % preset["id"])["results"]
        self.assertEqual(detail["id"], preset["id"])
        self.assertEqual(self.call("GET", "sounds/detail/%d" % folder["id"], account=EDITOR)[0], 404)

    def test_addresses_for_sounds_give_the_announced_bytes(self):
        sounds = rows(self.store, "SELECT * FROM sounds WHERE factory = 1 AND published = 1 AND kind != 'folder' "
                                  "ORDER BY id LIMIT 3")
        hidden = rows(self.store, "SELECT * FROM sounds WHERE owner = (SELECT id FROM users WHERE email = ?) "
                                  "AND kind = 'sound' AND factory = 0 ORDER BY id", (EDITOR[0],))[0]
        form = [("soundIds[]", str(row["id"])) for row in sounds] + [("soundIds[]", str(hidden["id"])),
                                                                     ("soundIds[]", "999999")]
        results = self.ok("POST", "sounds/download", form)["results"]
        self.assertEqual(set(results), {str(row["id"]) for row in sounds}, "no address for what the user may not have")
        for row in sounds:
            status, data = self.fetch(results[str(row["id"])])
            self.assertEqual(status, 200)
            self.assertEqual((len(data), hashlib.sha256(data).hexdigest()), (row["size"], row["hash"]))
        self.assertEqual(self.call("GET", "sounds/download/%d" % hidden["id"])[0], 404)
        one = self.ok("GET", "sounds/download/%d" % sounds[0]["id"])["results"]
        self.assertEqual(list(one), [str(sounds[0]["id"])])
        self.assertEqual(self.ok("GET", "sounds/components/download/%d" % sounds[0]["id"])["results"], one)

    def test_file_answers_are_the_same_the_short_way_and_the_general_way(self):
        """A plain file request on a kept-alive connection is answered the short way; with a Connection header it
        goes the general way. Both give the same answers and leave the same entries in the request log."""
        row = rows(self.store, "SELECT * FROM sounds WHERE factory = 1 AND published = 1 AND kind = 'sound' "
                               "ORDER BY id LIMIT 1")[0]
        address = self.ok("POST", "sounds/download", [("soundIds[]", str(row["id"]))])["results"][str(row["id"])]
        target = urllib.parse.urlsplit(address)
        good = target.path + "?" + target.query
        targets = (good, signing.sign_url(target.path.rsplit("/", 1)[0] + "/other.wav"),
                   target.path + "?" + target.query.replace("signature=", "signature=0"), target.path)

        def answers(extra):
            connection = socket.create_connection(("127.0.0.1", self.port), timeout=10)
            self.addCleanup(connection.close)
            data, got = b"", []
            for path in targets:
                connection.sendall(("GET %s HTTP/1.1\r\nHost: a\r\n%s\r\n" % (path, extra)).encode())
                while True:
                    end = data.find(b"\r\n\r\n")
                    if end >= 0:
                        head = data[:end].decode("latin-1").split("\r\n")
                        length = int([line for line in head if line.lower().startswith("content-length:")][0][15:])
                        if len(data) >= end + 4 + length:
                            # The date is the one header that may differ.
                            got.append(([line for line in head if not line.startswith("Date: ")],
                                        data[end + 4: end + 4 + length]))
                            data = data[end + 4 + length:]
                            break
                    data += connection.recv(65536)
            return got

        short, general = answers(""), answers("Connection: keep-alive\r\n")
        self.assertEqual(short, general)
        self.assertEqual([head[0] for head, _ in short],
                         ["HTTP/1.1 200 OK", "HTTP/1.1 404 Not Found", "HTTP/1.1 403 Forbidden", "HTTP/1.1 403 Forbidden"])
        self.assertEqual(hashlib.sha256(short[0][1]).hexdigest(), row["hash"])

        logged = [entry for entry in json.loads(self.raw("GET", "/_test/requests")[1])
                  if entry["path"].startswith(target.path.rsplit("/", 1)[0])][-8:]
        self.assertEqual(len(logged), 8)
        for plain, general_entry in zip(logged[:4], logged[4:]):
            self.assertEqual(plain["headers"], {"Host": "a"})
            self.assertEqual(general_entry["headers"], {"Host": "a", "Connection": "keep-alive"})
            for name in ("method", "path", "query", "body"):
                self.assertEqual(plain[name], general_entry[name], name)

    def test_addresses_for_a_pack_cover_its_sounds_and_their_components(self):
        pack = rows(self.store, "SELECT * FROM packs WHERE kind = 1 AND visible = 1 ORDER BY id")[0]
        results = self.ok("POST", "sounds/download", [("packIds[]", str(pack["id"]))])["results"]
        expected = {str(row["id"]) for row in rows(self.store, "SELECT id FROM sounds WHERE pack_id = ?", (pack["id"],))}
        self.assertEqual(set(results), expected)
        collection = rows(self.store, "SELECT * FROM packs WHERE kind = 2 ORDER BY id")[0]
        results = self.ok("POST", "sounds/download", [("packIds[]", str(collection["id"]))])["results"]
        self.assertTrue(results)
        draft = rows(self.store, "SELECT * FROM packs WHERE kind = 1 AND visible = 0")[0]
        self.assertEqual(self.ok("POST", "sounds/download", [("packIds[]", str(draft["id"]))])["results"], {})

    def test_test_only_pack_of_a_given_size(self):
        status, data = self.raw("POST", "/_test/library/pack", json.dumps({"sounds": 300}))
        made = json.loads(data)
        self.assertEqual((status, len(made["sounds"])), (200, 300))
        results = self.ok("POST", "sounds/download", [("packIds[]", str(made["pack"]))])["results"]
        self.assertEqual(set(results), {str(sound) for sound in made["sounds"]})
        listed = self.listing("sounds/pack/content/%d" % made["pack"], all="1", include_components="0")["results"]
        self.assertEqual(len(listed), 300)
        self.assertEqual(self.raw("POST", "/_test/library/pack", json.dumps({"sounds": 0}))[0], 400)

    def test_previews_and_throttled_files(self):
        sound = rows(self.store, "SELECT * FROM sounds WHERE factory = 1 AND preview_recipe != '' ORDER BY id")[0]
        item = self.ok("GET", "sounds/detail/%d" % sound["id"])["results"]
        status, data = self.fetch(item["preview"]["url"])
        self.assertEqual((status, hashlib.sha256(data).hexdigest()), (200, item["preview"]["hash"]))
        self.assertTrue(urllib.parse.urlsplit(item["preview"]["url"]).path.endswith(".ogg"))
        address = urllib.parse.urlsplit(self.ok("GET", "sounds/download/%d" % sound["id"])["results"][str(sound["id"])])
        query = "&".join(filter(None, [address.query, "rate=%d" % (sound["size"] * 20)]))
        status, data = self.fetch(urllib.parse.urlunsplit(address._replace(query=query)))
        self.assertEqual((status, len(data)), (200, sound["size"]))
        wrong = address._replace(path=address.path.rsplit("/", 1)[0] + "/" + urllib.parse.quote("other.wav"))
        self.assertIn(self.fetch(urllib.parse.urlunsplit(wrong))[0], (403, 404))

    def test_packs_for_sounds(self):
        sound = rows(self.store, "SELECT sounds.* FROM sounds JOIN collection_sounds ON sound_id = sounds.id "
                                 "JOIN packs ON packs.id = collection_id WHERE packs.kind = 2 AND sounds.pack_id > 0 "
                                 "ORDER BY sounds.id")[0]
        lonely = rows(self.store, "SELECT * FROM sounds WHERE owner = (SELECT id FROM users WHERE email = ?) "
                                  "AND pack_id = 0 AND kind = 'sound' AND id NOT IN (SELECT sound_id FROM collection_sounds) "
                                  "ORDER BY id", (DEMO[0],))[0]
        answer = self.ok("POST", "sounds/packs-collections-info", [("ids[]", str(sound["id"])), ("ids[]", str(lonely["id"]))])
        self.assertEqual([entry["soundId"] for entry in answer], [sound["id"], lonely["id"]])
        packs = answer[0]["collection_packs"]
        self.assertEqual(packs[0]["id"], sound["pack_id"])
        self.assertEqual(packs[0]["type"], "pack")
        self.assertIn("factory", [entry["type"] for entry in packs[1:]])
        for key in ("updated_at", "name", "info", "styles", "preview_files", "image", "user_id", "visible"):
            self.assertIn(key, packs[0])
        self.assertEqual(packs[0]["info"]["items"], len(rows(self.store, "SELECT 1 FROM sounds WHERE pack_id = ?",
                                                             (sound["pack_id"],))))
        self.assertEqual(answer[1]["collection_packs"], ["empty"])
        self.assertEqual(self.ok("POST", "sounds/packs-collections-info"), [])

        # The same question again is answered anew once the sound's collections change, and back.
        collection = rows(self.store, "SELECT id FROM packs WHERE kind = 0 AND owner = "
                                      "(SELECT id FROM users WHERE email = ?) ORDER BY id", (DEMO[0],))[0]["id"]
        form = [("ids[]", str(lonely["id"]))]
        self.assertEqual(self.ok("POST", "sounds/packs-collections-info", form)[0]["collection_packs"], ["empty"])
        self.ok("POST", "sounds/collection/%d/sound/%d" % (collection, lonely["id"]))
        try:
            again = self.ok("POST", "sounds/packs-collections-info", form)[0]["collection_packs"]
            self.assertEqual([entry["id"] for entry in again], [collection])
        finally:
            self.ok("DELETE", "sounds/collection/%d/sound/%d" % (collection, lonely["id"]))
        self.assertEqual(self.ok("POST", "sounds/packs-collections-info", form)[0]["collection_packs"], ["empty"])


def answer_hash(data):
    return hashlib.sha256(data).hexdigest()


class UploadTest(FreshEmulator, unittest.TestCase):
    def register(self, data, name="take.wav", account=DEMO, endpoint="personal", parent=-7, styles=(), **extra):
        soundfile = {"filename": name, "hash": hashlib.sha256(data).hexdigest(), "size": len(data),
                     "content-type": "audio/wav", "filetype": "sound", "is_viewable": True, "title": name[:-4],
                     "root_pack_id": 0}
        soundfile.update(extra)
        form = [("options", json.dumps({"soundfile_parent": parent, "soundfile_key": ""})),
                ("soundfile", json.dumps(soundfile))] + [("styles[]", str(style)) for style in styles]
        return self.call("POST", "sounds/upload/" + endpoint, form, account)

    def put(self, url, data):
        split = urllib.parse.urlsplit(url)
        return self.raw("PUT", split.path + ("?" + split.query if split.query else ""), data,
                        {"Content-Type": "audio/wav"})

    def test_register_put_confirm(self):
        data = b"RIFF" + os.urandom(3000)
        before = self.ok("GET", "users/auth/me/space")
        genre = rows(self.store, "SELECT id FROM styles WHERE type = 1 ORDER BY id")[0]["id"]
        loop = rows(self.store, "SELECT id FROM styles WHERE value = 'Loop'")[0]["id"]
        status, answer = self.register(data, styles=(genre, loop, -3))
        self.assertEqual(status, 200)
        self.assertEqual((answer["success"], answer["exists"]), (True, False))
        self.assertEqual(answer["hash"], hashlib.sha256(data).hexdigest())
        listed = self.listing("sounds/content/personal", title="take")["results"]
        self.assertEqual(listed, [], "a registered file is not listed before it is confirmed")
        self.assertEqual(self.call("POST", "sounds/upload/confirm", [("hash", answer["hash"]), ("id", str(answer["id"]))])[0],
                         409)
        self.assertEqual(self.put(answer["signedUrl"], data[:-1])[0], 400)
        self.assertEqual(self.put(answer["signedUrl"], data[:-1] + bytes([data[-1] ^ 0xFF]))[0], 400)
        self.assertEqual(self.put(answer["signedUrl"], data)[0], 200)
        confirmed = self.ok("POST", "sounds/upload/confirm", [("hash", answer["hash"]), ("id", str(answer["id"]))])
        record = confirmed["results"]["success_main"]
        self.assertEqual((record["id"], record["hash"], record["size"], record["soundtype"]),
                         (answer["id"], answer["hash"], len(data), "loop"))
        self.assertEqual([style["style_id"] for style in record["style"]], [genre, loop])
        after = self.ok("GET", "users/auth/me/space")
        self.assertEqual(after["uploadSpaceUsed"] - before["uploadSpaceUsed"], len(data))
        self.assertEqual(after["mediaLibrarySpaceUsed"] - before["mediaLibrarySpaceUsed"], len(data))
        address = self.ok("GET", "sounds/download/%d" % record["id"])["results"][str(record["id"])]
        self.assertEqual(self.fetch(address), (200, data))
        status, again = self.register(data, name="other name.wav")
        self.assertEqual((again["exists"], again["file"]["id"]), (True, record["id"]))
        status, elsewhere = self.register(data, account=EDITOR)
        self.assertFalse(elsewhere["exists"], "another user's copy is not the user's")

    def test_the_upload_goes_to_disk_as_it_arrives(self):
        # Larger than any body the emulator keeps in memory: the bytes are written while they arrive.
        data = b"RIFF" + os.urandom(6 * 1024 * 1024)
        status, answer = self.register(data)
        self.assertEqual(status, 200)
        split = urllib.parse.urlsplit(answer["signedUrl"])
        uploads = os.path.join(self.server.service.data_dir, "uploads")

        def written():
            names = os.listdir(uploads) if os.path.isdir(uploads) else []
            return sum(os.path.getsize(os.path.join(uploads, name)) for name in names if name.endswith(".part"))

        connection = socket.create_connection(("127.0.0.1", self.port), timeout=10)
        self.addCleanup(connection.close)
        connection.sendall(b"PUT %s?%s HTTP/1.1\r\nHost: a\r\nContent-Type: audio/wav\r\nContent-Length: %d\r\n\r\n"
                           % (split.path.encode(), split.query.encode(), len(data)))
        half = len(data) // 2
        connection.sendall(data[:half])
        deadline = time.monotonic() + 10
        while written() < half // 2 and time.monotonic() < deadline:
            time.sleep(0.02)
        self.assertGreaterEqual(written(), half // 2, "the first half is on disk before the rest is sent")
        connection.sendall(data[half:])
        answer = connection.recv(65536)
        self.assertTrue(answer.startswith(b"HTTP/1.1 200"), answer[:80])
        self.assertEqual(written(), 0, "no temporary file is left")
        with open(os.path.join(uploads, answer_hash(data)), "rb") as stream:
            self.assertEqual(stream.read(), data)

        # More bytes than registered: refused when the registered size is passed, nothing kept.
        extra = b"RIFF" + os.urandom(1000)
        status, second = self.register(extra, name="second.wav")
        self.assertEqual(self.put(second["signedUrl"], extra + b"more")[0], 400)
        self.assertFalse(os.path.exists(os.path.join(uploads, answer_hash(extra))))
        self.assertEqual(written(), 0)

    def test_components_before_their_parent(self):
        sample = b"sample bytes" * 50
        status, first = self.register(sample, name="a1b2.zbw", filetype="sample", is_viewable=False)
        self.put(first["signedUrl"], sample)
        part = self.ok("POST", "sounds/upload/confirm", [("hash", first["hash"]), ("id", str(first["id"]))])
        part = part["results"]["success_main"]
        self.assertFalse(part["is_viewable"])
        source = b"<soundSource><fileHeader PresetName='x' sourceType='Attack'/></soundSource>"
        status, answer = self.register(source, name="x.zbs", filetype="sound_source", consists_of=[part["id"]])
        self.put(answer["signedUrl"], source)
        made = self.ok("POST", "sounds/upload/confirm", [("hash", answer["hash"]), ("id", str(answer["id"]))])
        detail = self.ok("GET", "sounds/detail/%d" % made["results"]["success_main"]["id"])["results"]
        self.assertEqual([component["id"] for component in detail["components"]], [part["id"]])
        self.assertEqual(detail["filetype"], "sound_source")
        self.assertEqual(self.register(source, name="y.zbs", consists_of=[999999])[0], 404)
        # The "exists" path binds components through editSound.
        status, exists = self.register(source, name="x.zbs", filetype="sound_source")
        self.assertTrue(exists["exists"])
        bound = self.ok("PATCH", "sounds/%d" % exists["file"]["id"], [("consists_of[]", str(part["id"]))])
        self.assertTrue(bound["success"])

    def test_refusals(self):
        data = b"abc" * 100
        self.assertEqual(self.register(data, endpoint="factory")[0], 403)
        self.assertEqual(self.register(data, endpoint="factory", account=EDITOR, parent=0)[0], 200)
        for name, extra in (("../evil.wav", {}), ("noextension", {}), ("ok.wav", {"hash": "ABC"}),
                            ("ok.wav", {"size": -1}), ("ok.wav", {"filetype": "script"})):
            self.assertEqual(self.register(data, name=name, **extra)[0], 400, (name, extra))
        editor_folder = self.ok("POST", "sounds/personal/folder", [("folder_id", "0"), ("name", "Mine")],
                                EDITOR)["results"]["id"]
        self.assertEqual(self.register(data, parent=editor_folder)[0], 403)
        self.assertEqual(self.call("POST", "sounds/upload/personal", [("soundfile", "{")])[0], 400)
        self.store.execute("UPDATE users SET max_storage = 10 WHERE email = ?", (DEMO[0],))
        status, answer = self.register(data, name="big.wav")
        self.assertEqual((status, answer["success"], answer["error"]), (200, False, "Not enough storage space"))
        self.assertIn(self.raw("PUT", "/files/upload/not-a-token", data)[0], (403, 404))
        status, answer = self.register(b"zz" * 10, account=EDITOR, endpoint="factory", parent=0)
        self.assertEqual(self.call("POST", "sounds/upload/confirm", [("hash", answer["hash"]), ("id", str(answer["id"]))])[0],
                         404, "a registration of another user")


if __name__ == "__main__":
    unittest.main()

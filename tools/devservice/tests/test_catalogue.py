"""The demo library: the same on every build, consistent with itself, and its files real of their kind."""

import hashlib
import io
import json
import os
import sqlite3
import struct
import sys
import tempfile
import unittest
import wave
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import catalogue  # noqa: E402
import content  # noqa: E402
import seed  # noqa: E402
from store import Store  # noqa: E402


def build(folder, size):
    store = Store(os.path.join(folder, "devservice.sqlite"))
    seed.seed(store, size)
    return store


def child(element, name):
    """The first direct child whose tag equals `name` without regard to case, as the content readers look."""
    return next((item for item in element if item.tag.lower() == name.lower()), None)


class SmallCatalogueTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.store = build(cls.folder.name, "small")

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def sounds(self, where="1", parameters=()):
        return [dict(row) for row in self.store.execute("SELECT * FROM sounds WHERE " + where, parameters)]

    def components(self, sound_id):
        return [dict(row) for row in self.store.execute(
            "SELECT sounds.* FROM components JOIN sounds ON sounds.id = component_id WHERE sound_id = ? ORDER BY position",
            (sound_id,))]

    def test_same_library_on_every_build(self):
        with tempfile.TemporaryDirectory() as other:
            again = build(other, "small")
            for table, order in (("sounds", "id"), ("styles", "id"), ("packs", "id"), ("components", "sound_id, position"),
                                 ("sound_styles", "sound_id, style_id"), ("collection_sounds", "collection_id, sound_id")):
                first = [tuple(row) for row in self.store.execute("SELECT * FROM %s ORDER BY %s" % (table, order))]
                second = [tuple(row) for row in again.execute("SELECT * FROM %s ORDER BY %s" % (table, order))]
                self.assertEqual(first, second, table)

    def test_stored_fingerprints_and_sizes_are_those_of_the_bytes(self):
        for row in self.sounds("kind != 'folder'"):
            data = content.bytes_of(row["recipe"])
            self.assertEqual((len(data), hashlib.sha256(data).hexdigest()), (row["size"], row["hash"]), row["filename"])
            if row["preview_recipe"]:
                self.assertEqual(hashlib.sha256(content.bytes_of(row["preview_recipe"])).hexdigest(), row["preview_hash"])

    def test_audio_files_are_wav(self):
        for row in self.sounds("filetype IN ('sound', 'sample', 'preview')"):
            with wave.open(io.BytesIO(content.bytes_of(row["recipe"]))) as reader:
                self.assertEqual((reader.getnchannels(), reader.getsampwidth()), (1, 2))
                self.assertGreater(reader.getnframes(), 100)

    def test_file_names_are_unique_where_the_library_keeps_them_side_by_side(self):
        factory = [row["filename"].lower() for row in self.sounds("factory = 1")]
        self.assertEqual(len(factory), len(set(factory)))
        for owner in [row["id"] for row in self.store.execute("SELECT id FROM users")]:
            own = [row["filename"].lower() for row in self.sounds("factory = 0 AND owner = ? AND kind != 'folder'", (owner,))]
            self.assertEqual(len(own), len(set(own)))

    def test_sound_sources_name_their_dispatch_table_samples_and_preview(self):
        sources = self.sounds("kind = 'sound_source'")
        self.assertTrue(sources)
        for source in sources:
            root = ElementTree.fromstring(content.bytes_of(source["recipe"]))
            header = child(root, "fileHeader")
            self.assertEqual(header.get("PresetName"), source["title"])
            self.assertIn(header.get("sourceType"), ("Attack", "Release"))
            parts = self.components(source["id"])
            stem = source["filename"][:-4]
            by_name = {part["filename"]: part for part in parts}
            self.assertEqual(by_name[stem + ".zbd"]["filetype"], "dispatch_table")
            self.assertEqual(by_name[stem + ".ogg"]["filetype"], "preview")
            table = ElementTree.fromstring(content.bytes_of(by_name[stem + ".zbd"]["recipe"]))
            samples = child(child(child(table, "profiles"), "profile"), "samples")
            uuids = [item.get("uuid") for item in samples if item.tag.lower() == "sample"]
            self.assertTrue(uuids)
            self.assertEqual(sorted(uuid + ".zbw" for uuid in uuids),
                             sorted(part["filename"] for part in parts if part["filetype"] == "sample"))
            self.assertTrue(all(part["viewable"] == 0 for part in parts))

    def test_presets_reference_sound_sources_that_are_their_components(self):
        presets = self.sounds("kind = 'instrument'")
        self.assertTrue(presets)
        for preset in presets:
            root = ElementTree.fromstring(content.bytes_of(preset["recipe"]))
            self.assertEqual(child(root, "fileHeader").get("PresetName"), preset["title"])
            names = []
            for slot in child(root, "oscSlots"):
                names.append(os.path.basename(slot.get("soundSource")))
                release = child(slot, "releasePreset")
                if slot.get("type") == "sample" and release is not None:
                    names.append(os.path.basename(release.get("soundSource")))
            parts = self.components(preset["id"])
            self.assertEqual(sorted(names), sorted(part["filename"] for part in parts if part["kind"] == "sound_source"))
            self.assertEqual([part["filename"] for part in parts if part["filetype"] == "preview"],
                             [preset["filename"][:-4] + ".ogg"])

    def test_every_tag_kind_and_every_user_has_content(self):
        kinds = {row["type"] for row in self.store.execute("SELECT DISTINCT type FROM styles")}
        self.assertEqual(kinds, {1, 2, 3, 4, 5})
        self.assertIn("Drum &amp; Bass", [row["value"] for row in self.store.execute("SELECT value FROM styles")])
        # The client splits aliases at ";", blanks and commas: every alias is one word.
        for row in self.store.execute("SELECT aliases FROM styles WHERE aliases != ''"):
            self.assertTrue(all(alias and alias.isascii() and " " not in alias and "," not in alias
                                for alias in row["aliases"].split(";")), row["aliases"])
        owners = {row["owner"] for row in self.sounds("kind = 'sound'")}
        self.assertEqual(owners, {row["id"] for row in self.store.execute("SELECT id FROM users")})
        self.assertTrue(self.sounds("kind = 'folder' AND parent != 0"), "nested folders")
        self.assertTrue(self.sounds("published = 0"), "drafts")
        self.assertTrue(self.store.execute("SELECT 1 FROM collection_shares"))

    def test_every_instrument_of_the_home_page_has_a_picture_and_the_later_mallet_has_sounds(self):
        instruments = {row["value"]: row for row in self.store.execute("SELECT * FROM styles WHERE type = 4 AND user_id = 0")}
        self.assertIn("Mallet", instruments)
        self.assertIn("FX", instruments)
        self.assertTrue(all(row["image"] for row in instruments.values()))
        # Made after every other tag: the ids of the tags before it are those of earlier builds.
        self.assertEqual(instruments["Mallet"]["id"], max(row["id"] for row in self.store.execute("SELECT id FROM styles")))
        mallets = self.store.execute("SELECT sounds.* FROM sound_styles JOIN sounds ON sounds.id = sound_id "
                                     "WHERE style_id = ?", (instruments["Mallet"]["id"],))
        self.assertEqual(len(mallets), catalogue.SIZES["small"]["mallet_sounds"])
        self.assertTrue(all(row["factory"] and row["published"] and row["state"] == "ready" for row in mallets))
        # The marimba loops' previews last a few seconds; every other preview stays short.
        for row in mallets:
            with wave.open(io.BytesIO(content.bytes_of(row["preview_recipe"]))) as preview:
                seconds = preview.getnframes() / preview.getframerate()
            if row["soundtype"] == "loop":
                self.assertAlmostEqual(seconds, catalogue.LONG_PREVIEW_MS / 1000.0, places=2)
            else:
                self.assertLessEqual(seconds, 0.4)

    def test_featured_packs_and_the_announced_one(self):
        featured = self.store.execute("SELECT * FROM packs WHERE featured = 1 ORDER BY id")
        announced = [row for row in featured if not row["visible"]]
        self.assertEqual([row["name"] for row in announced], [catalogue.ANNOUNCED_PACK])
        self.assertEqual(len(featured) - 1, min(catalogue.FEATURED_PACKS, catalogue.SIZES["small"]["packs"]))
        self.assertFalse(self.store.execute("SELECT 1 FROM sounds WHERE pack_id = ?", (announced[0]["id"],)))

    def test_loops_have_tempo_and_tonal_sounds_a_key(self):
        loops = self.sounds("soundtype = 'loop'")
        self.assertTrue(all(40 <= row["tempo"] <= 300 for row in loops))
        self.assertTrue(any(row["key"] for row in loops))
        self.assertTrue(all(row["tempo"] == 0 for row in self.sounds("soundtype = 'one_shot'")))
        keys = {row["key"] for row in self.sounds("key != ''")}
        self.assertTrue(keys <= set(catalogue.KEYS))


class FullCatalogueTest(unittest.TestCase):
    def test_thousands_of_sounds_over_several_users(self):
        with tempfile.TemporaryDirectory() as folder:
            store = build(folder, "full")
            sounds = store.execute("SELECT COUNT(*) AS n FROM sounds WHERE kind IN ('sound', 'instrument', 'sound_source')")
            self.assertGreater(sounds[0]["n"], 2000)
            self.assertGreaterEqual(store.execute("SELECT COUNT(*) AS n FROM users")[0]["n"], 7)
            owners = store.execute("SELECT owner, COUNT(*) AS n FROM sounds WHERE factory = 0 GROUP BY owner")
            self.assertGreaterEqual(len(owners), 7)
            self.assertGreaterEqual(store.execute("SELECT COUNT(*) AS n FROM packs WHERE kind = 1")[0]["n"], 20)


class PictureTest(unittest.TestCase):
    def test_generated_pictures_are_png_of_the_asked_size(self):
        data = content.picture_for_path("/files/image/40x24/pack-1.png")
        self.assertEqual(data[:8], b"\x89PNG\r\n\x1a\n")
        self.assertEqual(struct.unpack(">II", data[16:24]), (40, 24))
        self.assertEqual(data, content.picture_for_path("/files/image/40x24/pack-1.png"))
        for path in ("/files/image/0x10/a.png", "/files/image/2000x10/a.png", "/files/image/10x10/../a.png",
                     "/files/image/10x10/a.jpg", "/files/image/569x247/a/b/c.png", "/files/image/569x247/a/.png",
                     "/files/image/0x247/a/Title.png", "/files/image/569x247/a/Ti%20tle.png"):
            self.assertIsNone(content.picture_for_path(path), path)

    def test_banners_carry_their_title(self):
        path = "/" + content.banner_path("pack-7", "Hollow Hip-Hop & Soul: Vol. 2", 569, 247)
        self.assertEqual(path, "/files/image/569x247/pack-7/Hollow-Hip-Hop-Soul-Vol-2.png")
        data = content.picture_for_path(path)
        self.assertEqual(struct.unpack(">II", data[16:24]), (569, 247))
        self.assertEqual(data, content.picture_for_path(path))
        # The title is drawn: white pixels in the middle band, none in a banner without a title.
        def white_pixels(title):
            rows = _rows(content.banner("pack-7", title, 120, 60), 120, 60)
            return sum(1 for row in rows[20:40] for x in range(120) if row[x * 3: x * 3 + 3] == b"\xff\xff\xff")
        self.assertGreater(white_pixels("ABC"), 20)
        self.assertEqual(white_pixels(""), 0)
        self.assertEqual(white_pixels("%$#"), 0)
        # Names made only of other characters still give a path the route serves.
        self.assertIsNotNone(content.picture_for_path("/" + content.banner_path("s", "***", 40, 20)))


def _rows(png, width, height):
    """The RGB rows of one of the emulator's PNGs (filter byte 0 on every row)."""
    import zlib
    at, data = 8, b""
    while at < len(png):
        length, kind = struct.unpack(">I4s", png[at: at + 8])
        if kind == b"IDAT":
            data += png[at + 8: at + 8 + length]
        at += 12 + length
    raw = zlib.decompress(data)
    stride = width * 3 + 1
    return [raw[y * stride + 1: (y + 1) * stride] for y in range(height)]


if __name__ == "__main__":
    unittest.main()

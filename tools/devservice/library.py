"""The sound library as one signed-in user sees it: who may see and change what, and the JSON forms.

Visibility. A user sees a sound (or folder, component) that is ready (not a pending upload) and
  - belongs to the user, or
  - is factory content that is published, or any factory content for a user whose permissions are 1 or 2, or
  - lies in a collection the user may open (the user's own, one shared with the user, a factory collection), or
  - is a component of a sound the user sees.
Changing. A factory item may be changed or deleted only by a user whose permissions are 2; any other item
only by its owner. Tags may be bound only by someone who may change the item.
"""

import json

import content

CHUNK = 800

TAG_GROUPS = {1: "genres", 2: "mood", 4: "type", 5: "manufacturer"}
TAG_SERVER_TYPES = {"GENRES": 1, "MOOD": 2, "TYPE": 4}
PACK_KIND_NAMES = {0: "collection", 1: "pack", 2: "factory"}
STYLE_ORDER = {4: 0, 1: 1, 2: 2, 3: 3, 5: 4, 6: 5}


def chunks(values):
    values = list(values)
    for start in range(0, len(values), CHUNK):
        yield values[start: start + CHUNK]


def placeholders(values):
    return ", ".join("?" for _ in values)


class Library:
    def __init__(self, service):
        self.service = service
        self.store = service.store

    # Look-ups -----------------------------------------------------------------------------------

    def sound(self, sound_id):
        return self.store.cached_row("SELECT * FROM sounds WHERE id = ?", (sound_id,))

    def sounds(self, ids):
        found = {}
        for part in chunks(ids):
            for row in self.store.execute("SELECT * FROM sounds WHERE id IN (%s)" % placeholders(part), part):
                found[row["id"]] = row
        return found

    def pack(self, pack_id):
        rows = self.store.execute("SELECT * FROM packs WHERE id = ?", (pack_id,))
        return rows[0] if rows else None

    def style(self, style_id):
        rows = self.store.execute("SELECT * FROM styles WHERE id = ?", (style_id,))
        return rows[0] if rows else None

    def components_of(self, sound_ids):
        """sound id -> component ids in order."""
        found = {}
        for part in chunks(sound_ids):
            for row in self.store.execute("SELECT sound_id, component_id FROM components WHERE sound_id IN (%s) "
                                          "ORDER BY sound_id, position" % placeholders(part), part):
                found.setdefault(row["sound_id"], []).append(row["component_id"])
        return found

    def descendants(self, folder_id):
        """Every item below a folder, at any depth (the folder itself not included)."""
        found = []
        level = [folder_id]
        seen = {folder_id}
        while level:
            next_level = []
            for part in chunks(level):
                for row in self.store.execute("SELECT * FROM sounds WHERE parent IN (%s) AND state = 'ready'"
                                              % placeholders(part), part):
                    if row["id"] in seen:
                        continue
                    seen.add(row["id"])
                    found.append(row)
                    if row["kind"] == "folder":
                        next_level.append(row["id"])
            level = next_level
        return found

    # Rights ------------------------------------------------------------------------------------

    @staticmethod
    def is_editor(user):
        return user["permissions"] in (1, 2)

    def visible_collection_ids(self, user):
        rows = self.store.execute(
            "SELECT id FROM packs WHERE (kind = 0 AND owner = ?) "
            "OR (kind = 2 AND (visible = 1 OR ? IN (1, 2))) "
            "OR id IN (SELECT collection_id FROM collection_shares WHERE user_id = ?)",
            (user["id"], user["permissions"], user["id"]))
        return {row["id"] for row in rows}

    def can_open_pack(self, user, pack):
        if pack is None:
            return False
        if pack["kind"] == 0:
            return pack["owner"] == user["id"] or bool(self.store.execute(
                "SELECT 1 FROM collection_shares WHERE collection_id = ? AND user_id = ?", (pack["id"], user["id"])))
        return bool(pack["visible"]) or self.is_editor(user)

    def can_see(self, user, row, depth=0):
        if row is None or row["state"] != "ready":
            return False
        if row["owner"] == user["id"]:
            return True
        if row["factory"] and (row["published"] or self.is_editor(user)):
            if not row["pack_id"]:
                return True
            pack = self.pack(row["pack_id"])
            return pack is None or self.can_open_pack(user, pack)
        collections = self.visible_collection_ids(user)
        if collections:
            ids = list(collections)
            if self.store.execute("SELECT 1 FROM collection_sounds WHERE sound_id = ? AND collection_id IN (%s) LIMIT 1"
                                  % placeholders(ids), [row["id"]] + ids):
                return True
        if depth < 4:
            for parent in self.store.execute("SELECT sound_id FROM components WHERE component_id = ?", (row["id"],)):
                if self.can_see(user, self.sound(parent["sound_id"]), depth + 1):
                    return True
        return False

    def can_change(self, user, row):
        """The creator's right: factory items need permissions 2, everything else its owner."""
        if row is None or row["state"] != "ready":
            return False
        if row["factory"]:
            return user["permissions"] == 2
        return row["owner"] == user["id"]

    def visible_style_ids(self, user):
        return {row["id"] for row in self.store.execute("SELECT id FROM styles WHERE user_id IN (0, ?)", (user["id"],))}

    def user_folder(self, user, folder_id):
        """The user's own folder of that id; 0 and -7 stand for the top of the user's library."""
        if folder_id in (0, -7):
            return {"id": 0}
        row = self.sound(folder_id)
        if row is None or row["kind"] != "folder" or row["state"] != "ready" or row["owner"] != user["id"]:
            return None
        return row

    # JSON forms ---------------------------------------------------------------------------------

    def tag_object(self, row):
        return {"id": row["id"], "type": row["type"], "value": row["value"], "user_id": row["user_id"],
                "parent_tag_id": row["parent_tag_id"], "aliases": row["aliases"],
                "image": content.image_url(self.service, row["image"])}

    def pack_object(self, user, pack, counts=None):
        """A pack or collection as the service sends it; `counts` saves a query when the caller has them."""
        seed = pack["image"]
        owner = self.store.execute("SELECT name FROM users WHERE id = ?", (pack["owner"],))
        if counts is None:
            counts = self.pack_counts([pack])[pack["id"]]
        styles = [{"style_id": style_id, "type": type_, "name": name} for style_id, type_, name in counts["styles"]]
        preview = counts["preview"]
        return {
            "version": 2,
            "id": pack["id"],
            "type": PACK_KIND_NAMES.get(pack["kind"], "collection"),
            "name": pack["name"],
            "description": pack["description"],
            "subtitle": pack["subtitle"],
            "created": pack["created"],
            "updated_at": pack["updated_at"],
            "published_at": pack["published_at"],
            "first_published_at": pack["first_published_at"],
            "content_updated_at": pack["content_updated_at"],
            "visible": bool(pack["visible"]),
            "favourite": False,
            "user_name": "Velkora Sounds" if pack["kind"] != 0 else (owner[0]["name"] if owner else ""),
            "user_id": pack["owner"],
            "user_url": "",
            "popularity": pack["popularity"],
            "free": bool(pack["free"]),
            "image": content.file_url(self.service, content.image_path(seed, 160, 160)),
            # The wide picture of the home page's slideshow: a banner with the pack's name on it.
            "image_rect": content.file_url(self.service, content.banner_path(seed, pack["name"], 569, 247)),
            "image_vertical": content.file_url(self.service, content.image_path(seed, 180, 320)),
            "image_rectangular": content.file_url(self.service, content.image_path(seed, 320, 100)),
            "image_plugin": content.file_url(self.service, content.image_path(seed, 120, 120)),
            "preview_files": {"file": "", "OGG-128": preview[0], "hash": preview[1]},
            "styles": styles,
            "info": {"items": counts["items"], "instruments": counts["instruments"], "loops": counts["loops"],
                     "one_shot": counts["one_shot"], "download_size": counts["download_size"]},
        }

    def pack_counts(self, packs):
        result = {}
        for pack in packs:
            if pack["kind"] == 1:
                rows = self.store.execute("SELECT * FROM sounds WHERE pack_id = ? AND viewable = 1 AND state = 'ready' "
                                          "ORDER BY id", (pack["id"],))
            else:
                rows = self.store.execute("SELECT sounds.* FROM collection_sounds JOIN sounds ON sounds.id = sound_id "
                                          "WHERE collection_id = ? AND state = 'ready' ORDER BY position", (pack["id"],))
            ids = [row["id"] for row in rows]
            tally = {}
            for part in chunks(ids):
                for tag in self.store.execute(
                        "SELECT styles.id, styles.type, styles.value FROM sound_styles JOIN styles ON styles.id = style_id "
                        "WHERE sound_id IN (%s) AND styles.user_id = 0 AND styles.type != 3" % placeholders(part), part):
                    key = (tag["id"], tag["type"], tag["value"])
                    tally[key] = tally.get(key, 0) + 1
            styles = sorted(tally, key=lambda entry: (-tally[entry], entry[0]))[:5]
            first = next((row for row in rows if row["preview_recipe"]), None)
            preview = (content.preview_url(self.service, first["id"], first["filename"]), first["preview_hash"]) \
                if first else ("", "")
            result[pack["id"]] = {
                "items": len(rows),
                "loops": sum(1 for row in rows if row["soundtype"] == "loop"),
                "one_shot": sum(1 for row in rows if row["soundtype"] == "one_shot"),
                "instruments": sum(1 for row in rows if row["kind"] == "instrument"),
                "download_size": sum(self.total_size(row["id"]) for row in rows),
                "styles": styles,
                "preview": preview,
            }
        return result

    def total_size(self, sound_id, depth=0):
        row = self.sound(sound_id)
        if row is None:
            return 0
        total = row["size"]
        if depth < 4:
            for component in self.store.execute("SELECT component_id FROM components WHERE sound_id = ?", (sound_id,)):
                total += self.total_size(component["component_id"], depth + 1)
        return total

    def items_json(self, user, rows, with_components=False, depth=0):
        """The service's item objects for `rows`, in order, as `user` sees them."""
        if not rows:
            return []
        ids = [row["id"] for row in rows]
        visible_styles = self.visible_style_ids(user)
        styles, favourites, ratings, collections = {}, set(), {}, {}
        open_collections = self.visible_collection_ids(user)
        for part in chunks(ids):
            marks = placeholders(part)
            for row in self.store.execute(
                    "SELECT sound_id, style_id, value FROM sound_styles JOIN styles ON styles.id = style_id "
                    "WHERE sound_id IN (%s) ORDER BY sound_id, position" % marks, part):
                if row["style_id"] in visible_styles:
                    styles.setdefault(row["sound_id"], []).append({"style_id": row["style_id"], "name": row["value"]})
            favourites.update(row["sound_id"] for row in self.store.execute(
                "SELECT sound_id FROM favourites WHERE user_id = ? AND sound_id IN (%s)" % marks, [user["id"]] + part))
            for row in self.store.execute("SELECT sound_id, rating FROM ratings WHERE user_id = ? AND sound_id IN (%s)"
                                          % marks, [user["id"]] + part):
                ratings[row["sound_id"]] = row["rating"]
            for row in self.store.execute("SELECT sound_id, collection_id FROM collection_sounds WHERE sound_id IN (%s) "
                                          "ORDER BY collection_id" % marks, part):
                if row["collection_id"] in open_collections:
                    collections.setdefault(row["sound_id"], []).append(row["collection_id"])
        component_ids = self.components_of(ids)
        all_components = self.sounds({cid for cids in component_ids.values() for cid in cids})
        nested = {}
        if with_components and depth < 4 and all_components:
            objects = self.items_json(user, list(all_components.values()), True, depth + 1)
            nested = {obj["id"]: obj for obj in objects}
        sizes = {}
        out = []
        for row in rows:
            parts = [all_components[cid] for cid in component_ids.get(row["id"], []) if cid in all_components]
            components_size = sum(self.total_size(part["id"]) for part in parts)
            sizes[row["id"]] = components_size
            item = self.item_object(user, row, styles.get(row["id"], []), row["id"] in favourites,
                                    ratings.get(row["id"], 0.0), collections.get(row["id"], []), parts, components_size)
            if with_components and parts:
                item["components"] = [nested[part["id"]] for part in parts if part["id"] in nested]
            out.append(item)
        return out

    def item_object(self, user, row, styles, favourite, rating, collections, parts, components_size):
        folder = row["kind"] == "folder"
        if row["preview_recipe"]:
            preview = {"url": content.preview_url(self.service, row["id"], row["filename"]), "hash": row["preview_hash"]}
        else:
            own = next((part for part in parts if part["filetype"] == "preview"), None)
            preview = {"url": content.content_url(self.service, own["id"], own["filename"]), "hash": own["hash"]} \
                if own else {"url": "", "hash": ""}
        soundtype = row["soundtype"]
        filetype = row["filetype"]
        item = {
            "id": row["id"],
            "type": "folder" if folder else "file",
            "title": row["title"],
            "filename": row["filename"],
            "soundtype": soundtype,
            "filetype": filetype,
            "owner": row["owner"],
            "parent": row["parent"],
            "factory": bool(row["factory"]),
            "shared": row["owner"] != user["id"] and not row["factory"],
            "free": bool(row["free"]),
            "is_viewable": bool(row["viewable"]),
            "tempo": row["tempo"],
            "key": row["key"],
            "hash": row["hash"],
            "size": row["size"],
            "total_size": row["size"] + components_size,
            "components_size": components_size,
            "rating": rating,
            "popularity": row["popularity"],
            "relative_popularity": row["relative_popularity"],
            "favourite": favourite,
            "style": styles,
            "created": row["created"],
            "modified": row["modified"],
            "pack_id": row["pack_id"],
            "root_pack_id": row["root_pack_id"],
            "collection_id": collections[0] if collections else 0,
            "collections_id": collections,
            "preview": preview if not folder else {"url": "", "hash": ""},
            "image": content.image_url(self.service, row["image"]),
        }
        return self.service.faults.apply_item_changes(item) if self.service.test_mode else item

    # Storage -------------------------------------------------------------------------------------

    def storage(self, user):
        """(quota, bytes sent through uploads, bytes of everything the user owns)."""
        rows = self.store.execute(
            "SELECT COALESCE(SUM(CASE WHEN uploaded = 1 THEN size ELSE 0 END), 0) AS uploaded, "
            "COALESCE(SUM(size), 0) AS owned FROM sounds WHERE owner = ? AND state = 'ready'", (user["id"],))
        return user["max_storage"], rows[0]["uploaded"], rows[0]["owned"]


def parse_id_list(text):
    """A list path argument "[1,-2,3]" (or a single number) as ints; None when it is not one."""
    text = text.strip()
    if text.startswith("[") and text.endswith("]"):
        text = text[1:-1]
    if not text.strip():
        return []
    try:
        return [int(part) for part in text.split(",")]
    except ValueError:
        return None


def json_text(value):
    return json.dumps(value, separators=(",", ":"))

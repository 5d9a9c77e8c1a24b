"""Packs and collections: their lists, one record, the add-to lists, creation and edits, contents, favourites,
deletion and a pack put into a collection.

Lists (POST, form fields; a page past the last answers "results": ["empty"], an empty first page []):
POST sounds/content/packs                         getPacks: the service's packs
POST sounds/content/packs-factory-collections     getPacksAndFacCollections: packs and factory collections
POST sounds/content/collections                   getCollections: "type" "factory" the factory collections, else
                                                  the user's own collections
POST sounds/content/collection/share              getSharedCollections: collections others share with the user
POST sounds/content/favorite/pack-collection      getFavPacksAndCollections: what the user likes
  page, num_per_page (default 40), name (text in the name), sort ("name", "size_desc", "recent" (default),
  "popular", "featured": the featured packs first, then by popularity), free ("1"), and the sound filters of listing.py (soundtypes[], filetypes[], styles[],
  key[], tempo[]): a pack passes when one of its sounds does; remaining_styles[N][...] as in listing.py, over the
  sounds of the packs that pass the name filter. "recent_after" is accepted and not used.
  {"success": true, "results": [pack...], "page", "num_per_page", "total"[, "remaining_styles": [group...]]}
  An announced pack (featured but not visible) is listed only by getPacks sorted "featured", for every user, with
  "visible": false; nobody but editors may open it.

GET  sounds/pack/<id>, sounds/collection/<id>     getPack / getCollection: {"success": true, "results": pack}
GET  sounds/collections-and-shares                getAddToCollections: {"results": {"collections": [own and
                                                  shared-with-me collections], "packs": [packs the user may fill]}},
                                                  an empty array as ["empty"]
POST sounds/pack, sounds/collection               createPack / createCollection, multipart: "name" (required),
                                                  "description", "visible" ("1"/"0"), "styles" ("3,12"), files
                                                  "image", "image_rectangular", "preview"; {"success": true,
                                                  "inserted_id": id} (a pack's id as text, a collection's as a
                                                  number). A form above PACK_FORM_LIMIT bytes: 413, unread
POST sounds/pack/<id>, sounds/collection/edit/<id> editPack / editCollection: the same fields; {"success": true}
DELETE sounds/pack/<id>, sounds/collection/<id>   deletePack / deleteCollection: {"success": true}
POST|DELETE sounds/collection/<id>/sound/<[ids]>  add or remove sounds (ids below 1 are ignored); the sounds
POST|DELETE sounds/pack/<id>/sound/<[ids]>        must be visible (added to a pack: the user's to change)
POST|DELETE sounds/pack/favorites/<id>            favourites, of a pack or of a collection; both spellings
POST|DELETE sounds/collection/favourites/<id>     ("favorites", "favourites") are accepted for both
POST sounds/pack/<id>/collection/<collection>     addPackToCollection: the pack's sounds join the user's
                                                  collection; {"status": "success"}

Rights: the service's packs and factory collections are created, changed and deleted by users with permissions 2
only; a user's collection by its owner only. A record the user may not open answers 404, a change the user may
not make 403.

With --test:
GET  /_test/library/pack-forms    the create and edit forms received, oldest first: {"route", "fields": {name:
                                  value}, "files": {name: {"filename", "size", "sha256"}}}; DELETE forgets them
POST /_test/library/sound         {"filename", "title", "kind", "filetype", "factory", "parent", "owner",
                                  "components": [ids]}: adds a ready sound row and answers {"id": id}
"""

import hashlib
import threading
import time

from library import parse_id_list
from listing import BadRequest, Listing, Query, natural_key
from routes.common import API, library, path_id, refused
from server import error_response, json_response

PACK_FORM_LIMIT = 8 * 1024 * 1024
DEFAULT_PAGE_SIZE = 40
MAX_NAME = 255
MAX_FORMS_KEPT = 50

_forms_lock = threading.Lock()


def _now():
    return time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime())


def _editor(user):
    return user["permissions"] == 2


def _may_change(user, pack):
    """The creator's right: the service's packs and collections need permissions 2, a user's collection its owner."""
    if pack is None:
        return False
    if pack["kind"] == 0:
        return pack["owner"] == user["id"]
    return _editor(user)


def _favourite_ids(store, user):
    return {row["pack_id"] for row in store.execute("SELECT pack_id FROM pack_favourites WHERE user_id = ?",
                                                     (user["id"],))}


def _objects(lib, user, packs, shared=False):
    favourites = _favourite_ids(lib.store, user)
    counts = lib.pack_counts(packs)
    out = []
    for pack in packs:
        obj = lib.pack_object(user, pack, counts[pack["id"]])
        obj["favourite"] = pack["id"] in favourites
        if shared:
            obj["shared"] = 1
        out.append(obj)
    return out


def _pack_sounds(store, pack):
    if pack["kind"] == 1:
        return store.execute("SELECT * FROM sounds WHERE pack_id = ? AND state = 'ready'", (pack["id"],))
    return store.execute("SELECT sounds.* FROM collection_sounds JOIN sounds ON sounds.id = sound_id "
                         "WHERE collection_id = ? AND state = 'ready'", (pack["id"],))


def _announced(pack):
    return bool(pack["featured"]) and not pack["visible"]


def _scope(service, request, category):
    """The packs a list request may show, before its filters."""
    store = service.store
    user = request.user
    lib = library(service)
    if category == "packs":
        rows = store.execute("SELECT * FROM packs WHERE kind = 1")
        if request.field("sort", "") == "featured":
            return [row for row in rows if row["visible"] or lib.is_editor(user) or _announced(row)]
        rows = [row for row in rows if not _announced(row)]
    elif category == "packs-factory":
        rows = [row for row in store.execute("SELECT * FROM packs WHERE kind IN (1, 2)") if not _announced(row)]
    elif category == "collections":
        if request.field("type", "user") == "factory":
            rows = store.execute("SELECT * FROM packs WHERE kind = 2")
        else:
            return store.execute("SELECT * FROM packs WHERE kind = 0 AND owner = ?", (user["id"],))
    elif category == "shared":
        return store.execute("SELECT packs.* FROM collection_shares JOIN packs ON packs.id = collection_id "
                             "WHERE collection_shares.user_id = ? AND packs.owner != ?", (user["id"], user["id"]))
    else:
        rows = store.execute("SELECT packs.* FROM pack_favourites JOIN packs ON packs.id = pack_id "
                             "WHERE pack_favourites.user_id = ?", (user["id"],))
        return [row for row in rows if lib.can_open_pack(user, row)]
    return [row for row in rows if row["visible"] or lib.is_editor(user)]


def _order(packs, sort, counts):
    if sort == "name":
        return sorted(packs, key=lambda pack: (natural_key(pack["name"]), pack["id"]))
    if sort == "size_desc":
        return sorted(packs, key=lambda pack: (-counts[pack["id"]], natural_key(pack["name"])))
    if sort == "featured":
        return sorted(packs, key=lambda pack: (-pack["featured"], -pack["popularity"], pack["id"]))
    if sort == "popular":
        return sorted(packs, key=lambda pack: (-pack["popularity"], pack["id"]))
    return sorted(packs, key=lambda pack: (pack["updated_at"], pack["id"]), reverse=True)


def _list(service, request, category):
    user = request.user
    lib = library(service)
    form = dict(request.form())
    form.setdefault("num_per_page", [str(DEFAULT_PAGE_SIZE)])
    try:
        query = Query(form, user)
    except BadRequest as error:
        return refused(400, str(error))
    name = query.title.lower()
    # The search text names packs here, not sounds; the free flag is the pack's own.
    query.title = ""
    free_only = query.free
    query.free = False
    packs = [pack for pack in _scope(service, request, category) if name in pack["name"].lower()]
    sounds_of = {pack["id"]: _pack_sounds(service.store, pack) for pack in packs}
    listing = Listing(lib, user, query)
    all_sounds = [row for rows in sounds_of.values() for row in rows]
    listing.style_sets(all_sounds)
    sound_filter = query.has_content_filter or query.soundtypes or query.filetypes
    chosen = [pack for pack in packs
              if (not free_only or pack["free"]) and (not sound_filter or listing.select(sounds_of[pack["id"]]))]
    chosen = _order(chosen, form.get("sort", [""])[0], {pack["id"]: len(sounds_of[pack["id"]]) for pack in chosen})
    start = (query.page - 1) * query.page_size
    if query.page > 1 and start >= len(chosen):
        results = ["empty"]
    else:
        results = _objects(lib, user, chosen[start: start + query.page_size], category == "shared")
    answer = {"success": True, "results": results, "page": query.page, "num_per_page": query.page_size,
              "total": len(chosen)}
    if query.page == 1 and query.groups:
        answer["remaining_styles"] = listing.facets(all_sounds)
    return json_response(answer)


def get_packs(service, request):
    return _list(service, request, "packs")


def get_packs_and_factory_collections(service, request):
    return _list(service, request, "packs-factory")


def get_collections(service, request):
    return _list(service, request, "collections")


def get_shared_collections(service, request):
    return _list(service, request, "shared")


def get_favourite_packs(service, request):
    return _list(service, request, "favourites")


# One record ------------------------------------------------------------------------------------------------

def _record(service, request, kinds):
    """The pack of the path's id when it is of one of the kinds and the user may open it, else None."""
    lib = library(service)
    pack_id = path_id(request)
    pack = lib.pack(pack_id) if pack_id is not None else None
    if pack is None or pack["kind"] not in kinds or not lib.can_open_pack(request.user, pack):
        return None
    return pack


def get_pack(service, request):
    pack = _record(service, request, (1,))
    if pack is None:
        return refused(404, "No such pack")
    return json_response({"success": True, "results": _objects(library(service), request.user, [pack])[0]})


def get_collection(service, request):
    pack = _record(service, request, (0, 2))
    if pack is None:
        return refused(404, "No such collection")
    return json_response({"success": True, "results": _objects(library(service), request.user, [pack])[0]})


def get_add_to_collections(service, request):
    store = service.store
    user = request.user
    lib = library(service)
    collections = store.execute(
        "SELECT * FROM packs WHERE kind = 0 AND (owner = ? OR id IN "
        "(SELECT collection_id FROM collection_shares WHERE user_id = ?)) ORDER BY id", (user["id"], user["id"]))
    packs = store.execute("SELECT * FROM packs WHERE kind = 1 ORDER BY id") if _editor(user) else []
    return json_response({"success": True, "results": {
        "collections": _objects(lib, user, collections) or ["empty"],
        "packs": _objects(lib, user, packs) or ["empty"],
    }})


# Creation and edits ----------------------------------------------------------------------------------------

def _keep_form(service, route, request):
    fields = {name: values[0] for name, values in request.form().items()}
    files = {part["name"]: {"filename": part["filename"], "size": len(part["data"]),
                            "sha256": hashlib.sha256(part["data"]).hexdigest()}
             for part in request.parts() if part["filename"] is not None}
    with _forms_lock:
        forms = service.__dict__.setdefault("pack_forms", [])
        forms.append({"route": route, "fields": fields, "files": files})
        del forms[:-MAX_FORMS_KEPT]
    return files


def _read_form(service, request, route, creating):
    """(changes, None) from a create or edit form, or (None, refusal)."""
    if not request.content_type.startswith("multipart/form-data"):
        return None, refused(400, "A multipart form is required")
    files = _keep_form(service, route, request)
    changes = {}
    name = request.field("name")
    if name is not None or creating:
        name = (name or "").strip()
        if not name or len(name) > MAX_NAME:
            return None, refused(400, "\"name\" must not be empty")
        changes["name"] = name
    if request.field("description") is not None:
        changes["description"] = request.field("description")
    if request.field("visible") is not None:
        if request.field("visible") not in ("0", "1"):
            return None, refused(400, "\"visible\" is 1 or 0")
        changes["visible"] = int(request.field("visible"))
    styles = request.field("styles", "")
    try:
        [int(value) for value in styles.split(",") if value != ""]
    except ValueError:
        return None, refused(400, "\"styles\" must be numbers joined by commas")
    if "image" in files:
        changes["image"] = "upload-" + files["image"]["sha256"][:16]
    return changes, None


def _create(service, request, kind):
    user = request.user
    if kind != 0 and not _editor(user):
        return refused(403, "You may not create packs")
    changes, refusal = _read_form(service, request, "sounds/pack" if kind == 1 else "sounds/collection", True)
    if refusal is not None:
        return refusal
    now = _now()
    store = service.store
    with store.transaction():
        pack_id = store.execute("SELECT COALESCE(MAX(id), 500) + 1 AS id FROM packs")[0]["id"]
        store.execute("INSERT INTO packs (id, kind, owner, name, description, visible, free, image, created, "
                      "updated_at, published_at, first_published_at, content_updated_at) "
                      "VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?)",
                      (pack_id, kind, user["id"], changes["name"], changes.get("description", ""),
                       changes.get("visible", 1), changes.get("image", "pack-%d" % pack_id), now, now, now, now, now))
    # The service names a new pack's id as text and a new collection's as a number.
    return json_response({"success": True, "inserted_id": str(pack_id) if kind == 1 else pack_id})


def create_pack(service, request):
    return _create(service, request, 1)


def create_collection(service, request):
    return _create(service, request, 0)


def _edit(service, request, kinds, route):
    pack = _record(service, request, kinds)
    if pack is None:
        return refused(404, "No such pack")
    if not _may_change(request.user, pack):
        return refused(403, "You may not change this pack")
    changes, refusal = _read_form(service, request, route % pack["id"], False)
    if refusal is not None:
        return refusal
    changes["updated_at"] = _now()
    columns = ", ".join("%s = ?" % column for column in changes)
    service.store.execute("UPDATE packs SET %s WHERE id = ?" % columns, list(changes.values()) + [pack["id"]])
    return json_response({"success": True})


def edit_pack(service, request):
    return _edit(service, request, (1,), "sounds/pack/%d")


def edit_collection(service, request):
    return _edit(service, request, (0, 2), "sounds/collection/edit/%d")


def _delete(service, request, kinds):
    pack = _record(service, request, kinds)
    if pack is None:
        return refused(404, "No such pack")
    if not _may_change(request.user, pack):
        return refused(403, "You may not delete this pack")
    store = service.store
    with store.transaction():
        for sql in ("DELETE FROM collection_sounds WHERE collection_id = ?",
                    "DELETE FROM collection_shares WHERE collection_id = ?",
                    "DELETE FROM pack_favourites WHERE pack_id = ?",
                    "UPDATE sounds SET pack_id = 0 WHERE pack_id = ?",
                    "DELETE FROM packs WHERE id = ?"):
            store.execute(sql, (pack["id"],))
    return json_response({"success": True})


def delete_pack(service, request):
    return _delete(service, request, (1,))


def delete_collection(service, request):
    return _delete(service, request, (0, 2))


# Contents --------------------------------------------------------------------------------------------------

def _contents(service, request, kinds, adding):
    pack = _record(service, request, kinds)
    if pack is None:
        return refused(404, "No such pack")
    user = request.user
    if not _may_change(user, pack):
        return refused(403, "You may not change this pack")
    ids = parse_id_list(request.params["ids"])
    if ids is None:
        return refused(400, "The sounds are a list of ids")
    lib = library(service)
    ids = [sound_id for sound_id in dict.fromkeys(ids) if sound_id > 0]
    rows = lib.sounds(ids)
    store = service.store
    if adding:
        for sound_id in ids:
            row = rows.get(sound_id)
            if not lib.can_see(user, row) or (pack["kind"] == 1 and not lib.can_change(user, row)):
                return refused(404 if not lib.can_see(user, row) else 403, "Sound %d cannot be added" % sound_id)
    with store.transaction():
        for sound_id in ids:
            if pack["kind"] == 1:
                store.execute("UPDATE sounds SET pack_id = ? WHERE id = ? AND pack_id = ?",
                              (pack["id"] if adding else 0, sound_id, 0 if adding else pack["id"]))
            elif adding:
                position = store.execute("SELECT COALESCE(MAX(position), -1) + 1 AS p FROM collection_sounds "
                                         "WHERE collection_id = ?", (pack["id"],))[0]["p"]
                store.execute("INSERT OR IGNORE INTO collection_sounds (collection_id, sound_id, position) "
                              "VALUES (?, ?, ?)", (pack["id"], sound_id, position))
            else:
                store.execute("DELETE FROM collection_sounds WHERE collection_id = ? AND sound_id = ?",
                              (pack["id"], sound_id))
        store.execute("UPDATE packs SET content_updated_at = ? WHERE id = ?", (_now(), pack["id"]))
    return json_response({"success": True})


def add_to_collection(service, request):
    return _contents(service, request, (0, 2), True)


def remove_from_collection(service, request):
    return _contents(service, request, (0, 2), False)


def add_to_pack(service, request):
    return _contents(service, request, (1,), True)


def remove_from_pack(service, request):
    return _contents(service, request, (1,), False)


# Favourites ------------------------------------------------------------------------------------------------

def _favourite(service, request, kinds, on):
    pack = _record(service, request, kinds)
    if pack is None:
        return refused(404, "No such pack")
    if on:
        service.store.execute("INSERT OR IGNORE INTO pack_favourites (user_id, pack_id) VALUES (?, ?)",
                              (request.user["id"], pack["id"]))
    else:
        service.store.execute("DELETE FROM pack_favourites WHERE user_id = ? AND pack_id = ?",
                              (request.user["id"], pack["id"]))
    return json_response({"success": True})


def _favourite_route(kinds, on):
    return lambda service, request: _favourite(service, request, kinds, on)


# A pack into a collection ----------------------------------------------------------------------------------

def add_pack_to_collection(service, request):
    lib = library(service)
    user = request.user
    pack = _record(service, request, (1,))
    collection_id = path_id(request, "collection")
    collection = lib.pack(collection_id) if collection_id is not None else None
    if pack is None or collection is None or collection["kind"] != 0 or not lib.can_open_pack(user, collection):
        return json_response({"status": "error", "error": "No such pack or collection"}, 404)
    if collection["owner"] != user["id"]:
        return json_response({"status": "error", "error": "You may not change this collection"}, 403)
    store = service.store
    with store.transaction():
        position = store.execute("SELECT COALESCE(MAX(position), -1) + 1 AS p FROM collection_sounds "
                                 "WHERE collection_id = ?", (collection["id"],))[0]["p"]
        for offset, row in enumerate(_pack_sounds(store, pack)):
            store.execute("INSERT OR IGNORE INTO collection_sounds (collection_id, sound_id, position) "
                          "VALUES (?, ?, ?)", (collection["id"], row["id"], position + offset))
    return json_response({"status": "success"})


# Test routes -----------------------------------------------------------------------------------------------

def pack_forms(service, request):
    with _forms_lock:
        return json_response(list(service.__dict__.get("pack_forms", [])))


def forget_pack_forms(service, request):
    with _forms_lock:
        service.__dict__["pack_forms"] = []
    return json_response({"success": True})


def add_sound(service, request):
    body = request.json()
    if not isinstance(body, dict) or not isinstance(body.get("filename"), str) or not body["filename"]:
        return error_response(400, "A JSON object with a \"filename\" is required")
    store = service.store
    now = _now()
    with store.transaction():
        sound_id = store.execute("SELECT COALESCE(MAX(id), 100000) + 1 AS id FROM sounds")[0]["id"]
        store.execute("INSERT INTO sounds (id, owner, kind, filetype, title, filename, parent, factory, viewable, "
                      "created, modified) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                      (sound_id, int(body.get("owner", 1)), str(body.get("kind", "sound_source")),
                       str(body.get("filetype", "sound_source")), str(body.get("title", body["filename"])),
                       body["filename"], int(body.get("parent", 0)), 1 if body.get("factory", True) else 0,
                       0 if body.get("kind") == "component" else 1, now, now))
        for position, component in enumerate(body.get("components", [])):
            store.execute("INSERT INTO components (sound_id, component_id, position) VALUES (?, ?, ?)",
                          (sound_id, int(component), position))
    return json_response({"id": sound_id})


def register(router, test_mode):
    router.add("POST", API + "sounds/content/packs", get_packs)
    router.add("POST", API + "sounds/content/packs-factory-collections", get_packs_and_factory_collections)
    router.add("POST", API + "sounds/content/collections", get_collections)
    router.add("POST", API + "sounds/content/collection/share", get_shared_collections)
    router.add("POST", API + "sounds/content/favorite/pack-collection", get_favourite_packs)
    router.add("GET", API + "sounds/pack/{id}", get_pack)
    router.add("GET", API + "sounds/collection/{id}", get_collection)
    router.add("GET", API + "sounds/collections-and-shares", get_add_to_collections)
    router.add("POST", API + "sounds/pack", create_pack, max_body=PACK_FORM_LIMIT)
    router.add("POST", API + "sounds/collection", create_collection, max_body=PACK_FORM_LIMIT)
    router.add("POST", API + "sounds/pack/{id}", edit_pack, max_body=PACK_FORM_LIMIT)
    router.add("POST", API + "sounds/collection/edit/{id}", edit_collection, max_body=PACK_FORM_LIMIT)
    router.add("DELETE", API + "sounds/pack/{id}", delete_pack)
    router.add("DELETE", API + "sounds/collection/{id}", delete_collection)
    router.add("POST", API + "sounds/collection/{id}/sound/{ids}", add_to_collection)
    router.add("DELETE", API + "sounds/collection/{id}/sound/{ids}", remove_from_collection)
    router.add("POST", API + "sounds/pack/{id}/sound/{ids}", add_to_pack)
    router.add("DELETE", API + "sounds/pack/{id}/sound/{ids}", remove_from_pack)
    for spelling in ("favorites", "favourites"):
        router.add("POST", API + "sounds/pack/%s/{id}" % spelling, _favourite_route((1,), True))
        router.add("DELETE", API + "sounds/pack/%s/{id}" % spelling, _favourite_route((1,), False))
        router.add("POST", API + "sounds/collection/%s/{id}" % spelling, _favourite_route((0, 2), True))
        router.add("DELETE", API + "sounds/collection/%s/{id}" % spelling, _favourite_route((0, 2), False))
    router.add("POST", API + "sounds/pack/{id}/collection/{collection}", add_pack_to_collection)
    if test_mode:
        router.add("GET", "/_test/library/pack-forms", pack_forms, auth=False)
        router.add("DELETE", "/_test/library/pack-forms", forget_pack_forms, auth=False)
        router.add("POST", "/_test/library/sound", add_sound, auth=False)

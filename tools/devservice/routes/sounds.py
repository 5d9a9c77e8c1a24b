"""Sound lists, item details, folders and moves.

POST sounds/content/<category>            getSounds (parameters and paging: listing.py):
                                            "factory"  the factory library (the path word of Factory, Sources, Popular)
                                            "personal" the user's own library (not factory items)
                                            "shared"   other users' own sounds in collections shared with the user
                                            "favorite" what the user likes
POST sounds/personal/folder/<id>          getFolderSounds: a folder of the signed-in user
POST sounds/pack/content/<id>             getPackSounds
POST sounds/collection/content/<id>       getCollectionSounds: own, shared-with-me and factory collections
GET  sounds/detail/<id>                   getSoundDetail: {"results": item with its components}
POST sounds/components                    getSoundsDetail: "id[]", "recursively", "with_details"
GET  sounds/folders/list                  getMoveToFolders: the user's folders, or ["empty"]
POST sounds/personal/folder               createFolder: "folder_id" (0 or -7: the top), "name", "styles_id[]"
GET  sounds/<[ids]>/folder/<folder>       addSoundToFolder: {"results": true}; refused as a whole (403) when any
                                          item is not the user's to move, or a folder would go into itself
"""

import time

from listing import COMPONENT_FILETYPES, BadRequest, Listing, Query, natural_key
from routes.common import API, form_values, library, path_id, refused
from server import json_response
import library as library_module

CATEGORIES = ("factory", "personal", "shared", "favorite")


def _rows(store, sql, parameters=()):
    return store.execute(sql, parameters)


def _list(service, request, all_rows, shown_rows):
    try:
        query = Query(request.form(), request.user)
    except BadRequest as error:
        return refused(400, str(error))
    listing = Listing(library(service), request.user, query)
    listing.style_sets(all_rows)
    return json_response(listing.answer(shown_rows, all_rows))


def get_sounds(service, request):
    category = request.params["category"]
    if category not in CATEGORIES:
        return refused(404, "Unknown category")
    store = service.store
    user = request.user
    lib = library(service)
    if category == "personal":
        rows = _rows(store, "SELECT * FROM sounds WHERE owner = ? AND factory = 0 AND kind != 'component' "
                            "AND state = 'ready'", (user["id"],))
        title = (request.form().get("title") or [""])[0].strip()
        return _list(service, request, rows, rows if title else [row for row in rows if row["parent"] == 0])
    if category == "factory":
        # Components are listed only to a look-up that asks for their file types.
        left_out = "('folder')" if set(request.form().get("filetypes[]", [])) & set(COMPONENT_FILETYPES) \
            else "('component', 'folder')"
        rows = _rows(store, "SELECT * FROM sounds WHERE factory = 1 AND kind NOT IN %s AND state = 'ready'" % left_out)
        hidden = {row["id"] for row in store.execute("SELECT id FROM packs WHERE kind = 1 AND visible = 0")}
        if hidden and not lib.is_editor(user):
            rows = [row for row in rows if row["pack_id"] not in hidden]
        return _list(service, request, rows, rows)
    if category == "shared":
        rows = _rows(store, "SELECT DISTINCT sounds.* FROM collection_shares "
                            "JOIN collection_sounds USING (collection_id) JOIN sounds ON sounds.id = sound_id "
                            "WHERE collection_shares.user_id = ? AND sounds.owner != ? AND sounds.factory = 0 "
                            "AND state = 'ready'",
                     (user["id"], user["id"]))
        return _list(service, request, rows, rows)
    rows = _rows(store, "SELECT sounds.* FROM favourites JOIN sounds ON sounds.id = sound_id WHERE user_id = ?",
                 (user["id"],))
    rows = [row for row in rows if lib.can_see(user, row)]
    return _list(service, request, rows, rows)


def get_folder_sounds(service, request):
    folder_id = path_id(request)
    lib = library(service)
    folder = lib.user_folder(request.user, folder_id) if folder_id is not None else None
    if folder is None:
        return refused(404, "No such folder")
    if folder["id"] == 0:
        rows = _rows(service.store, "SELECT * FROM sounds WHERE owner = ? AND factory = 0 AND kind != 'component' "
                                    "AND state = 'ready'", (request.user["id"],))
    else:
        rows = lib.descendants(folder["id"])
    title = (request.form().get("title") or [""])[0].strip()
    return _list(service, request, rows, rows if title else [row for row in rows if row["parent"] == folder["id"]])


def get_pack_sounds(service, request):
    # A pack's listing is asked for again with the same form by every download of the pack.
    key = ("pack sounds", request.user["id"], request.path, request.body)
    return service.kept_answer(key, lambda: _pack_sounds(service, request))


def _pack_sounds(service, request):
    lib = library(service)
    pack_id = path_id(request)
    pack = lib.pack(pack_id) if pack_id is not None else None
    if pack is None or pack["kind"] != 1 or not lib.can_open_pack(request.user, pack):
        return refused(404, "No such pack")
    rows = _rows(service.store, "SELECT * FROM sounds WHERE pack_id = ? AND state = 'ready'", (pack["id"],))
    return _list(service, request, rows, rows)


def get_collection_sounds(service, request):
    lib = library(service)
    collection_id = path_id(request)
    pack = lib.pack(collection_id) if collection_id is not None else None
    if pack is None or pack["kind"] == 1 or not lib.can_open_pack(request.user, pack):
        return refused(404, "No such collection")
    rows = _rows(service.store, "SELECT sounds.* FROM collection_sounds JOIN sounds ON sounds.id = sound_id "
                                "WHERE collection_id = ? AND state = 'ready' ORDER BY position", (pack["id"],))
    return _list(service, request, rows, rows)


def get_sound_detail(service, request):
    lib = library(service)
    sound_id = path_id(request)
    row = lib.sound(sound_id) if sound_id is not None else None
    if not lib.can_see(request.user, row):
        return refused(404, "No such sound")
    return json_response({"results": lib.items_json(request.user, [row], True)[0]})


def _sub(lib, user, folder_id, recursive, depth=0):
    children = [row for row in lib.store.execute("SELECT * FROM sounds WHERE parent = ? AND state = 'ready' "
                                                 "ORDER BY id", (folder_id,))]
    out = []
    for row, details in zip(children, lib.items_json(user, children, True)):
        element = {"details": details}
        if row["kind"] == "folder" and recursive and depth < 16:
            element["sub"] = _sub(lib, user, row["id"], recursive, depth + 1)
        out.append(element)
    return out


def get_sounds_detail(service, request):
    lib = library(service)
    user = request.user
    form = request.form()
    recursive = (form.get("recursively") or ["1"])[0] != "0"
    results = []
    for value in form_values(request, "id[]"):
        try:
            sound_id = int(value)
        except ValueError:
            return refused(400, "\"id[]\" must be numbers")
        row = lib.sound(sound_id)
        if not lib.can_see(user, row):
            continue
        if row["kind"] == "folder":
            results.append({"id": row["id"], "sub": _sub(lib, user, row["id"], recursive)})
        else:
            item = lib.items_json(user, [row], True)[0]
            results.append({"id": row["id"], "components": item.get("components", [])})
    return json_response({"results": results})


def get_move_to_folders(service, request):
    lib = library(service)
    rows = service.store.execute("SELECT * FROM sounds WHERE owner = ? AND kind = 'folder' AND state = 'ready'",
                                 (request.user["id"],))
    rows = sorted(rows, key=lambda row: (natural_key(row["title"]), row["id"]))
    if not rows:
        return json_response({"results": ["empty"]})
    return json_response({"results": lib.items_json(request.user, rows)})


def _bad_name(name):
    return not name or name in (".", "..") or "/" in name or "\\" in name or "\0" in name or len(name) > 255


def create_folder(service, request):
    lib = library(service)
    user = request.user
    form = request.form()
    name = (form.get("name") or [""])[0].strip()
    try:
        parent_id = int((form.get("folder_id") or ["0"])[0] or "0")
        styles = [int(value) for value in form_values(request, "styles_id[]")]
    except ValueError:
        return refused(400, "\"folder_id\" and \"styles_id[]\" must be numbers")
    if _bad_name(name):
        return refused(400, "A folder needs a plain name")
    parent = lib.user_folder(user, parent_id)
    if parent is None:
        return refused(403, "The parent folder is not yours")
    now = time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime())
    visible = lib.visible_style_ids(user)
    with service.store.transaction():
        next_id = service.store.execute("SELECT COALESCE(MAX(id), 100000) + 1 AS id FROM sounds")[0]["id"]
        service.store.execute(
            "INSERT INTO sounds (id, owner, kind, filetype, title, filename, parent, created, modified) "
            "VALUES (?, ?, 'folder', '', ?, ?, ?, ?, ?)", (next_id, user["id"], name, name, parent["id"], now, now))
        for position, style in enumerate(dict.fromkeys(style for style in styles if style in visible)):
            service.store.execute("INSERT INTO sound_styles (sound_id, style_id, position) VALUES (?, ?, ?)",
                                  (next_id, style, position))
    item = lib.items_json(user, [lib.sound(next_id)])[0]
    return json_response({"success": True, "results": item})


def add_sound_to_folder(service, request):
    lib = library(service)
    user = request.user
    ids = library_module.parse_id_list(request.params["ids"])
    folder_id = path_id(request, "folder")
    if ids is None or folder_id is None:
        return refused(400, "Bad list of ids")
    folder = lib.user_folder(user, folder_id)
    if folder is None:
        return refused(403, "The target folder is not yours")
    ancestors = set()
    walker = folder
    while walker and walker["id"]:
        ancestors.add(walker["id"])
        walker = lib.sound(walker["parent"]) if walker["parent"] else None
    rows = lib.sounds(ids)
    for sound_id in ids:
        row = rows.get(sound_id)
        if row is None or not lib.can_change(user, row) or row["kind"] == "component":
            return refused(403, "Item %d is not yours to move" % sound_id)
        if row["factory"]:
            return refused(403, "Factory items have no folder")
        if row["id"] in ancestors:
            return refused(403, "A folder cannot go into itself")
    now = time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime())
    with service.store.transaction():
        for sound_id in ids:
            service.store.execute("UPDATE sounds SET parent = ?, modified = ? WHERE id = ?", (folder["id"], now, sound_id))
    return json_response({"success": True, "results": True})


def register(router, test_mode):
    router.add("POST", API + "sounds/content/{category}", get_sounds)
    router.add("POST", API + "sounds/personal/folder/{id}", get_folder_sounds)
    router.add("POST", API + "sounds/pack/content/{id}", get_pack_sounds)
    router.add("POST", API + "sounds/collection/content/{id}", get_collection_sounds)
    router.add("GET", API + "sounds/detail/{id}", get_sound_detail)
    router.add("POST", API + "sounds/components", get_sounds_detail)
    router.add("GET", API + "sounds/folders/list", get_move_to_folders)
    router.add("POST", API + "sounds/personal/folder", create_folder)
    router.add("GET", API + "sounds/{ids}/folder/{folder}", add_sound_to_folder)

"""Tags ("styles"): the list, creation, deletion, and binding to or from sounds.

GET    sounds/styles                   getStyles: {"results": [tag]} - the service's tags and the user's own
POST   sounds/styles                   createStyle: "type" ("GENRES", "MOOD", "TYPE"), "value"; needs
                                       permissions 1 or 2. {"success": true, "id": N, "results": tag}; a tag of the
                                       same type and value that the user already sees is answered instead of a copy
DELETE sounds/styles/<id>              deleteStyle: the user's own tag, or a service tag for permissions 2
POST   sounds/<[ids]>/styles/<[ids]>   addStylesToSounds: every item must be the user's to change (else 403
DELETE sounds/<[ids]>/styles/<[ids]>   removeStylesFromSounds  and nothing changes); tag ids below 0 (offline
                                       tags) are skipped, unknown ones refused
POST   sounds/styles/remaining         getRemainingStyles: the "remaining_styles" groups of the factory library
"""

import time

import library as library_module
from listing import BadRequest, Listing, Query
from routes.common import API, library, path_id, refused
from server import json_response


def get_styles(service, request):
    lib = library(service)
    rows = service.store.execute("SELECT * FROM styles WHERE user_id IN (0, ?) ORDER BY type, id", (request.user["id"],))
    return json_response({"results": [lib.tag_object(row) for row in rows]})


def create_style(service, request):
    lib = library(service)
    user = request.user
    if user["permissions"] not in (1, 2):
        return refused(403, "Creating tags needs editing rights")
    type_ = library_module.TAG_SERVER_TYPES.get(request.field("type", ""))
    value = (request.field("value", "") or "").strip()
    if type_ is None:
        return refused(400, "Unknown tag type")
    if not value or len(value) > 100:
        return refused(400, "A tag needs a name")
    with service.store.transaction():
        existing = service.store.execute(
            "SELECT * FROM styles WHERE type = ? AND lower(value) = lower(?) AND user_id IN (0, ?) ORDER BY id LIMIT 1",
            (type_, value, user["id"]))
        if existing:
            row = existing[0]
        else:
            next_id = service.store.execute("SELECT COALESCE(MAX(id), 0) + 1 AS id FROM styles")[0]["id"]
            service.store.execute("INSERT INTO styles (id, type, value, user_id) VALUES (?, ?, ?, ?)",
                                  (next_id, type_, value, user["id"]))
            row = lib.style(next_id)
    return json_response({"success": True, "id": row["id"], "results": lib.tag_object(row)})


def delete_style(service, request):
    lib = library(service)
    user = request.user
    style_id = path_id(request)
    row = lib.style(style_id) if style_id is not None else None
    if row is None or row["user_id"] not in (0, user["id"]):
        return refused(404, "No such tag")
    if row["user_id"] != user["id"] and user["permissions"] != 2:
        return refused(403, "Only its owner may delete this tag")
    with service.store.transaction():
        service.store.execute("DELETE FROM sound_styles WHERE style_id = ?", (row["id"],))
        service.store.execute("DELETE FROM styles WHERE id = ?", (row["id"],))
    return json_response({"success": True})


def _binding(service, request):
    """(library, rows in order, tag ids) or a refusal."""
    lib = library(service)
    user = request.user
    sound_ids = library_module.parse_id_list(request.params["ids"])
    tag_ids = library_module.parse_id_list(request.params["styles"])
    if sound_ids is None or tag_ids is None:
        return refused(400, "Bad list of ids")
    visible = lib.visible_style_ids(user)
    tags = []
    for tag_id in tag_ids:
        if tag_id < 0:
            continue
        if tag_id not in visible:
            return refused(404, "Unknown tag %d" % tag_id)
        tags.append(tag_id)
    rows = lib.sounds(sound_ids)
    for sound_id in sound_ids:
        if not lib.can_change(user, rows.get(sound_id)):
            return refused(403, "Item %d is not yours to tag" % sound_id)
    return lib, [rows[sound_id] for sound_id in dict.fromkeys(sound_ids)], list(dict.fromkeys(tags))


def _touch(service, sound_ids):
    now = time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime())
    for sound_id in sound_ids:
        service.store.execute("UPDATE sounds SET modified = ? WHERE id = ?", (now, sound_id))


def add_styles(service, request):
    found = _binding(service, request)
    if not isinstance(found, tuple):
        return found
    _, rows, tags = found
    with service.store.transaction():
        for row in rows:
            last = service.store.execute("SELECT COALESCE(MAX(position), -1) AS p FROM sound_styles WHERE sound_id = ?",
                                         (row["id"],))[0]["p"]
            for tag in tags:
                last += 1
                service.store.execute("INSERT OR IGNORE INTO sound_styles (sound_id, style_id, position) "
                                      "VALUES (?, ?, ?)", (row["id"], tag, last))
        _touch(service, [row["id"] for row in rows])
    return json_response({"success": True})


def remove_styles(service, request):
    found = _binding(service, request)
    if not isinstance(found, tuple):
        return found
    _, rows, tags = found
    with service.store.transaction():
        for row in rows:
            for tag in tags:
                service.store.execute("DELETE FROM sound_styles WHERE sound_id = ? AND style_id = ?", (row["id"], tag))
        _touch(service, [row["id"] for row in rows])
    return json_response({"success": True})


def remaining_styles(service, request):
    try:
        query = Query(request.form(), request.user)
    except BadRequest as error:
        return refused(400, str(error))
    rows = service.store.execute("SELECT * FROM sounds WHERE factory = 1 AND kind NOT IN ('component', 'folder') "
                                 "AND state = 'ready'")
    listing = Listing(library(service), request.user, query)
    return json_response({"success": True, "remaining_styles": listing.facets(rows)})


def register(router, test_mode):
    router.add("GET", API + "sounds/styles", get_styles)
    router.add("POST", API + "sounds/styles/remaining", remaining_styles)
    router.add("POST", API + "sounds/styles", create_style)
    router.add("DELETE", API + "sounds/styles/{id}", delete_style)
    router.add("POST", API + "sounds/{ids}/styles/{styles}", add_styles)
    router.add("DELETE", API + "sounds/{ids}/styles/{styles}", remove_styles)

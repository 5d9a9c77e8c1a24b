"""Changes to single items: edits, rating, favourites, deletion, and the packs and collections of sounds.

PATCH  sounds/<id>                     editSound: any of "name" (the title), "key", "tempo", "styles[]" (replaces the
                                       tags; offline ids below 0 skipped; absent: tags unchanged), "favorite" ("1"/"0"),
                                       "consists_of[]" (replaces the components). Only "favorite" is open to every user
                                       who sees the item; the rest needs the right to change it (403 otherwise).
                                       {"success": true, "error": "", "results": item}
DELETE sounds/<id>                     deleteSound: the creator's right (factory items: permissions 2; others: the
                                       owner). A folder goes with everything below it; components that no other item
                                       uses go too. {"success": true}
PUT    sounds/<id>/rate/<rating>       rateSound: 0 to 5 (fractions allowed) by anyone who sees the item;
                                       {"success": true, "rating": r}
POST   sounds/favorites/<id>           addSoundToFav / removeSoundFromFav: {"success": true}
DELETE sounds/favorites/<id>
POST   sounds/packs-collections-info   getPacksForSounds: "ids[]" (also "ids", "id[]" or "soundIds[]"); a top-level
                                       array of {"soundId", "collection_packs": [pack...] or ["empty"]}; no ids: []
"""

import json
import time

import library as library_module
from routes.common import API, form_values, library, path_id, refused
from server import Response, json_response

EDIT_FIELDS = ("name", "key", "tempo", "styles[]", "consists_of[]")
MAX_KEY = 8


def _now():
    return time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime())


def edit_sound(service, request):
    lib = library(service)
    user = request.user
    sound_id = path_id(request)
    row = lib.sound(sound_id) if sound_id is not None else None
    if not lib.can_see(user, row):
        return refused(404, "No such sound")
    form = request.form()
    changes = [name for name in EDIT_FIELDS if name in form]
    if changes and not lib.can_change(user, row):
        return refused(403, "You may not change this sound")
    updates = {}
    if "name" in form:
        name = form["name"][0].strip()
        if not name or len(name) > 255:
            return refused(400, "\"name\" must not be empty")
        updates["title"] = name
    if "key" in form:
        key = form["key"][0].strip()
        if len(key) > MAX_KEY:
            return refused(400, "\"key\" is not a key")
        updates["key"] = key
    if "tempo" in form:
        try:
            tempo = int(float(form["tempo"][0] or "0"))
        except ValueError:
            return refused(400, "\"tempo\" must be a number")
        if not 0 <= tempo <= 999:
            return refused(400, "\"tempo\" out of range")
        updates["tempo"] = tempo
    styles = None
    if "styles[]" in form:
        visible = lib.visible_style_ids(user)
        styles = []
        for value in form_values(request, "styles[]"):
            try:
                style = int(value)
            except ValueError:
                return refused(400, "\"styles[]\" must be numbers")
            if style < 0:
                continue
            if style not in visible:
                return refused(404, "Unknown tag %d" % style)
            styles.append(style)
    components = None
    if "consists_of[]" in form:
        try:
            components = [int(value) for value in form_values(request, "consists_of[]")]
        except ValueError:
            return refused(400, "\"consists_of[]\" must be numbers")
        found = lib.sounds(components)
        for component in components:
            if component == row["id"] or not lib.can_see(user, found.get(component)):
                return refused(404, "Unknown component %d" % component)
    favourite = form.get("favorite", [None])[0]
    with service.store.transaction():
        if updates or styles is not None or components is not None:
            updates["modified"] = _now()
            assignments = ", ".join("%s = ?" % column for column in updates)
            service.store.execute("UPDATE sounds SET %s WHERE id = ?" % assignments, list(updates.values()) + [row["id"]])
        if styles is not None:
            service.store.execute("DELETE FROM sound_styles WHERE sound_id = ?", (row["id"],))
            for position, style in enumerate(dict.fromkeys(styles)):
                service.store.execute("INSERT INTO sound_styles (sound_id, style_id, position) VALUES (?, ?, ?)",
                                      (row["id"], style, position))
        if components is not None:
            service.store.execute("DELETE FROM components WHERE sound_id = ?", (row["id"],))
            for position, component in enumerate(dict.fromkeys(components)):
                service.store.execute("INSERT INTO components (sound_id, component_id, position) VALUES (?, ?, ?)",
                                      (row["id"], component, position))
        if favourite in ("1", "true"):
            service.store.execute("INSERT OR IGNORE INTO favourites (user_id, sound_id) VALUES (?, ?)",
                                  (user["id"], row["id"]))
        elif favourite in ("0", "false"):
            service.store.execute("DELETE FROM favourites WHERE user_id = ? AND sound_id = ?", (user["id"], row["id"]))
    item = lib.items_json(user, [lib.sound(row["id"])])[0]
    return json_response({"success": True, "error": "", "results": item})


def _deletion_set(lib, row):
    """The item, everything below it when it is a folder, and the components only these use."""
    doomed = [row] + (lib.descendants(row["id"]) if row["kind"] == "folder" else [])
    ids = {item["id"] for item in doomed}
    frontier = list(ids)
    while frontier:
        users_of = lib.components_of(frontier)
        frontier = []
        for component_id in {cid for cids in users_of.values() for cid in cids}:
            if component_id in ids:
                continue
            component = lib.sound(component_id)
            if component is None or component["kind"] != "component":
                continue
            others = lib.store.execute("SELECT sound_id FROM components WHERE component_id = ?", (component_id,))
            if all(other["sound_id"] in ids for other in others):
                ids.add(component_id)
                frontier.append(component_id)
    return ids


def delete_sound(service, request):
    lib = library(service)
    user = request.user
    sound_id = path_id(request)
    row = lib.sound(sound_id) if sound_id is not None else None
    if not lib.can_see(user, row):
        return refused(404, "No such sound")
    if not lib.can_change(user, row):
        return refused(403, "You may not delete this sound")
    ids = list(_deletion_set(lib, row))
    with service.store.transaction():
        for part in library_module.chunks(ids):
            marks = library_module.placeholders(part)
            for table, column in (("sound_styles", "sound_id"), ("favourites", "sound_id"), ("ratings", "sound_id"),
                                  ("collection_sounds", "sound_id"), ("components", "sound_id"),
                                  ("components", "component_id"), ("sounds", "id")):
                service.store.execute("DELETE FROM %s WHERE %s IN (%s)" % (table, column, marks), part)
    return json_response({"success": True})


def rate_sound(service, request):
    lib = library(service)
    sound_id = path_id(request)
    row = lib.sound(sound_id) if sound_id is not None else None
    if not lib.can_see(request.user, row):
        return refused(404, "No such sound")
    try:
        rating = float(request.params["rating"])
    except ValueError:
        return refused(400, "A rating is a number")
    if not 0 <= rating <= 5:
        return refused(400, "A rating lies between 0 and 5")
    service.store.execute("INSERT INTO ratings (user_id, sound_id, rating) VALUES (?, ?, ?) "
                          "ON CONFLICT(user_id, sound_id) DO UPDATE SET rating = excluded.rating",
                          (request.user["id"], row["id"], rating))
    return json_response({"success": True, "rating": rating})


def _favourite(service, request, on):
    lib = library(service)
    sound_id = path_id(request)
    row = lib.sound(sound_id) if sound_id is not None else None
    if not lib.can_see(request.user, row):
        return refused(404, "No such sound")
    if on:
        service.store.execute("INSERT OR IGNORE INTO favourites (user_id, sound_id) VALUES (?, ?)",
                              (request.user["id"], row["id"]))
    else:
        service.store.execute("DELETE FROM favourites WHERE user_id = ? AND sound_id = ?", (request.user["id"], row["id"]))
    return json_response({"success": True})


def add_favourite(service, request):
    return _favourite(service, request, True)


def remove_favourite(service, request):
    return _favourite(service, request, False)


def packs_for_sounds(service, request):
    # Every download asks for the packs of the sounds it fetched, a pack's download for all of its sounds.
    key = ("packs of sounds", request.user["id"], request.body)
    return service.kept_answer(key, lambda: _packs_for_sounds(service, request))


def _packs_for_sounds(service, request):
    lib = library(service)
    user = request.user
    values = []
    for name in ("ids[]", "ids", "id[]", "soundIds[]"):
        values += form_values(request, name)
    try:
        ids = [int(value) for value in values]
    except ValueError:
        return refused(400, "Ids are numbers")
    open_collections = lib.visible_collection_ids(user)
    rows = lib.sounds(ids)
    # The collections of every asked sound in one query per chunk of ids, not one query per sound.
    collections_of = {}
    for chunk in library_module.chunks(set(ids)):
        for entry in service.store.execute(
                "SELECT sound_id, collection_id FROM collection_sounds WHERE sound_id IN (%s) "
                "ORDER BY sound_id, collection_id" % library_module.placeholders(chunk), chunk):
            collections_of.setdefault(entry["sound_id"], []).append(entry["collection_id"])
    # Each pack's object is written once as text: a pack's thousand sounds share it. The answer is the text
    # json.dumps makes of [{"soundId": id, "collection_packs": [pack objects] or ["empty"]}, ...].
    cache = {}
    entries = []
    for sound_id in ids:
        row = rows.get(sound_id)
        packs = []
        if lib.can_see(user, row):
            pack_ids = [row["pack_id"]] if row["pack_id"] else []
            pack_ids += [collection_id for collection_id in collections_of.get(sound_id, [])
                         if collection_id in open_collections]
            for pack_id in pack_ids:
                if pack_id not in cache:
                    pack = lib.pack(pack_id)
                    cache[pack_id] = json.dumps(lib.pack_object(user, pack)) if lib.can_open_pack(user, pack) else None
                if cache[pack_id] is not None:
                    packs.append(cache[pack_id])
        entries.append('{"soundId": %s, "collection_packs": [%s]}'
                       % (json.dumps(sound_id), ", ".join(packs) if packs else '"empty"'))
    return Response(200, ("[" + ", ".join(entries) + "]").encode("utf-8"))


def register(router, test_mode):
    router.add("POST", API + "sounds/packs-collections-info", packs_for_sounds)
    router.add("POST", API + "sounds/favorites/{id}", add_favourite)
    router.add("DELETE", API + "sounds/favorites/{id}", remove_favourite)
    router.add("PUT", API + "sounds/{id}/rate/{rating}", rate_sound)
    router.add("PATCH", API + "sounds/{id}", edit_sound)
    router.add("DELETE", API + "sounds/{id}", delete_sound)

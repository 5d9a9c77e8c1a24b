"""Downloads, uploads, and the files themselves.

POST sounds/download                 downloadSounds: "soundIds[]" and/or "packIds[]"; {"results": {"<id>": address}}.
                                     A pack or collection stands for all its sounds and their components at every
                                     depth. Ids the user may not see, folders and unknown ids get no address.
GET  sounds/download/<id>            downloadSound and downloadSoundComponent: {"results": {"<id>": address}}
GET  sounds/components/download/<id>
POST sounds/upload/personal          uploadFile / uploadFactoryFile (permissions 2 only): "soundfile" and "options"
POST sounds/upload/factory           (JSON texts) and "styles[]". The user's own (or, for factory uploads, the
                                     factory) file with the same fingerprint gives {"success": true, "exists": true,
                                     "file": item}; otherwise the item is reserved and the answer is
                                     {"success": true, "exists": false, "id", "hash", "signedUrl"}. A file beyond the
                                     user's quota: {"success": false, "error"}.
PUT  /files/upload/<token>           the file's bytes, no bearer token: size and SHA-256 must match the
                                     registration (400 otherwise, nothing kept)
POST sounds/upload/confirm           confirmUpload: "id", "hash"; 409 until the bytes have arrived; then
                                     {"success": true, "results": {"success_main": item}}
GET  /files/content/<id>/<name>      a catalogue or uploaded file ("?rate=<bytes per second>" throttles it)
GET  /files/preview/<id>/<name>.ogg  a sound's preview
GET  /files/image/<w>x<h>/<seed>.png a generated picture
"""

import hashlib
import json
import os
import re
import secrets
import time

import content
import signing
import library as library_module
from routes.common import API, form_values, library, path_id, refused
from server import Response, error_response, json_response

SHA256 = re.compile(r"^[0-9a-f]{64}$")
FILETYPE_KINDS = {"sound": "sound", "instruments": "instrument", "sound_source": "sound_source",
                  "dispatch_table": "component", "sample": "component", "preview": "component"}
MAX_UPLOAD = 512 * 1024 * 1024
CHUNK = 64 * 1024


def _now():
    return time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime())


# Downloads -------------------------------------------------------------------------------------

def _with_components(lib, ids):
    """The ids followed by the components they need, at every depth, each once."""
    seen = dict.fromkeys(ids)
    frontier = list(ids)
    depth = 0
    while frontier and depth < 8:
        found = lib.components_of(frontier)
        frontier = [cid for sid in frontier for cid in found.get(sid, []) if cid not in seen]
        seen.update(dict.fromkeys(frontier))
        depth += 1
    return list(seen)


def _addresses(service, user, ids):
    lib = library(service)
    rows = lib.sounds(ids)
    results = {}
    for sound_id in ids:
        row = rows.get(sound_id)
        if row is None or row["kind"] == "folder" or str(sound_id) in results:
            continue
        if lib.can_see(user, row):
            results[str(sound_id)] = content.content_url(service, row["id"], row["filename"])
    return results


def download_sounds(service, request):
    # The addresses of a pack's files are asked for again by every download of the pack.
    key = ("download", request.user["id"], request.body)
    return service.kept_answer(key, lambda: _download_sounds(service, request))


def _download_sounds(service, request):
    lib = library(service)
    user = request.user
    try:
        sound_ids = [int(value) for value in form_values(request, "soundIds[]")]
        pack_ids = [int(value) for value in form_values(request, "packIds[]")]
    except ValueError:
        return refused(400, "Ids are numbers")
    ids = list(sound_ids)
    for pack_id in pack_ids:
        pack = lib.pack(pack_id)
        if not lib.can_open_pack(user, pack):
            continue
        if pack["kind"] == 1:
            rows = service.store.execute("SELECT id FROM sounds WHERE pack_id = ? AND viewable = 1 AND state = 'ready' "
                                         "ORDER BY id", (pack_id,))
        else:
            rows = service.store.execute("SELECT sound_id AS id FROM collection_sounds WHERE collection_id = ? "
                                         "ORDER BY position", (pack_id,))
        ids += _with_components(lib, [row["id"] for row in rows])
    return json_response({"results": _addresses(service, user, ids)})


def download_one(service, request):
    sound_id = path_id(request)
    results = _addresses(service, request.user, [sound_id]) if sound_id is not None else {}
    if not results:
        return refused(404, "No such file")
    return json_response({"results": results})


# Files -----------------------------------------------------------------------------------------

def _rate(request):
    try:
        return max(0, int(request.query.get("rate", ["0"])[0]))
    except ValueError:
        return 0


def _file_response(request, data, content_type):
    """The bytes, in pieces throttled to the query's "rate" (bytes per second) when it is above 0, else at once."""
    rate = _rate(request)
    if not rate:
        return Response(200, data, content_type)

    def stream(write):
        started = time.monotonic()
        for offset in range(0, len(data), CHUNK):
            write(data[offset: offset + CHUNK])
            ahead = (offset + CHUNK) / rate - (time.monotonic() - started) if rate else 0
            if ahead > 0:
                time.sleep(ahead)

    return Response(200, data, content_type, stream=stream, length=len(data))


def _unsigned(request):
    reason = content.address_refusal(request)
    return error_response(403, reason) if reason else None


def content_file(service, request):
    refusal = _unsigned(request)
    if refusal:
        return refusal
    lib = library(service)
    sound_id = path_id(request)
    row = lib.sound(sound_id) if sound_id is not None else None
    if row is None or row["state"] != "ready" or request.params["name"] != row["filename"] or row["kind"] == "folder":
        return error_response(404, "Not found")
    data = content.bytes_of(row["recipe"], service.data_dir)
    if data is None:
        return error_response(404, "Not found")
    response = _file_response(request, data, "application/octet-stream")
    expires = request.query.get(signing.EXPIRES, [""])[0]
    if response.stream is None and content.is_made(row["recipe"]) and expires.isdigit():
        # The same answer for the same address while it holds and the state stays as it is (bytes made from their
        # recipe, not an upload's file on disk).
        response.kept_until = int(expires)
    return response


# Reads nothing of the request but its path and query: the emulator's file lane may answer it the short way.
content_file.plain_file_answer = True


def preview_file(service, request):
    refusal = _unsigned(request)
    if refusal:
        return refusal
    lib = library(service)
    sound_id = path_id(request)
    row = lib.sound(sound_id) if sound_id is not None else None
    if row is None or row["state"] != "ready" or not row["preview_recipe"]:
        return error_response(404, "Not found")
    stem = row["filename"].rsplit(".", 1)[0] if "." in row["filename"] else row["filename"]
    if request.params["name"] != stem + ".ogg":
        return error_response(404, "Not found")
    return _file_response(request, content.bytes_of(row["preview_recipe"]), "audio/ogg")


def image_file(service, request):
    refusal = _unsigned(request)
    if refusal:
        return refusal
    data = content.picture_for_path(request.path)
    if data is None:
        return error_response(404, "Not found")
    return Response(200, data, "image/png")


# Uploads ---------------------------------------------------------------------------------------

def _plain_name(name):
    return (isinstance(name, str) and 0 < len(name) <= 255 and "/" not in name and "\\" not in name
            and "\0" not in name and name not in (".", "..") and "." in name.strip("."))


def _register(service, request, factory):
    lib = library(service)
    user = request.user
    if factory and user["permissions"] != 2:
        return refused(403, "Factory uploads need permissions 2")
    try:
        soundfile = json.loads(request.field("soundfile", "") or "null")
        options = json.loads(request.field("options", "") or "{}")
    except ValueError:
        return refused(400, "\"soundfile\" and \"options\" are JSON objects")
    if not isinstance(soundfile, dict) or not isinstance(options, dict):
        return refused(400, "\"soundfile\" and \"options\" are JSON objects")
    filename = soundfile.get("filename")
    digest = soundfile.get("hash")
    size = soundfile.get("size")
    filetype = soundfile.get("filetype", "sound")
    if not _plain_name(filename):
        return refused(400, "\"filename\" must be a plain file name with an extension")
    if not isinstance(digest, str) or not SHA256.match(digest):
        return refused(400, "\"hash\" must be a SHA-256 in lower-case hexadecimal")
    if not isinstance(size, int) or isinstance(size, bool) or not 0 <= size <= MAX_UPLOAD:
        return refused(400, "\"size\" must be a byte count")
    if filetype not in FILETYPE_KINDS:
        return refused(400, "Unknown \"filetype\"")
    viewable = bool(soundfile.get("is_viewable", True))
    title = soundfile.get("title") or filename.rsplit(".", 1)[0]
    if not isinstance(title, str) or len(title) > 255:
        return refused(400, "\"title\" must be a text")
    components = soundfile.get("consists_of", [])
    if not isinstance(components, list) or not all(isinstance(c, int) and not isinstance(c, bool) for c in components):
        return refused(400, "\"consists_of\" must be a list of ids")
    found = lib.sounds(components)
    for component in components:
        if not lib.can_see(user, found.get(component)):
            return refused(404, "Unknown component %d" % component)
    try:
        parent_id = int(options.get("soundfile_parent", 0) or 0)
    except (TypeError, ValueError):
        return refused(400, "\"soundfile_parent\" must be an id")
    parent = lib.user_folder(user, parent_id)
    if parent is None or (factory and parent["id"]):
        return refused(403, "The target folder is not yours")
    visible = lib.visible_style_ids(user)
    styles = []
    for value in form_values(request, "styles[]"):
        try:
            style = int(value)
        except ValueError:
            return refused(400, "\"styles[]\" must be numbers")
        if style > 0 and style in visible:
            styles.append(style)

    scope = "factory = 1" if factory else "owner = ? AND factory = 0"
    arguments = (digest,) if factory else (digest, user["id"])
    existing = service.store.execute("SELECT * FROM sounds WHERE hash = ? AND %s AND state = 'ready' "
                                     "AND kind != 'folder' ORDER BY id LIMIT 1" % scope, arguments)
    if existing:
        return json_response({"success": True, "exists": True,
                              "file": lib.items_json(user, [existing[0]])[0]})
    quota, _, owned = lib.storage(user)
    if not factory and owned + size > quota:
        return json_response({"success": False, "error": "Not enough storage space"})

    main_types = {row["value"] for row in service.store.execute(
        "SELECT value FROM styles WHERE type = 3 AND id IN (%s)" % library_module.placeholders(styles), styles)} \
        if styles else set()
    soundtype = "loop" if "Loop" in main_types else "one_shot" if "One-shot" in main_types else ""
    kind = FILETYPE_KINDS[filetype]
    token = secrets.token_urlsafe(24)
    now = _now()
    with service.store.transaction():
        sound_id = service.store.execute("SELECT COALESCE(MAX(id), 100000) + 1 AS id FROM sounds")[0]["id"]
        service.store.execute(
            "INSERT INTO sounds (id, owner, kind, soundtype, filetype, title, filename, parent, factory, viewable, "
            "size, hash, recipe, root_pack_id, created, modified, uploaded, state) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 'pending')",
            (sound_id, user["id"], kind, soundtype if kind == "sound" else "", filetype if kind != "instrument"
             else "instruments", title, filename, parent["id"], 1 if factory else 0, 1 if viewable else 0, size,
             digest, json.dumps({"upload": digest}), int(soundfile.get("root_pack_id", 0) or 0), now, now))
        service.store.execute("INSERT INTO uploads (token, sound_id, user_id, size, hash, styles, components) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?)",
                              (token, sound_id, user["id"], size, digest, json.dumps(styles), json.dumps(components)))
    return json_response({"success": True, "exists": False, "id": sound_id, "hash": digest,
                          "signedUrl": content.file_url(service, "files/upload/" + token)})


def upload_personal(service, request):
    return _register(service, request, False)


def upload_factory(service, request):
    return _register(service, request, True)


def put_upload(service, request):
    refusal = _unsigned(request)
    if refusal:
        return refusal
    rows = service.store.execute("SELECT * FROM uploads WHERE token = ?", (request.params["token"],))
    if not rows:
        return error_response(404, "Not found")
    upload = rows[0]
    # The bytes go to a temporary file as they arrive, never more than were registered.
    target = content.upload_path(service.data_dir, upload["hash"])
    os.makedirs(os.path.dirname(target), exist_ok=True)
    temporary = "%s.%s.part" % (target, secrets.token_hex(6))
    digest = hashlib.sha256()
    received = 0
    try:
        with open(temporary, "wb") as stream:
            for piece in request.pieces:
                received += len(piece)
                if received > upload["size"]:
                    return error_response(400, "The body is more than the %d bytes registered" % upload["size"])
                digest.update(piece)
                stream.write(piece)
        if received != upload["size"]:
            return error_response(400, "The body is %d bytes, %d were registered" % (received, upload["size"]))
        if digest.hexdigest() != upload["hash"]:
            return error_response(400, "The body does not have the registered SHA-256")
        os.replace(temporary, target)
    finally:
        if os.path.exists(temporary):
            os.remove(temporary)
    service.store.execute("UPDATE uploads SET received = 1 WHERE token = ?", (upload["token"],))
    return json_response({"success": True})


def confirm_upload(service, request):
    lib = library(service)
    user = request.user
    try:
        sound_id = int(request.field("id", "") or "0")
    except ValueError:
        return refused(400, "\"id\" must be a number")
    digest = request.field("hash", "")
    rows = service.store.execute("SELECT * FROM uploads WHERE sound_id = ? AND user_id = ? AND hash = ?",
                                 (sound_id, user["id"], digest))
    if not rows:
        return refused(404, "No such upload")
    upload = rows[0]
    if not upload["received"] or content.bytes_of(json.dumps({"upload": digest}), service.data_dir) is None:
        return refused(409, "The file has not arrived")
    if not upload["confirmed"]:
        with service.store.transaction():
            service.store.execute("UPDATE sounds SET state = 'ready', modified = ? WHERE id = ?", (_now(), sound_id))
            for position, style in enumerate(dict.fromkeys(json.loads(upload["styles"]))):
                service.store.execute("INSERT OR IGNORE INTO sound_styles (sound_id, style_id, position) "
                                      "VALUES (?, ?, ?)", (sound_id, style, position))
            for position, component in enumerate(dict.fromkeys(json.loads(upload["components"]))):
                service.store.execute("INSERT OR IGNORE INTO components (sound_id, component_id, position) "
                                      "VALUES (?, ?, ?)", (sound_id, component, position))
            service.store.execute("UPDATE uploads SET confirmed = 1 WHERE token = ?", (upload["token"],))
    item = lib.items_json(user, [lib.sound(sound_id)])[0]
    return json_response({"success": True, "results": {"success_main": item}})


def register(router, test_mode):
    router.add("POST", API + "sounds/download", download_sounds)
    router.add("GET", API + "sounds/download/{id}", download_one)
    router.add("GET", API + "sounds/components/download/{id}", download_one)
    router.add("POST", API + "sounds/upload/personal", upload_personal)
    router.add("POST", API + "sounds/upload/factory", upload_factory)
    router.add("POST", API + "sounds/upload/confirm", confirm_upload)
    router.add("PUT", "/files/upload/{token}", put_upload, auth=False, max_body=MAX_UPLOAD, stream=True)
    router.add("GET", "/files/content/{id}/{name}", content_file, auth=False)
    router.add("GET", "/files/preview/{id}/{name}", preview_file, auth=False)
    router.add_prefix("GET", "/files/image/", image_file, auth=False)

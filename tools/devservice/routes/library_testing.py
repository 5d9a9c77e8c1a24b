"""Test-only library routes, present only when the emulator runs with --test.

POST /_test/library/pack   {"sounds": N (1 to 20000), "ms": length of each sound (default 50)}: adds a published,
                           free factory pack of N short one-shots and answers {"pack": id, "sounds": [ids]}
                           (for download tests and benchmarks that need a pack of a given size)
"""

import json
import time

import content
from server import error_response, json_response

MAX_SOUNDS = 20000


def add_pack(service, request):
    body = request.json()
    if not isinstance(body, dict):
        return error_response(400, "A JSON object is required")
    count, ms = body.get("sounds"), body.get("ms", 50)
    if not isinstance(count, int) or not 1 <= count <= MAX_SOUNDS or not isinstance(ms, int) or not 1 <= ms <= 10000:
        return error_response(400, "\"sounds\" 1 to %d, \"ms\" 1 to 10000" % MAX_SOUNDS)
    store = service.store
    now = time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime())
    with store.transaction():
        owner = store.execute("SELECT id FROM users WHERE permissions = 2 ORDER BY id LIMIT 1")
        owner = owner[0]["id"] if owner else 0
        pack_id = store.execute("SELECT COALESCE(MAX(id), 500) + 1 AS id FROM packs")[0]["id"]
        store.execute("INSERT INTO packs (id, kind, owner, name, description, visible, free, image, created, updated_at, "
                      "published_at, first_published_at, content_updated_at) VALUES (?, 1, ?, ?, '', 1, 1, ?, ?, ?, ?, ?, ?)",
                      (pack_id, owner, "Test Pack %d" % pack_id, "pack-%d" % pack_id, now, now, now, now, now))
        first = store.execute("SELECT COALESCE(MAX(id), 100000) + 1 AS id FROM sounds")[0]["id"]
        rows = []
        for index in range(count):
            recipe = json.dumps({"wav": {"freq": 110.0 + index % 400, "ms": ms, "wave": "sine", "rate": 22050}},
                                sort_keys=True)
            data = content.bytes_of(recipe)
            rows.append((first + index, owner, "Test Hit %05d" % index, "TEST_%d_Hit_%05d.wav" % (pack_id, index),
                         len(data), content.fingerprint(data), recipe, pack_id, pack_id, now, now))
        store.executemany("INSERT INTO sounds (id, owner, kind, soundtype, filetype, title, filename, factory, free, "
                          "size, hash, recipe, pack_id, root_pack_id, created, modified) VALUES "
                          "(?, ?, 'sound', 'one_shot', 'sound', ?, ?, 1, 1, ?, ?, ?, ?, ?, ?, ?)", rows)
    return json_response({"pack": pack_id, "sounds": [row[0] for row in rows]})


def register(router, test_mode):
    if test_mode:
        router.add("POST", "/_test/library/pack", add_pack, auth=False)

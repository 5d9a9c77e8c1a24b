"""Files that downloads fetch.

/files/gen/<size>/<name>   `size` bytes of content derived from `name`, the same on every request;
                           the query "rate=<bytes per second>" throttles the answer.
/files/static/<path>       a file of the data folder's "files" folder.
"""

import hashlib
import os
import time

from server import Response, error_response

CHUNK = 64 * 1024
MAX_GENERATED = 4 * 1024 ** 3


def generated_bytes(name, size):
    """Deterministic content: SHA-256 blocks of the name and a counter, cut to `size`."""
    out = bytearray()
    counter = 0
    seed = name.encode("utf-8")
    while len(out) < size:
        out += hashlib.sha256(seed + counter.to_bytes(8, "little")).digest() * 64
        counter += 1
    return bytes(out[:size])


def streamer(data, rate):
    def stream(write):
        started = time.monotonic()
        sent = 0
        for offset in range(0, len(data), CHUNK):
            piece = data[offset: offset + CHUNK]
            write(piece)
            sent += len(piece)
            if rate > 0:
                ahead = sent / rate - (time.monotonic() - started)
                if ahead > 0:
                    time.sleep(ahead)
    return stream


def rate_of(request):
    try:
        return max(0, int(request.query.get("rate", ["0"])[0]))
    except ValueError:
        return 0


def generated(service, request):
    try:
        size = int(request.params["size"])
    except ValueError:
        return error_response(400, "Bad size")
    if size < 0 or size > MAX_GENERATED:
        return error_response(400, "Bad size")
    data = generated_bytes(request.params["name"], size)
    return Response(200, data, "application/octet-stream", stream=streamer(data, rate_of(request)), length=size)


def static(service, request):
    root = os.path.realpath(os.path.join(service.data_dir, "files"))
    relative = request.path[len("/files/static/"):]
    target = os.path.realpath(os.path.join(root, relative))
    if os.path.commonpath([root, target]) != root or not os.path.isfile(target):
        return error_response(404, "Not found")
    with open(target, "rb") as stream:
        data = stream.read()
    return Response(200, data, "application/octet-stream", stream=streamer(data, rate_of(request)), length=len(data))


def register(router, test_mode):
    router.add("GET", "/files/gen/{size}/{name}", generated, auth=False)
    router.add_prefix("GET", "/files/static/", static, auth=False)

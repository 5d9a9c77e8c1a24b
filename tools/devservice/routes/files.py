"""Files that downloads fetch, at signed addresses only (see signing.py): no bearer token, and 403 for an
address whose signature is missing, wrong or expired.

/files/gen/<size>/<name>   `size` bytes (at most MAX_GENERATED) of content derived from `name`, the same on
                           every request, made while they are sent; the query "rate=<bytes per second>"
                           throttles the answer.
/files/static/<path>       a file of the data folder's "files" folder; with --test, the query "length=none"
                           sends it without a Content-Length (the connection closes after the body).
GET /_test/sign?path=<path>[&lifetime=<seconds>]
                           (--test only) {"url": the absolute signed address of the path}.
"""

import hashlib
import os
import time

from server import Response, error_response, json_response
from signing import DEFAULT_LIFETIME, sign_url, verify

CHUNK = 64 * 1024
BLOCK = 2048  # one SHA-256 digest repeated 64 times
MAX_GENERATED = 1024 ** 3


def generated_chunks(name, size):
    """Deterministic content in pieces: SHA-256 digests of the name and a little-endian 64-bit counter, each
    repeated 64 times, cut to `size`."""
    seed = name.encode("utf-8")
    counter = 0
    left = size
    while left > 0:
        blocks = []
        for _ in range(CHUNK // BLOCK):
            blocks.append(hashlib.sha256(seed + counter.to_bytes(8, "little")).digest() * 64)
            counter += 1
        piece = b"".join(blocks)[:left]
        left -= len(piece)
        yield piece


def file_chunks(path):
    with open(path, "rb") as stream:
        while True:
            piece = stream.read(CHUNK)
            if not piece:
                return
            yield piece


def streamer(chunks, rate):
    """A body writer over the pieces, throttled to `rate` bytes per second when it is above 0."""
    def stream(write):
        started = time.monotonic()
        sent = 0
        for piece in chunks:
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


def refused(request):
    """The 403 answer for an address without a valid signature, or None."""
    reason = verify(request.path, request.query)
    return error_response(403, reason) if reason else None


def generated(service, request):
    answer = refused(request)
    if answer:
        return answer
    try:
        size = int(request.params["size"])
    except ValueError:
        return error_response(400, "Bad size")
    if size < 0 or size > MAX_GENERATED:
        return error_response(400, "Bad size")
    chunks = generated_chunks(request.params["name"], size)
    return Response(200, b"", "application/octet-stream", stream=streamer(chunks, rate_of(request)), length=size)


def static(service, request):
    answer = refused(request)
    if answer:
        return answer
    root = os.path.realpath(os.path.join(service.data_dir, "files"))
    relative = request.path[len("/files/static/"):]
    target = os.path.realpath(os.path.join(root, relative))
    if os.path.commonpath([root, target]) != root or not os.path.isfile(target):
        return error_response(404, "Not found")
    size = os.path.getsize(target)
    response = Response(200, b"", "application/octet-stream", stream=streamer(file_chunks(target), rate_of(request)),
                        length=size)
    response.unsized = service.test_mode and request.query.get("length") == ["none"]
    return response


def sign(service, request):
    path = request.query.get("path", [""])[0]
    if not path.startswith("/"):
        return error_response(400, "A path starting with / is required")
    try:
        lifetime = int(request.query.get("lifetime", [str(DEFAULT_LIFETIME)])[0])
    except ValueError:
        return error_response(400, "Bad lifetime")
    return json_response({"url": sign_url(service.base_url.rstrip("/") + path, lifetime)})


def register(router, test_mode):
    router.add("GET", "/files/gen/{size}/{name}", generated, auth=False)
    router.add_prefix("GET", "/files/static/", static, auth=False)
    if test_mode:
        router.add("GET", "/_test/sign", sign, auth=False)

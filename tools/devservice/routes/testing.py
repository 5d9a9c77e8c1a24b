"""Test-only routes, present only when the emulator runs with --test.

POST   /_test/faults     add a fault rule (see faults.py)
POST   /_test/faults/item  change what the library routes say of one item (see faults.py)
POST   /_test/faults/release  let the answers held by "answer_held" go
DELETE /_test/faults     drop every rule and item change
GET    /_test/requests   the recent requests (method, path, query, headers, body), oldest first; the body
                         is the text of a body that is not multipart, holds no NUL byte and is at most 64 KiB,
                         else null
DELETE /_test/requests   forget them; answers with those it forgot, as GET gives them (one step: a reader that
                         goes on reading the log this way misses none)
*      /_test/echo/...   answers what it received: method, path, query, headers, body, form fields and parts
"""

import base64
import hashlib

from server import error_response, json_response

# The test routes take what the client tests send them: multipart bodies with file parts, long texts.
TEST_BODY = 64 * 1024 * 1024

METHODS = ("GET", "POST", "PUT", "PATCH", "DELETE")


def _fault_table_call(method):
    """A handler that gives the request's JSON to the fault table's method; 400 when the table refuses it."""
    def handle(service, request):
        try:
            getattr(service.faults, method)(request.json())
        except ValueError as error:
            return error_response(400, str(error))
        return json_response({"ok": True})
    return handle


add_fault = _fault_table_call("add")
change_item = _fault_table_call("change_item")


def release_held(service, request):
    service.faults.release()
    return json_response({"ok": True})


def clear_faults(service, request):
    service.faults.clear()
    return json_response({"ok": True})


def recent_requests(service, request):
    return json_response(service.recent_requests())


def forget_requests(service, request):
    return json_response(service.recent_requests(forget=True))


def echo(service, request):
    parts = []
    for part in request.parts():
        parts.append({
            "name": part["name"],
            "filename": part["filename"],
            "content_type": part["content_type"],
            "size": len(part["data"]),
            "sha256": hashlib.sha256(part["data"]).hexdigest(),
        })
    form = request.form() if request.content_type.startswith(("application/x-www-form-urlencoded", "multipart/")) else {}
    return json_response({
        "method": request.method,
        "path": request.path,
        "query": request.query,
        "headers": dict(request.headers.items()),
        "body": request.body.decode("utf-8", "replace"),
        "body_base64": base64.b64encode(request.body).decode("ascii"),
        "form": form,
        "parts": parts,
    })


def register(router, test_mode):
    if not test_mode:
        return
    router.add("POST", "/_test/faults", add_fault, auth=False, max_body=TEST_BODY)
    router.add("POST", "/_test/faults/item", change_item, auth=False, max_body=TEST_BODY)
    router.add("POST", "/_test/faults/release", release_held, auth=False)
    router.add("DELETE", "/_test/faults", clear_faults, auth=False)
    router.add("GET", "/_test/requests", recent_requests, auth=False)
    router.add("DELETE", "/_test/requests", forget_requests, auth=False)
    for method in METHODS:
        router.add_prefix(method, "/_test/echo/", echo, auth=False, max_body=TEST_BODY)

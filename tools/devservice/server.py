"""HTTP plumbing: requests, answers, routing, bearer authentication and fault injection."""

import email.parser
import functools
import email.policy
import http.client
import io
import json
import re
import selectors
import socket
import struct
import sys
import threading
import time
import urllib.parse
import zlib
from collections import deque
from http import HTTPStatus
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

import environment
from faults import ENDLESS_SECONDS

# The largest request body of any route: an upload's bytes, which go to disk as they arrive, never to memory.
MAX_BODY = 512 * 1024 * 1024
# What a route keeps in memory unless it says otherwise: forms and JSON texts of the API, lists of ids included.
DEFAULT_BODY = 4 * 1024 * 1024
# Routes without a body of their own (GET, HEAD, DELETE): a few stray bytes are read and ignored, no more.
NO_BODY = 64 * 1024
# How long a connection may stay silent (a half-sent request, a reader that stopped reading) before it is
# closed, so that no peer pins a thread for ever.
SOCKET_TIMEOUT = 30.0
# The most bytes of a body read at once.
BODY_PIECE = 64 * 1024
# The longest line of a chunked body's size or trailer.
MAX_CHUNK_LINE = 4096
# Answers up to this size leave in one write with their headers.
SINGLE_WRITE = 256 * 1024

REDACTED = "[redacted]"
# Names of headers and query parameters whose values the request log never keeps, as the client's logs.
SECRET_NAME_PARTS = ("pass", "secret", "token", "authorization", "credential", "signature", "cookie", "apikey",
                     "api_key", "api-key", "private_key", "privatekey")
HIDDEN_HEADERS = ("authorization", "proxy-authorization", "cookie", "set-cookie")


@functools.lru_cache(maxsize=1024)
def is_secret_name(name):
    lower = name.lower()
    return lower in HIDDEN_HEADERS or any(part in lower for part in SECRET_NAME_PARTS)


# A header line's name as the standard header parser takes it: printable ASCII but the colon, no blank.
_HEADER_NAME = re.compile(r"[\041-\071\073-\176]+")


class RequestHeaders(http.client.HTTPMessage):
    """The standard header message, whose get() finds a name in a table made on first use (a request's headers
    are asked for by name several times, and the standard get() compares with every header each time)."""

    _table = None

    def get(self, name, failobj=None):
        table = self._table
        if table is None:
            table = {}
            for key, value in self._headers:
                table.setdefault(key.lower(), value)
            self._table = table
        # The values are text read as Latin-1 (no surrogates): the standard get() gives them as they are.
        return table.get(name.lower(), failobj)

    def _changed(self):
        self._table = None

    def __setitem__(self, name, value):
        super().__setitem__(name, value)
        self._changed()

    def __delitem__(self, name):
        super().__delitem__(name)
        self._changed()

    def set_raw(self, name, value):
        super().set_raw(name, value)
        self._changed()

    def add_header(self, name, value, **params):
        super().add_header(name, value, **params)
        self._changed()

    def replace_header(self, name, value):
        super().replace_header(name, value)
        self._changed()


def read_request_headers(stream):
    """The request's header lines up to the blank one, as the standard library's HTTP server reads them (the same
    limits, errors and values), without going through the general mail parser for the plain lines every client
    sends; anything else (a line without a colon, a name with odd characters, a bare carriage return, the end of
    the stream) is left to that parser."""
    lines = http.client._read_headers(stream)
    if lines[-1] in (b"\r\n", b"\n"):
        headers = []  # [name, [first value line, continuation lines...]]
        for raw in lines[:-1]:
            line = raw.decode("iso-8859-1")
            if not line.endswith("\n") or "\r" in line[:-2]:
                break
            if line[0] in " \t":
                if not headers:
                    break
                headers[-1][1].append(line)
                continue
            name, colon, rest = line.partition(":")
            if not colon or not _HEADER_NAME.fullmatch(name):
                break
            headers.append((name, [rest.lstrip(" \t")]))
        else:
            message = RequestHeaders()
            for name, value in headers:
                message.set_raw(name, "".join(value).rstrip("\r\n"))
            return message
    return email.parser.Parser(_class=http.client.HTTPMessage).parsestr(b"".join(lines).decode("iso-8859-1"))


class _Target:
    __slots__ = ("path", "query")

    def __init__(self, path, query):
        self.path = path
        self.query = query


def split_target(target):
    """Path and query of a request target, as urllib.parse.urlsplit gives them, without its general work for the
    plain form ("/path?query") that clients send."""
    if target.startswith("/") and not target.startswith("//") and "#" not in target and ";" not in target:
        path, _, query = target.partition("?")
        return _Target(path, query)
    return urllib.parse.urlsplit(target)


def parse_query(query):
    """The query's fields as urllib.parse.parse_qs gives them with blank values kept (name -> list of values),
    without its general work for a query that has nothing to decode (no "%", no "+"), such as a signed file
    address."""
    if "%" in query or "+" in query:
        return urllib.parse.parse_qs(query, keep_blank_values=True)
    fields = {}
    for field in query.split("&"):
        if field:
            name, _, value = field.partition("=")
            values = fields.get(name)
            if values is None:
                fields[name] = [value]
            else:
                values.append(value)
    return fields


class BodyRefused(Exception):
    """A request body that is not read: the answer's status and text; the connection is closed after it."""

    def __init__(self, status, message):
        super().__init__(message)
        self.status = status
        self.message = message


class Request:
    """One parsed request as the route handlers see it."""

    def __init__(self, method, path, query, headers, body):
        self.method = method
        self.path = path
        self.query = query  # dict of name -> list of values
        self.headers = headers
        self.body = body
        self.params = {}  # placeholders of the matched route
        self.user = None  # the signed-in user's row on authenticated routes
        self._form = None
        self._parts = None
        # For a route that streams its body: the body's pieces, read as they are taken (body is then b"").
        self.pieces = None

    @property
    def content_type(self):
        return self.headers.get("Content-Type", "")

    def form(self):
        """Fields of a form-encoded or multipart body: name -> list of text values."""
        if self._form is None:
            if self.content_type.startswith("multipart/form-data"):
                self._form = {}
                for part in self.parts():
                    if part["filename"] is None:
                        self._form.setdefault(part["name"], []).append(part["data"].decode("utf-8", "replace"))
            else:
                text = self.body.decode("utf-8", "replace")
                self._form = urllib.parse.parse_qs(text, keep_blank_values=True)
        return self._form

    def field(self, name, default=None):
        values = self.form().get(name)
        return values[0] if values else default

    def parts(self):
        """Parts of a multipart body: dicts with name, filename (None for text fields), content_type, data."""
        if self._parts is None:
            self._parts = []
            if self.content_type.startswith("multipart/form-data"):
                head = ("Content-Type: %s\r\nMIME-Version: 1.0\r\n\r\n" % self.content_type).encode("latin-1")
                message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(head + self.body)
                for part in message.iter_parts():
                    self._parts.append({
                        "name": part.get_param("name", header="content-disposition"),
                        "filename": part.get_filename(),
                        "content_type": part.get_content_type(),
                        "data": part.get_payload(decode=True) or b"",
                    })
        return self._parts

    def json(self):
        try:
            return json.loads(self.body.decode("utf-8"))
        except (UnicodeDecodeError, ValueError):
            return None

    def bearer_token(self):
        """The token of an "Authorization: Bearer <token>" header, with or without the blank."""
        value = self.headers.get("Authorization", "")
        if not value.startswith("Bearer"):
            return None
        token = value[len("Bearer"):].strip()
        return token or None


class BodyStream:
    """A request body taken piece by piece (for routes that stream it); finished once it has been read whole."""

    def __init__(self, pieces):
        self._pieces = pieces
        self.finished = False

    def __iter__(self):
        for piece in self._pieces:
            yield piece
        self.finished = True


class Response:
    def __init__(self, status=200, body=b"", content_type="application/json", headers=None, stream=None,
                 length=None):
        self.status = status
        self.body = body
        self.content_type = content_type
        self.headers = headers or {}
        self.stream = stream  # optional callable(write) that produces the body in pieces
        self.length = length if length is not None else len(body)


def json_response(value, status=200):
    return Response(status, json.dumps(value).encode("utf-8"))


def error_response(status, message):
    return json_response({"error": message, "status": status}, status)


class Router:
    """Routes by method and path pattern; "{name}" matches one path segment.

    Routes may overlap: a path goes to the most specific route that matches it, whatever the order in which
    the routes were added. Patterns are compared segment by segment from the left, and the first segment
    where they differ decides: a literal segment beats a placeholder. A pattern beats a prefix route, and a
    longer prefix beats a shorter one. Adding the same method and pattern twice is refused."""

    PLACEHOLDER = re.compile(r"\{(\w+)\}")

    def __init__(self):
        # (method, regex, handler, auth, rank, pattern with bare {}, body), most specific first; body is
        # (the most bytes of a request body the route takes, whether it takes them as a stream)
        self._routes = []
        # The routes by the first segment of their paths, made when first asked for (see _candidates).
        self._by_segment = None
        # (method, path) -> what find() gives for it, until a route is added.
        self._found = {}

    @classmethod
    def _segments(cls, pattern):
        return [segment for segment in pattern.split("/") if segment]

    def add(self, method, pattern, handler, auth=True, max_body=None, stream=False):
        """`max_body`: the most bytes of a request body the route takes (by default DEFAULT_BODY, NO_BODY for GET,
        HEAD and DELETE); a longer body is refused with 413 before it is read. With `stream` the handler reads
        the body itself from request.pieces, piece by piece, and nothing of it is kept in memory here."""
        regex = "^" + re.sub(r"\\\{(\w+)\\\}", r"(?P<\1>[^/]+)", re.escape(pattern)) + "$"
        # One number per segment: 0 for a literal, 1 for a segment with a placeholder in it.
        shape = tuple(1 if self.PLACEHOLDER.search(segment) else 0 for segment in self._segments(pattern))
        self._insert(method, regex, handler, auth, (0, shape), pattern, self._body(method, max_body, stream))

    def add_prefix(self, method, prefix, handler, auth=True, max_body=None):
        """A route for every path that starts with `prefix` and goes on below it."""
        self._insert(method, "^" + re.escape(prefix) + ".+$", handler, auth, (1, (-len(prefix),)), prefix,
                     self._body(method, max_body, False))

    def add_endpoint(self, key, handler, auth=True, max_body=None):
        """The route of an endpoint of the environment's endpoint table: its method (a multipart POST is a
        POST) below the API prefix, each "$" of the route a placeholder named arg1, arg2, ..."""
        method, pattern = environment.endpoint_route(key)
        self.add(method, pattern, handler, auth, max_body)

    @staticmethod
    def _body(method, max_body, stream):
        if max_body is None:
            max_body = NO_BODY if method in ("GET", "HEAD", "DELETE") else DEFAULT_BODY
        return min(max_body, MAX_BODY), stream

    def _insert(self, method, regex, handler, auth, rank, pattern, body):
        normalised = self.PLACEHOLDER.sub("{}", pattern)
        for route in self._routes:
            if route[0] == method and route[5] == normalised and route[4][0] == rank[0]:
                raise ValueError("a route for %s %s is there already" % (method, pattern))
        self._routes.append((method, re.compile(regex), handler, auth, rank, normalised, body,
                             pattern.split("{", 1)[0]))
        self._routes.sort(key=lambda route: route[4])  # stable: equal ranks keep the order of adding
        self._by_segment = None
        self._found = {}

    @staticmethod
    def _first_segment(literal, whole):
        """The first path segment every path of a route starts with, or None when its literal start does not
        fix one (`whole`: the literal is the whole pattern, which matches only itself)."""
        if not literal.startswith("/"):
            return None
        end = literal.find("/", 1)
        if end > 1:
            return literal[1:end]
        return literal[1:] if whole and len(literal) > 1 else None

    def _candidates(self, path):
        """The routes that may match the path, in the order of the routes: those of its first segment and those
        that fix none."""
        if self._by_segment is None:
            by_segment, anywhere = {}, []
            keyed = []
            for route in self._routes:
                whole = route[4][0] == 0 and "{" not in route[5]
                keyed.append((self._first_segment(route[7], whole), route))
            for segment, _ in keyed:
                if segment is not None and segment not in by_segment:
                    by_segment[segment] = [route for key, route in keyed if key in (segment, None)]
            anywhere = [route for key, route in keyed if key is None]
            self._by_segment = (by_segment, anywhere)
        by_segment, anywhere = self._by_segment
        end = path.find("/", 1)
        return by_segment.get(path[1:end] if end > 0 else path[1:], anywhere)

    def _match(self, method, path):
        """(route, match) of the route, or a status: 404 for an unknown path, 405 for a wrong method."""
        path_known = False
        for route in self._candidates(path):
            # The literal start of the pattern (all of a prefix route's) rules most routes out without a regex.
            if not path.startswith(route[7]):
                continue
            match = route[1].match(path)
            if not match:
                continue
            path_known = True
            if route[0] == method or (method == "HEAD" and route[0] == "GET"):
                return route, match
        return 405 if path_known else 404

    def match(self, method, path):
        """The route a request goes to, for find and body_of (one search for both)."""
        return self._match(method, path)

    # The most paths whose routes are kept (a pack's download asks for the same few thousand files again).
    FOUND_KEPT = 4096

    def find(self, method, path, matched=None):
        """(handler, params, auth) of the route, or a status: 404 for an unknown path, 405 for a wrong method."""
        if matched is not None:
            return self._found_of(matched)
        key = (method, path)
        found = self._found.get(key)
        if found is None:
            found = self._found_of(self._match(method, path))
            if len(self._found) >= self.FOUND_KEPT:
                self._found.clear()
            self._found[key] = found
        if isinstance(found, int):
            return found
        # Each request gets its own placeholders.
        return found[0], dict(found[1]), found[2]

    @staticmethod
    def _found_of(matched):
        if isinstance(matched, int):
            return matched
        route, match = matched
        params = {key: urllib.parse.unquote(value) for key, value in match.groupdict().items()}
        return route[2], params, route[3]

    def body_of(self, method, path, matched=None):
        """(the most bytes of a request body the route takes, whether it streams them); NO_BODY for a request
        that no route takes."""
        found = self._match(method, path) if matched is None else matched
        return (NO_BODY, False) if isinstance(found, int) else found[0][6]


class Service:
    """What the handlers share: the store, the router, the fault table, the test switch, the request log."""

    def __init__(self, store, router, faults, test_mode, data_dir, quiet=False, socket_timeout=SOCKET_TIMEOUT):
        self.store = store
        self.socket_timeout = socket_timeout
        self.data_dir = data_dir
        self.router = router
        self.faults = faults
        self.test_mode = test_mode
        self.quiet = quiet
        self.base_url = ""
        self.recent = deque(maxlen=1000)
        self.recent_lock = threading.Lock()
        self._answers = {}
        self._answers_lock = threading.Lock()

    # How long a kept answer is given again: the signed addresses in it keep at least this much less of their time.
    ANSWER_AGE = 60.0
    ANSWERS_KEPT = 64

    def kept_answer(self, key, make):
        """The answer make() gives, kept under `key` and given again while no row of the state has been written,
        no item change has been recorded, and for at most ANSWER_AGE seconds. For the large read-only answers
        that clients ask for again and again (a pack's listing, the addresses of its files); only plain 200
        answers are kept."""
        stamp = (self.store.changes(), self.faults.items_version)
        now = time.monotonic()
        with self._answers_lock:
            found = self._answers.get(key)
        if found is not None and found[0] == stamp and now - found[1] < self.ANSWER_AGE:
            kept = found[2]
        else:
            kept = make()
            if kept.status != 200 or kept.stream is not None:
                return kept
            with self._answers_lock:
                if len(self._answers) >= self.ANSWERS_KEPT:
                    self._answers.clear()
                self._answers[key] = (stamp, now, kept)
        return Response(kept.status, kept.body, kept.content_type, dict(kept.headers))

    def record(self, request):
        if not self.test_mode:
            return
        # The headers and the query as they came (neither changes after parsing); their redacted forms are made
        # when the log is read, not for every request.
        entry = (request.method, request.path, request.query, request.headers, self._loggable_body(request),
                 time.time())
        with self.recent_lock:
            self.recent.append(entry)

    def recent_requests(self, forget=False):
        """The recent requests, oldest first, kept like the client's logs: credentials in headers and secret query
        parameters are redacted. With `forget` the log is emptied of them in the same step, so that a request that
        comes meanwhile is neither given nor lost."""
        with self.recent_lock:
            entries = list(self.recent)
            if forget:
                self.recent.clear()
        return [{
            "method": method,
            "path": path,
            "query": {name: [REDACTED] * len(values) if is_secret_name(name) else values
                      for name, values in query.items()},
            "headers": {name: REDACTED if is_secret_name(name) else value for name, value in headers.items()},
            "body": body,
            "time": when,
        } for method, path, query, headers, body, when in entries]

    LOGGED_BODY_LIMIT = 65536

    @classmethod
    def _loggable_body(cls, request):
        """The body as text for the log: bodies that are not multipart, up to the limit; None for others, and for
        binary bodies such as the bytes of an upload (streamed to disk, never kept), whose NUL bytes no reader of the log wants in its text.
        In a form body the values of secret fields (passwords, tokens) are redacted, as in the query."""
        if not request.body and request.pieces is None and not request.content_type.startswith("multipart/"):
            return ""  # what the general way below makes of an empty body
        if (request.pieces is not None or request.content_type.startswith("multipart/")
                or len(request.body) > cls.LOGGED_BODY_LIMIT
                or b"\x00" in request.body):
            return None
        text = request.body.decode("utf-8", "replace")
        if request.content_type.startswith("application/json"):
            return text
        fields = []
        for field in text.split("&"):
            name, sep, _ = field.partition("=")
            if sep and is_secret_name(urllib.parse.unquote_plus(name)):
                field = name + "=" + REDACTED
            fields.append(field)
        return "&".join(fields)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "VelkoraDevService/1"
    # Each answer leaves at once: with Nagle's algorithm the body waited for the client's delayed
    # acknowledgement of the headers, about 40 ms an answer on a reused connection.
    disable_nagle_algorithm = True

    def setup(self):
        # Every read and write of the connection gives up after the service's time-out.
        self.timeout = self.server.service.socket_timeout
        super().setup()
        # A connection handed over by the file lane: what it read of the next request comes first, and the rest of
        # an answer it could not send at once goes out before anything else.
        self._unsent, self._close_after = b"", False
        handover = self.server.take_handover(self.connection)
        if handover is not None:
            pending, self._unsent, self._close_after = handover
            if pending:
                self.rfile = io.BufferedReader(_ReadAhead(pending, self.connection))

    def handle(self):
        if self._unsent:
            try:
                self.wfile.write(self._unsent)
            except OSError:
                return
        if not self._close_after:
            super().handle()

    def parse_request(self):
        """The standard library's request parsing, with the header lines read by read_request_headers."""
        self.command = None
        self.request_version = version = self.default_request_version
        self.close_connection = True
        requestline = str(self.raw_requestline, "iso-8859-1").rstrip("\r\n")
        self.requestline = requestline
        words = requestline.split()
        if not words:
            return False
        if len(words) >= 3:
            version = words[-1]
            try:
                if not version.startswith("HTTP/"):
                    raise ValueError
                base_version_number = version.split("/", 1)[1]
                version_number = base_version_number.split(".")
                if len(version_number) != 2:
                    raise ValueError
                if any(not component.isdigit() for component in version_number):
                    raise ValueError("non digit in http version")
                if any(len(component) > 10 for component in version_number):
                    raise ValueError("unreasonable length http version")
                version_number = int(version_number[0]), int(version_number[1])
            except (ValueError, IndexError):
                self.send_error(HTTPStatus.BAD_REQUEST, "Bad request version (%r)" % version)
                return False
            if version_number >= (1, 1) and self.protocol_version >= "HTTP/1.1":
                self.close_connection = False
            if version_number >= (2, 0):
                self.send_error(HTTPStatus.HTTP_VERSION_NOT_SUPPORTED, "Invalid HTTP version (%s)" % base_version_number)
                return False
            self.request_version = version
        if not 2 <= len(words) <= 3:
            self.send_error(HTTPStatus.BAD_REQUEST, "Bad request syntax (%r)" % requestline)
            return False
        command, path = words[:2]
        if len(words) == 2:
            self.close_connection = True
            if command != "GET":
                self.send_error(HTTPStatus.BAD_REQUEST, "Bad HTTP/0.9 request type (%r)" % command)
                return False
        self.command, self.path = command, path
        if self.path.startswith("//"):
            self.path = "/" + self.path.lstrip("/")
        try:
            self.headers = read_request_headers(self.rfile)
        except http.client.LineTooLong as err:
            self.send_error(HTTPStatus.REQUEST_HEADER_FIELDS_TOO_LARGE, "Line too long", str(err))
            return False
        except http.client.HTTPException as err:
            self.send_error(HTTPStatus.REQUEST_HEADER_FIELDS_TOO_LARGE, "Too many headers", str(err))
            return False
        conntype = self.headers.get("Connection", "").lower()
        if conntype == "close":
            self.close_connection = True
        elif conntype == "keep-alive" and self.protocol_version >= "HTTP/1.1":
            self.close_connection = False
        expect = self.headers.get("Expect", "")
        if (expect.lower() == "100-continue" and self.protocol_version >= "HTTP/1.1"
                and self.request_version >= "HTTP/1.1"):
            if not self.handle_expect_100():
                return False
        return True

    _date = (None, "")

    def date_time_string(self, timestamp=None):
        """The Date header's text, made once a second (every answer has one)."""
        if timestamp is not None:
            return super().date_time_string(timestamp)
        now = int(time.time())
        second, text = Handler._date
        if second != now:
            text = super().date_time_string(now)
            Handler._date = (now, text)
        return text

    def log_request(self, code="-", size="-"):
        if not self.server.service.quiet:
            super().log_request(code, size)

    def log_message(self, format, *args):
        # Only method, path and status: query strings may carry signed-URL secrets.
        if not self.server.service.quiet:
            sys.stderr.write("%s %s\n" % (self.command, urllib.parse.urlsplit(self.path).path))

    def do_GET(self):
        self._handle()

    def do_HEAD(self):
        self._handle()

    def do_POST(self):
        self._handle()

    def do_PUT(self):
        self._handle()

    def do_PATCH(self):
        self._handle()

    def do_DELETE(self):
        self._handle()

    def _counted_pieces(self, length):
        left = length
        while left > 0:
            data = self.rfile.read(min(BODY_PIECE, left))
            if not data:
                raise BodyRefused(400, "Incomplete request body")
            left -= len(data)
            yield data

    def _chunked_pieces(self, limit):
        """A chunked body: chunks up to the empty one, then the trailer lines up to a blank one."""
        total = 0
        while True:
            line = self.rfile.readline(MAX_CHUNK_LINE + 1)
            if not line.endswith(b"\n") or len(line) > MAX_CHUNK_LINE:
                raise BodyRefused(400, "Bad chunk size line")
            try:
                size = int(line.split(b";", 1)[0].strip(), 16)
            except ValueError:
                raise BodyRefused(400, "Bad chunk size line")
            if size < 0:
                raise BodyRefused(400, "Bad chunk size line")
            if size == 0:
                break
            total += size
            if total > limit:
                raise BodyRefused(413, "Request body too large")
            yield from self._counted_pieces(size)
            if self.rfile.readline(3) not in (b"\r\n", b"\n"):
                raise BodyRefused(400, "Chunk not followed by a line end")
        while True:
            line = self.rfile.readline(MAX_CHUNK_LINE + 1)
            if not line.endswith(b"\n"):
                raise BodyRefused(400, "Bad chunked body trailer")
            if line in (b"\r\n", b"\n"):
                return

    def _body_pieces(self, limit):
        """The request body's pieces as they arrive, at most `limit` bytes in all. Raises BodyRefused for a body
        that is not read: at once when the headers tell, while the pieces are taken when a chunk does."""
        encoding = self.headers.get("Transfer-Encoding")
        if encoding is not None:
            if encoding.strip().lower() != "chunked":
                raise BodyRefused(501, "Transfer-Encoding not supported")
            return self._chunked_pieces(limit)
        text = self.headers.get("Content-Length")
        if text is None:
            return iter(())
        try:
            length = int(text.strip())
        except ValueError:
            raise BodyRefused(400, "Bad Content-Length")
        if length < 0:
            raise BodyRefused(400, "Bad Content-Length")
        if length > limit:
            raise BodyRefused(413, "Request body too large")
        return self._counted_pieces(length)

    def _refuse(self, refusal):
        # What is left of the body would be read as the next request: the connection ends here.
        response = error_response(refusal.status, refusal.message)
        response.headers["Connection"] = "close"
        self.close_connection = True
        self._send(response)

    def _handle(self):
        service = self.server.service
        split = split_target(self.path)
        # Each route takes a body of the size it needs, and a streaming route takes it piece by piece.
        matched = service.router.match(self.command, split.path)
        limit, streamed = service.router.body_of(self.command, split.path, matched)
        try:
            pieces = self._body_pieces(limit)
            body = b"" if streamed else b"".join(pieces)
        except BodyRefused as refusal:
            self._refuse(refusal)
            return
        request = Request(self.command, split.path, parse_query(split.query), self.headers, body)
        if streamed:
            request.pieces = BodyStream(pieces)
            # A body the handler did not read to its end would be read as the next request.
            self._stream = request.pieces
        service.record(request)

        fault = service.faults.take(request.method, request.path) if service.test_mode else None
        if fault and fault.get("delay_ms"):
            time.sleep(fault["delay_ms"] / 1000.0)
        if fault and fault.get("reset"):
            self._reset_connection()
            return
        if fault and "status" in fault:
            self._send(error_response(int(fault["status"]), "Injected failure"))
            return
        if fault and fault.get("not_json"):
            self._send(Response(200, b"<html><body>Service unavailable</body></html>", "text/html"))
            return
        if fault and "body" in fault:
            data = str(fault["body"]).encode("utf-8") * max(1, int(fault.get("repeat", 1)))
            self._send(Response(200, data, fault.get("content_type", "application/json")))
            return
        if fault and "inflate_to" in fault:
            self._send(inflating_response(int(fault["inflate_to"])))
            return

        response = self._dispatch(service, request, matched)
        if fault and fault.get("answer_held"):
            service.faults.hold(fault)
        if fault and fault.get("answer_delay_ms"):
            time.sleep(fault["answer_delay_ms"] / 1000.0)
        if fault and (fault.get("endless") or fault.get("trickle")):
            self._send_without_end(response, fault.get("trickle", 0))
            return
        if fault and (fault.get("truncate") or fault.get("stall_ms")):
            self._send_cut_short(response, fault.get("stall_ms", 0))
            return
        self._send(response)

    def _dispatch(self, service, request, matched=None):
        found = service.router.find(request.method, request.path, matched)
        if isinstance(found, int):
            return error_response(found, "Not found" if found == 404 else "Method not allowed")
        handler, params, auth = found
        request.params = params
        if auth:
            token = request.bearer_token()
            request.user = service.store.user_for_token(token) if token else None
            if request.user is None:
                return error_response(401, "Unauthorized")
        try:
            return handler(service, request)
        except BodyRefused as refusal:
            self.close_connection = True
            response = error_response(refusal.status, refusal.message)
            response.headers["Connection"] = "close"
            return response
        except Exception as error:  # a bug in a route must not take the emulator down
            sys.stderr.write("route error on %s %s: %r\n" % (request.method, request.path, error))
            return error_response(500, "Internal error")

    def _send_headers(self, response, body=None):
        """The status line and headers; with `body`, the body too, in the same write."""
        self.send_response(response.status)
        self.send_header("Content-Type", response.content_type)
        if getattr(response, "unsized", False):
            # The body ends where the connection does.
            self.send_header("Connection", "close")
            self.close_connection = True
        else:
            self.send_header("Content-Length", str(response.length))
        for name, value in response.headers.items():
            self.send_header(name, value)
        if body is None:
            self.end_headers()
        else:
            self._headers_buffer.append(b"\r\n" + body)
            self.flush_headers()

    # (status, content type) -> the head of a plain answer before its date, and its content type's line.
    _plain_heads = {}

    def plain_answer(self, response):
        """The bytes that _send writes for `response` to a GET on HTTP/1.1 (logged as _send logs it), made the short
        way, for an answer with a body (not 1xx, 204 nor 304) of at most SINGLE_WRITE bytes and no header of its own;
        None, with nothing done, for any other answer. `command`, `path` and `requestline` are set beforehand."""
        if (response.stream is not None or response.headers or response.status < 200 or response.status in (204, 304)
                or getattr(response, "unsized", False) or response.length != len(response.body)
                or len(response.body) > SINGLE_WRITE):
            return None
        key = (response.status, response.content_type)
        parts = Handler._plain_heads.get(key)
        if parts is None:
            message = self.responses[response.status][0] if response.status in self.responses else ""
            try:
                parts = (("%s %d %s\r\n" % (self.protocol_version, response.status, message)
                          + "Server: %s\r\n" % self.version_string()).encode("latin-1", "strict"),
                         ("Content-Type: %s\r\n" % response.content_type).encode("latin-1", "strict"))
            except UnicodeEncodeError:
                return None
            if len(Handler._plain_heads) >= 64:
                Handler._plain_heads.clear()
            Handler._plain_heads[key] = parts
        self.log_request(response.status)
        return b"".join((parts[0], b"Date: ", self.date_time_string().encode("latin-1", "strict"), b"\r\n", parts[1],
                         b"Content-Length: ", str(response.length).encode("ascii"), b"\r\n\r\n", response.body))

    def _send(self, response):
        stream = getattr(self, "_stream", None)
        self._stream = None
        if stream is not None and not stream.finished:
            response.headers["Connection"] = "close"
            self.close_connection = True
        if response.status in (204, 304) or response.status < 200:
            # These answers never have a body: one sent anyway would be read as the start of the next answer.
            response = Response(response.status, b"", response.content_type, response.headers)
        try:
            if response.stream is None and self.command != "HEAD" and len(response.body) <= SINGLE_WRITE:
                # A small answer leaves in one write, its headers and body together.
                self._send_headers(response, response.body)
                return
            self._send_headers(response)
            if self.command == "HEAD":
                return
            if response.stream is not None:
                response.stream(self.wfile.write)
            else:
                self.wfile.write(response.body)
            self.wfile.flush()
        except OSError:
            # The peer went away or stopped reading past the time-out.
            self.close_connection = True

    def _send_cut_short(self, response, stall_ms):
        """Promises the full length, sends half of the body, optionally waits, then closes."""
        half = response.length // 2
        sent = 0

        class Enough(Exception):
            pass

        def write(data):
            nonlocal sent
            piece = data[: max(0, half - sent)]
            if piece:
                self.wfile.write(piece)
                sent += len(piece)
            if sent >= half:
                raise Enough()

        try:
            self._send_headers(response)
            try:
                if response.stream is not None:
                    response.stream(write)
                else:
                    write(response.body)
            except Enough:
                pass
            self.wfile.flush()
            if stall_ms:
                time.sleep(stall_ms / 1000.0)
        except OSError:
            pass
        self.close_connection = True

    def _send_without_end(self, response, per_second):
        """Sends the answer's status and headers with a body whose end never comes: as fast as the peer reads, or
        `per_second` bytes a second; stops when the peer closes, or after ENDLESS_SECONDS."""
        self.close_connection = True
        deadline = time.monotonic() + ENDLESS_SECONDS
        try:
            self.send_response(response.status)
            self.send_header("Content-Type", response.content_type)
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.flush()
            piece = b" " * (per_second or 64 * 1024)
            while time.monotonic() < deadline:
                self.wfile.write(piece)
                self.wfile.flush()
                if per_second:
                    time.sleep(1.0)
        except OSError:
            # The peer gave up.
            pass

    def _reset_connection(self):
        self.close_connection = True
        try:
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.connection.close()
        except OSError:
            pass


def inflating_response(size):
    """A gzip-encoded answer of blanks that a client unpacks to `size` bytes (compressed about 1000 to 1)."""
    compressor = zlib.compressobj(9, zlib.DEFLATED, 31)
    pieces = []
    blanks = b" " * (1024 * 1024)
    left = size
    while left > 0:
        piece = blanks[:left]
        pieces.append(compressor.compress(piece))
        left -= len(piece)
    pieces.append(compressor.flush())
    return Response(200, b"".join(pieces), "application/json", headers={"Content-Encoding": "gzip"})


class _HeadersOnDemand:
    """A request's headers, read from its head when first asked for (the file lane's plain answers never ask;
    the request log asks when it is read)."""

    def __init__(self, head, lower=None):
        self._head = head
        self._lower = head.lower() if lower is None else lower
        self._message = None

    def _read(self):
        if self._message is None:
            stream = io.BytesIO(self._head)
            stream.readline()  # the request line
            self._message = read_request_headers(stream)
        return self._message

    def get(self, name, failobj=None):
        # A header that is there starts a line of the head with its name and a colon.
        if self._message is None and b"\n" + name.lower().encode("latin-1") + b":" not in self._lower:
            return failobj
        return self._read().get(name, failobj)

    def __getattr__(self, name):
        return getattr(self._read(), name)

    def __contains__(self, name):
        return name in self._read()

    def __getitem__(self, name):
        return self._read()[name]

    def __iter__(self):
        return iter(self._read())

    def __len__(self):
        return len(self._read())


class _ReadAhead(io.RawIOBase):
    """A connection's bytes that the file lane has read already, then the connection's own."""

    def __init__(self, pending, connection):
        self._pending = memoryview(bytes(pending))
        self._connection = connection

    def readable(self):
        return True

    def readinto(self, buffer):
        if self._pending:
            count = min(len(buffer), len(self._pending))
            buffer[:count] = self._pending[:count]
            self._pending = self._pending[count:]
            return count
        return self._connection.recv_into(buffer)


class FileLane:
    """Serves the answers of the file routes that have their bytes at hand (a sound's content, its preview, a
    picture) for every kept-alive connection on one thread, as it waits for their requests; the first request of
    any other kind (another route, a body, a throttled answer, an armed fault, a request that has not arrived
    whole, HTTP/1.0) hands its connection for good to a thread of its own, which goes on as for any connection.

    A thread per connection costs little per answer, but thousands of small answers over many connections at once
    cost the threads more in passing the interpreter among themselves than in making the answers."""

    PREFIXES = (b"/files/content/", b"/files/preview/", b"/files/image/")
    MOST_AT_ONCE = 256 * 1024
    # The most answers kept for their targets (a pack's download asks for the same few thousand files again).
    ANSWERS_KEPT = 4096

    def __init__(self, server):
        self._server = server
        self._selector = selectors.DefaultSelector()
        self._waker, self._wake = socket.socketpair()
        self._waker.setblocking(False)
        self._wake.setblocking(False)
        self._selector.register(self._waker, selectors.EVENT_READ)
        self._lock = threading.Lock()
        self._added = deque()
        self._connections = {}  # socket -> [address, bytes read and not yet answered, time of the last bytes]
        self._closed = False
        # The answers of routes that say until when theirs stay the same (`kept_until`, a time.time() value) while the
        # state does, by request target: (the state's count of changes, until, path, query, answer).
        self._kept = {}
        # Makes the plain answers (only the lane's thread uses it).
        self._handler = Handler.__new__(Handler)
        self._handler.server = server
        self._handler.client_address = None
        self._thread = threading.Thread(target=self._run, name="file-lane", daemon=True)
        self._thread.start()

    def add(self, connection, address):
        with self._lock:
            if self._closed:
                raise OSError("the lane is closed")
            self._added.append((connection, address))
        self._wake_up()

    def close(self):
        with self._lock:
            self._closed = True
        self._wake_up()
        self._thread.join(5)

    def _wake_up(self):
        try:
            self._wake.send(b"x")
        except OSError:
            pass  # a full pipe wakes the lane as well

    def _run(self):
        timeout = self._server.service.socket_timeout
        look = max(0.05, min(1.0, timeout / 4))
        swept = time.monotonic()
        while True:
            for key, _ in self._selector.select(look):
                if key.fileobj is self._waker:
                    self._take_added()
                else:
                    self._read(key.fileobj)
            with self._lock:
                closed = self._closed
            if closed:
                break
            # A connection silent for the service's time-out is closed, as a connection's thread closes it (looked
            # for once per look, not after every read).
            now = time.monotonic()
            if now - swept >= look:
                swept = now
                for connection, state in list(self._connections.items()):
                    if now - state[2] > timeout:
                        self._drop(connection)
        for connection in list(self._connections):
            self._drop(connection)
        self._selector.close()
        self._waker.close()
        self._wake.close()

    def _take_added(self):
        try:
            while self._waker.recv(4096):
                pass
        except OSError:
            pass
        with self._lock:
            added, self._added = list(self._added), deque()
        for connection, address in added:
            connection.setblocking(False)
            self._connections[connection] = [address, bytearray(), time.monotonic()]
            self._selector.register(connection, selectors.EVENT_READ)

    def _drop(self, connection):
        self._connections.pop(connection, None)
        try:
            self._selector.unregister(connection)
        except (KeyError, ValueError):
            pass
        self._server.shutdown_request(connection)

    def _hand_over(self, connection, pending=b"", unsent=b"", close_after=False):
        address = self._connections.pop(connection)[0]
        self._selector.unregister(connection)
        connection.setblocking(True)
        self._server.hand_over(connection, address, (bytes(pending), unsent, close_after))

    def _read(self, connection):
        state = self._connections.get(connection)
        if state is None:
            return
        try:
            data = connection.recv(65536)
        except (BlockingIOError, InterruptedError):
            return
        except OSError:
            data = b""
        if not data:
            self._drop(connection)
            return
        state[1] += data
        state[2] = time.monotonic()
        try:
            self._answer(connection, state)
        except Exception:  # a bug here must not end the lane, nor leave the peer waiting
            self._server.handle_error(connection, state[0])
            self._drop(connection)

    def _fits(self, head):
        """The request's head in lower case when the request (its line and headers) is one the lane answers, else
        None."""
        line, _, rest = head.partition(b"\r\n")
        words = line.split(b" ")
        if len(words) != 3 or words[0] != b"GET" or words[2] != b"HTTP/1.1" or not words[1].startswith(self.PREFIXES):
            return None
        lower = b"\n" + rest.lower()
        if b"rate=" in words[1] or b"\ncontent-length:" in lower or b"\ntransfer-encoding:" in lower \
                or b"\nexpect:" in lower or lower.count(b"\n") != lower.count(b"\r\n") + 1:
            return None
        service = self._server.service
        if service.test_mode and not service.faults.is_empty():
            return None
        return head.lower()

    def _plain_answer(self, head, lower):
        """(The answer's bytes, whether the connection ends after them) for a request to a route that says it reads
        nothing of a request but its path and query (`plain_file_answer`), made the short way: no headers read, the
        route found once, a kept answer given again for the same target; the answer, its headers and the request log
        are those of the general way. None, with nothing done, for any other request."""
        if b"\nconnection:" in lower:
            return None
        target = head[4: head.find(b"\r\n") - 9].decode("latin-1")
        service = self._server.service
        kept = self._kept.get(target)
        if kept is not None:
            if kept[0] == service.store.changes() and time.time() <= kept[1]:
                request = Request("GET", kept[2], kept[3], _HeadersOnDemand(head, lower), b"")
                service.record(request)
                return self._write_plain(target, kept[4])
            self._kept.pop(target, None)
        split = split_target(target)
        found = service.router.find("GET", split.path)
        if isinstance(found, int) or found[2] or not getattr(found[0], "plain_file_answer", False):
            return None
        route, params, _ = found
        stamp = service.store.changes()
        request = Request("GET", split.path, parse_query(split.query), _HeadersOnDemand(head, lower), b"")
        request.params = params
        service.record(request)
        try:
            response = route(service, request)
        except Exception as error:  # a bug in a route must not take the emulator down
            sys.stderr.write("route error on GET %s: %r\n" % (request.path, error))
            response = error_response(500, "Internal error")
        answered = self._write_plain(target, response)
        until = getattr(response, "kept_until", None)
        if until is not None and response.status == 200 and answered[0] is not None and not answered[1]:
            if len(self._kept) >= self.ANSWERS_KEPT:
                self._kept.clear()
            self._kept[target] = (stamp, until, request.path, request.query, response)
        return answered

    def _write_plain(self, target, response):
        """The answer's bytes and whether the connection ends after them."""
        handler = self._handler
        handler.command, handler.path, handler.request_version = "GET", target, "HTTP/1.1"
        handler.requestline = "GET %s HTTP/1.1" % target
        handler.close_connection = False
        answer = handler.plain_answer(response)
        if answer is None:
            handler.wfile = io.BytesIO()
            handler._send(response)
            answer = handler.wfile.getvalue()
            handler.wfile = None
        return answer, handler.close_connection

    def _answer(self, connection, state):
        buffer = state[1]
        while buffer:
            end = buffer.find(b"\r\n\r\n")
            head = bytes(buffer[:end + 4]) if end >= 0 else None
            lower = self._fits(head) if head is not None else None
            if lower is None:
                self._hand_over(connection, buffer)
                return
            del buffer[:end + 4]
            answered = self._plain_answer(head, lower)
            if answered is None:
                handler = Handler.__new__(Handler)
                handler.request = handler.connection = connection
                handler.client_address = state[0]
                handler.server = self._server
                handler.wfile = io.BytesIO()
                handler.close_connection = True
                handler.rfile = io.BytesIO(head)
                handler.handle_one_request()
                answered = handler.wfile.getvalue(), handler.close_connection
            answer, close_after = answered
            sent = 0
            try:
                if len(answer) <= self.MOST_AT_ONCE:
                    sent = connection.send(answer)
                while sent < len(answer):
                    sent += connection.send(answer[sent: sent + self.MOST_AT_ONCE])
            except (BlockingIOError, InterruptedError):
                pass
            except OSError:
                self._drop(connection)
                return
            if sent < len(answer):
                # A reader slower than the answer: a thread of its own waits for it.
                self._hand_over(connection, buffer, answer[sent:], close_after)
                return
            if close_after:
                self._drop(connection)
                return


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 128

    def __init__(self, port, service):
        self.service = service
        self._handovers = {}
        self._handovers_lock = threading.Lock()
        super().__init__(("127.0.0.1", port), Handler)
        self._lane = FileLane(self)

    def process_request(self, request, client_address):
        # Every connection starts in the file lane, which hands it to a thread of its own when it needs one.
        self._lane.add(request, client_address)

    def hand_over(self, connection, address, handover):
        """Goes on with a connection of the file lane on a thread of its own; `handover` is (the bytes read ahead,
        the rest of an answer to send first, whether the connection ends after that)."""
        with self._handovers_lock:
            self._handovers[connection] = handover
        super().process_request(connection, address)

    def take_handover(self, connection):
        with self._handovers_lock:
            return self._handovers.pop(connection, None)

    def server_close(self):
        self._lane.close()
        super().server_close()

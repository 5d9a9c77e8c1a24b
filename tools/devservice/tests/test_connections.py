"""The emulator as a sturdy peer: silent connections time out, refused bodies end the connection, chunked
bodies are read or refused clearly, and the request log keeps no credentials."""

import json
import os
import re
import socket
import sys
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import server  # noqa: E402
import signing  # noqa: E402
from routes import auth  # noqa: E402
from emulator import RunningEmulator  # noqa: E402


class ConnectionTest(RunningEmulator, unittest.TestCase):
    socket_timeout = 0.5

    def connect(self):
        connection = socket.create_connection(("127.0.0.1", self.port), timeout=10)
        self.addCleanup(connection.close)
        return connection

    def read_all(self, connection):
        """Everything the emulator sends until it closes the connection (the test fails if it never does)."""
        data = b""
        while True:
            piece = connection.recv(65536)
            if not piece:
                return data
            data += piece

    def exchange(self, raw):
        """Sends the bytes, ends the sending side and returns the whole answer."""
        connection = self.connect()
        connection.sendall(raw)
        connection.shutdown(socket.SHUT_WR)
        return self.read_all(connection)

    def read_answers(self, connection, count):
        """`count` answers off a kept-alive connection: (status, headers in lower case, body) each."""
        data, answers = b"", []
        while len(answers) < count:
            end = data.find(b"\r\n\r\n")
            if end >= 0:
                head, rest = data[:end].decode("latin-1").split("\r\n"), data[end + 4:]
                headers = dict(line.lower().split(": ", 1) for line in head[1:])
                length = int(headers["content-length"])
                if len(rest) >= length:
                    answers.append((int(head[0].split()[1]), headers, rest[:length]))
                    data = rest[length:]
                    continue
            piece = connection.recv(65536)
            self.assertTrue(piece, "the connection ended after %d answers" % len(answers))
            data += piece
        return answers, data

    def test_kept_alive_connections_get_file_and_other_answers_in_order(self):
        picture = lambda seed: signing.sign_url("/files/image/16x8/%s.png" % seed)
        get = lambda target, extra=b"": b"GET " + target.encode() + b" HTTP/1.1\r\nHost: a\r\n" + extra + b"\r\n"
        expected = {seed: self.request("GET", picture(seed))[1] for seed in ("a", "b", "c")}
        cases = (
            # (the pieces sent, with a pause between them; the answers' statuses and picture seeds (None: no picture))
            ([get(picture("a")) + get(picture("b"))], [(200, "a"), (200, "b")]),
            ([get(picture("a")), get("/probe"), get(picture("b"))], [(200, "a"), (204, None), (200, "b")]),
            ([get(picture("a")) + get("/probe") + get(picture("c"))], [(200, "a"), (204, None), (200, "c")]),
            ([get(picture("c"))[:20], get(picture("c"))[20:]], [(200, "c")]),
            ([get("/files/image/16x8/a.png")], [(403, None)]),
            ([get(picture("b") + "&rate=100000")], [(200, "b")]),
        )
        for pieces, wanted in cases:
            with self.subTest(pieces=pieces):
                connection = self.connect()
                for piece in pieces:
                    connection.sendall(piece)
                    time.sleep(0.05)
                answers, rest = self.read_answers(connection, len(wanted))
                self.assertEqual(rest, b"")
                for (status, headers, body), (wanted_status, seed) in zip(answers, wanted):
                    self.assertEqual(status, wanted_status)
                    if seed is not None:
                        self.assertEqual(body, expected[seed])
                # Still open for the next request.
                connection.sendall(get(picture("a")))
                self.assertEqual(self.read_answers(connection, 1)[0][0][2], expected["a"])

    def read_raw_answer(self, connection):
        """One whole answer off a kept-alive connection, as sent."""
        data = b""
        while b"\r\n\r\n" not in data:
            piece = connection.recv(65536)
            self.assertTrue(piece, data)
            data += piece
        head, rest = data.split(b"\r\n\r\n", 1)
        length = int(re.search(rb"\r\nContent-Length: (\d+)", head).group(1))
        while len(rest) < length:
            piece = connection.recv(65536)
            self.assertTrue(piece)
            rest += piece
        self.assertEqual(len(rest), length)
        return head + b"\r\n\r\n" + rest

    def test_the_file_lane_answers_as_a_connection_on_its_own_thread(self):
        import content
        row = self.server.service.store.execute(
            "SELECT id, filename FROM sounds WHERE state = 'ready' AND kind != 'folder' AND preview_recipe != '' "
            "ORDER BY id LIMIT 1")[0]
        path = "/files/content/%d/%s" % (row["id"], urllib.parse.quote(row["filename"], safe=""))
        preview = urllib.parse.urlsplit(content.preview_url(self.server.service, row["id"], row["filename"]))
        targets = (
            signing.sign_url(path),
            signing.sign_url(path) + "&x=%41+b&y",
            signing.sign_url("/files/content/%d/other.wav" % row["id"]),
            signing.sign_url("/files/content/999999999/x.wav"),
            signing.sign_url(path, lifetime=-10),
            path,
            path + "?expires=1&signature=0",
            preview.path + "?" + preview.query,
            signing.sign_url("/files/image/8x4/seed.png"),
        )
        header_sets = (b"Host: 127.0.0.1:5\r\nUser-Agent: curl/7.88.1\r\nAccept: */*\r\n",
                       b"Host: a\r\nAccept: */*\r\nOrigin: client\r\n")
        undated = lambda answer: re.sub(rb"\r\nDate: [^\r]*\r\n", b"\r\nDate: -\r\n", answer)
        for target in targets:
            for headers in header_sets:
                with self.subTest(target=target, headers=headers):
                    request = b"GET " + target.encode() + b" HTTP/1.1\r\n" + headers + b"\r\n"
                    in_lane = self.connect()
                    in_lane.sendall(request)
                    from_lane = self.read_raw_answer(in_lane)
                    on_thread = self.connect()
                    on_thread.sendall(b"GET /probe HTTP/1.1\r\nHost: a\r\n\r\n")
                    self.assertTrue(self.read_raw_answer(on_thread).startswith(b"HTTP/1.1 204"))
                    on_thread.sendall(request)
                    from_thread = self.read_raw_answer(on_thread)
                    self.assertEqual(undated(from_lane), undated(from_thread))
                    logged = json.loads(self.request("GET", "/_test/requests")[1])
                    for entry in logged:
                        entry.pop("time")
                    # The lane's request, the probe, the same request on the probe's thread, this look at the log.
                    self.assertEqual(logged[-4], logged[-2])
                    self.assertEqual(logged[-3]["path"], "/probe")
                    self.assertEqual(logged[-4]["path"], urllib.parse.urlsplit(target).path)

    def test_a_file_answer_is_given_again_only_while_its_address_and_the_state_hold(self):
        store = self.server.service.store
        row = store.execute("SELECT id, filename FROM sounds WHERE state = 'ready' AND kind != 'folder' "
                            "ORDER BY id LIMIT 1")[0]
        path = "/files/content/%d/%s" % (row["id"], urllib.parse.quote(row["filename"], safe=""))
        target = signing.sign_url(path, lifetime=2)
        expires = int(urllib.parse.parse_qs(urllib.parse.urlsplit(target).query)["expires"][0])
        undated = lambda answer: re.sub(rb"\r\nDate: [^\r]*\r\n", b"\r\nDate: -\r\n", answer)

        def ask(headers=b"Host: a\r\n"):
            connection = self.connect()
            connection.sendall(b"GET " + target.encode() + b" HTTP/1.1\r\n" + headers + b"\r\n")
            return undated(self.read_raw_answer(connection))

        first = ask()
        self.assertTrue(first.startswith(b"HTTP/1.1 200"), first[:40])
        self.assertEqual(ask(b"Host: b\r\nAccept: */*\r\n"), first)
        logged = json.loads(self.request("GET", "/_test/requests")[1])
        self.assertEqual([entry["headers"] for entry in logged[-3:-1]], [{"Host": "a"}, {"Host": "b", "Accept": "*/*"}])
        self.assertEqual(logged[-3]["query"], logged[-2]["query"])

        store.execute("UPDATE sounds SET filename = ? WHERE id = ?", ("renamed.wav", row["id"]))
        self.assertTrue(ask().startswith(b"HTTP/1.1 404"))
        store.execute("UPDATE sounds SET filename = ? WHERE id = ?", (row["filename"], row["id"]))
        self.assertEqual(ask(), first)

        while time.time() <= expires:
            time.sleep(0.05)
        self.assertTrue(ask().startswith(b"HTTP/1.1 403"))

    def test_a_file_answer_asked_to_close_closes(self):
        target = signing.sign_url("/files/image/4x4/z.png").encode()
        for raw in (b"GET " + target + b" HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n",
                    b"GET " + target + b" HTTP/1.0\r\n\r\n"):
            with self.subTest(raw=raw):
                connection = self.connect()
                connection.sendall(raw)
                started = time.monotonic()
                answer = self.read_all(connection)
                self.assertLess(time.monotonic() - started, 0.4)
                self.assertTrue(answer.startswith(b"HTTP/1.0 200") or answer.startswith(b"HTTP/1.1 200"), answer[:40])

    def test_silent_connections_are_closed(self):
        for partial in (b"", b"GET /probe HT", b"POST /_test/echo/x HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc"):
            connection = self.connect()
            connection.sendall(partial)
            started = time.monotonic()
            self.read_all(connection)
            self.assertLess(time.monotonic() - started, 5, partial)

    def test_refused_bodies_end_the_connection(self):
        cases = (
            (b"Content-Length: %d\r\n" % (server.MAX_BODY + 1), b"413"),
            (b"Content-Length: abc\r\n", b"400"),
            (b"Content-Length: -5\r\n", b"400"),
            (b"Transfer-Encoding: gzip\r\n", b"501"),
        )
        for header, status in cases:
            # The rest would be read as a second request if the connection stayed open.
            answer = self.exchange(b"POST /_test/echo/x HTTP/1.1\r\nHost: a\r\n" + header + b"\r\n"
                                   b"GET /probe HTTP/1.1\r\nHost: a\r\n\r\n")
            self.assertTrue(answer.startswith(b"HTTP/1.1 " + status), answer[:80])
            self.assertIn(b"Connection: close", answer)
            self.assertEqual(answer.count(b"HTTP/1.1 "), 1, answer)

    def test_each_route_takes_only_the_body_it_needs(self):
        # Refused from the headers, before any of the body is read: the answer comes at once.
        cases = (
            (b"POST", b"/api/v3/users/auth/login", auth.SIGN_IN_BODY + 1),
            (b"POST", b"/api/v3/sounds/content/personal", server.DEFAULT_BODY + 1),
            (b"GET", b"/probe", server.NO_BODY + 1),
            (b"POST", b"/no/such/route", server.NO_BODY + 1),
        )
        for method, path, length in cases:
            answer = self.exchange(b"%s %s HTTP/1.1\r\nHost: a\r\nContent-Length: %d\r\n\r\n" % (method, path, length))
            self.assertTrue(answer.startswith(b"HTTP/1.1 413"), (path, answer[:80]))
            self.assertIn(b"Connection: close", answer)
        # A chunked body is stopped where it passes the route's limit.
        chunk = b"x" * 4096
        body = b"".join(b"1000\r\n" + chunk + b"\r\n" for _ in range(auth.SIGN_IN_BODY // 4096 + 1)) + b"0\r\n\r\n"
        answer = self.exchange(b"POST /api/v3/users/auth/login HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n"
                               + body)
        self.assertTrue(answer.startswith(b"HTTP/1.1 413"), answer[:80])

    def test_chunked_bodies_are_read_or_refused(self):
        answer = self.exchange(b"POST /_test/echo/x HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n"
                               b"Connection: close\r\n\r\n"
                               b"5\r\nhello\r\n7;ext=1\r\n, world\r\n0\r\nX-Trailer: 1\r\n\r\n")
        self.assertTrue(answer.startswith(b"HTTP/1.1 200"), answer[:80])
        self.assertEqual(json.loads(answer.split(b"\r\n\r\n", 1)[1])["body"], "hello, world")

        for body in (b"zz\r\nhello\r\n0\r\n\r\n", b"5\r\nhelloXX0\r\n\r\n", b"5\r\nhel"):
            answer = self.exchange(b"POST /_test/echo/x HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n" + body)
            self.assertTrue(answer.startswith(b"HTTP/1.1 400"), (body, answer[:80]))
            self.assertIn(b"Connection: close", answer)

    def test_request_log_keeps_no_credentials(self):
        self.request("GET", "/probe?password=pw-1&page=2&signature=sig-1",
                     headers={"Authorization": "Bearer tok-1", "Cookie": "s=cookie-1", "X-Api-Token": "tok-2",
                              "Accept": "application/json"})
        status, data = self.request("GET", "/_test/requests")
        self.assertEqual(status, 200)
        for secret in (b"pw-1", b"sig-1", b"tok-1", b"tok-2", b"cookie-1"):
            self.assertNotIn(secret, data)
        recorded = json.loads(data)[0]
        self.assertEqual(recorded["headers"]["Authorization"], "[redacted]")
        self.assertEqual(recorded["headers"]["Accept"], "application/json")
        self.assertEqual(recorded["query"], {"password": ["[redacted]"], "page": ["2"], "signature": ["[redacted]"]})


if __name__ == "__main__":
    unittest.main()

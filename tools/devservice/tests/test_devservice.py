"""What the client's tests cannot see of the emulator: stored secrets, path containment, rule handling."""

import http.client
import json
import os
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import devservice  # noqa: E402
import environment  # noqa: E402
import signing  # noqa: E402
import store  # noqa: E402
import template  # noqa: E402
from emulator import TEMPLATE_DIR, RunningEmulator  # noqa: E402
from faults import FaultTable  # noqa: E402

EMULATOR = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "devservice.py")


class EmulatorTest(RunningEmulator, unittest.TestCase):
    def login(self, email="demo@velkora.example", password="harbex-demo"):
        body = urllib.parse.urlencode({"email": email, "password": password})
        return self.request("POST", "/api/v3/users/auth/login", body,
                            {"Content-Type": "application/x-www-form-urlencoded"})

    def test_secrets_are_stored_hashed(self):
        status, data = self.login()
        self.assertEqual(status, 200)
        token = json.loads(data)["token"]
        raw = open(os.path.join(self.folder.name, "devservice.sqlite"), "rb").read()
        for secret in (b"harbex-demo", token.encode()):
            self.assertNotIn(secret, raw)
        rows = sqlite3.connect(os.path.join(self.folder.name, "devservice.sqlite")).execute(
            "SELECT password_hash FROM users").fetchall()
        self.assertTrue(all(len(row[0]) == 32 for row in rows))

    def test_test_mode_hashes_with_few_rounds_and_starts_from_the_template(self):
        self.assertEqual(self.server.service.store.password_iterations, store.TEST_PBKDF2_ITERATIONS)
        path = template.ensure(TEMPLATE_DIR, store.TEST_PBKDF2_ITERATIONS, "small")  # made by setUp already

        def hashes(path):
            connection = sqlite3.connect(path)
            try:
                return connection.execute("SELECT email, password_hash FROM users ORDER BY id").fetchall()
            finally:
                connection.close()

        # A copy, not a new seeding: the salted hashes are the template's own.
        self.assertEqual(hashes(os.path.join(self.folder.name, "devservice.sqlite")), hashes(path))
        self.assertEqual(self.login()[0], 200)

    def test_sound_rows_are_kept_over_sign_ins_and_read_again_after_a_write(self):
        service = self.server.service
        sound_id = service.store.execute("SELECT id FROM sounds ORDER BY id LIMIT 1")[0]["id"]
        query = ("SELECT * FROM sounds WHERE id = ?", (sound_id,))
        first = service.store.cached_row(*query)
        self.assertEqual(self.login()[0], 200)
        self.assertIs(service.store.cached_row(*query), first)
        service.store.execute("UPDATE sounds SET title = ? WHERE id = ?", ("Renamed", sound_id))
        self.assertEqual(service.store.cached_row(*query)["title"], "Renamed")
        service.store.execute("DELETE FROM sessions")
        self.assertIsNot(service.store.cached_row(*query), first)

    def test_bearer_header_with_or_without_blank(self):
        token = json.loads(self.login()[1])["token"]
        for header in ("Bearer " + token, "Bearer" + token):
            status, _ = self.request("GET", "/api/v3/users/auth/me", headers={"Authorization": header})
            self.assertEqual(status, 200, header)
        self.assertEqual(self.login(password="nope")[0], 401)
        self.assertEqual(self.login(email="nobody@velkora.example")[0], 401)

    def test_static_files_stay_inside_their_folder(self):
        os.makedirs(os.path.join(self.folder.name, "files"))
        with open(os.path.join(self.folder.name, "files", "a.bin"), "wb") as stream:
            stream.write(b"abc")
        self.assertEqual(self.request("GET", signing.sign_url("/files/static/a.bin")), (200, b"abc"))
        # Even with a valid signature nothing outside the folder is served.
        for path in ("/files/static/../devservice.sqlite", "/files/static/%2e%2e/devservice.sqlite",
                     "/files/static//etc/passwd"):
            self.assertEqual(self.request("GET", signing.sign_url(path))[0], 404, path)

    def test_static_file_without_its_length(self):
        os.makedirs(os.path.join(self.folder.name, "files"))
        with open(os.path.join(self.folder.name, "files", "b.bin"), "wb") as stream:
            stream.write(b"x" * 1000)
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        url = urllib.parse.urlsplit(signing.sign_url("/files/static/b.bin"))
        connection.request("GET", url.path + "?" + url.query + "&length=none")
        answer = connection.getresponse()
        self.assertIsNone(answer.getheader("Content-Length"))
        self.assertEqual(answer.read(), b"x" * 1000)
        connection.close()

    def test_environment_lists_every_endpoint_in_order(self):
        config = json.loads(environment.render("http://127.0.0.1:1/"))
        self.assertEqual(list(config["endpoints"]), [key for key, _, _ in environment.ENDPOINTS])
        self.assertEqual(config["apiURL"], "http://127.0.0.1:1/api/v3/")
        self.assertEqual(config["endpoints"]["rateSound"], {"Type": "PUT", "Route": "sounds/$/rate/$"})

    def test_fault_rules(self):
        table = FaultTable()
        table.add({"path": "/a/*", "method": "GET", "status": 500, "times": 2})
        self.assertIsNone(table.take("POST", "/a/b"))
        self.assertEqual(table.take("GET", "/a/b")["status"], 500)
        self.assertEqual(table.take("GET", "/a/c")["status"], 500)
        self.assertIsNone(table.take("GET", "/a/b"))
        with self.assertRaises(ValueError):
            table.add({"path": "/x"})
        # A "*" inside the path stands for any run of characters too.
        table.add({"path": "/s/*/folder/*", "status": 404})
        self.assertIsNone(table.take("GET", "/s/1"))
        self.assertEqual(table.take("GET", "/s/%5B1%5D/folder/2")["status"], 404)

    def test_cut_short_answer_is_incomplete(self):
        self.request("POST", "/_test/faults", json.dumps({"path": "/files/gen/1000/x", "truncate": True}))
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        connection.request("GET", signing.sign_url("/files/gen/1000/x"))
        response = connection.getresponse()
        self.assertEqual((response.status, response.getheader("Content-Length")), (200, "1000"))
        with self.assertRaises(http.client.IncompleteRead):
            response.read()

    def test_an_answer_without_end_comes_after_the_route_has_handled_the_request(self):
        for rule, least, most in (({"endless": True}, 1024 * 1024, None), ({"trickle": 2}, 2, 8)):
            with self.subTest(rule=rule):
                self.request("POST", "/_test/faults", json.dumps(dict(rule, path="/_test/echo/*", times=1)))
                connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
                connection.request("GET", "/_test/echo/x")
                response = connection.getresponse()
                self.assertEqual(response.status, 200)  # the route's own status
                self.assertIsNone(response.getheader("Content-Length"))
                received, started = b"", time.monotonic()
                while len(received) < least:
                    piece = response.read1(65536)
                    self.assertTrue(piece, "the answer ended")
                    received += piece
                if most is not None:
                    # About two bytes a second: the first second's two, then two more a second.
                    while time.monotonic() - started < 1.5:
                        received += response.read1(65536)
                    self.assertLessEqual(len(received), most)
                connection.close()
        table = FaultTable()
        for wrong in (0, -1, "2", 2 * 1024 ** 2):
            with self.assertRaises(ValueError):
                table.add({"path": "/x", "trickle": wrong})

    def test_a_held_answer_comes_once_released_after_the_route_handled_the_request(self):
        self.request("POST", "/_test/faults", json.dumps({"path": "/_test/echo/*", "answer_held": True, "times": 1}))
        self.request("DELETE", "/_test/requests")
        answers = []
        reader = threading.Thread(target=lambda: answers.append(self.request("GET", "/_test/echo/held")[0]))
        reader.start()
        # Handled (logged), then held for as long as the test likes.
        while not any(r["path"] == "/_test/echo/held" for r in json.loads(self.request("GET", "/_test/requests")[1])):
            time.sleep(0.01)
        self.assertEqual(self.request("GET", "/_test/echo/free")[0], 200)  # the rule held one answer only
        self.assertEqual(answers, [])
        self.request("POST", "/_test/faults/release")
        reader.join()
        self.assertEqual(answers, [200])

    def test_request_log_keeps_form_bodies(self):
        self.request("DELETE", "/_test/requests")
        self.request("POST", "/api/v3/sounds/content/personal", "page=2&title=&",
                     {"Content-Type": "application/x-www-form-urlencoded"})
        self.request("POST", "/api/v3/sounds/content/personal", "x" * 70000)
        self.request("PUT", "/files/upload/none", b"RIFF\x10\x00\x00\x00WAVE")
        _, body = self.request("GET", "/_test/requests")
        logged = json.loads(body)
        self.assertEqual(logged[0]["path"], "/api/v3/sounds/content/personal")
        self.assertEqual(logged[0]["body"], "page=2&title=&")
        self.assertIsNone(logged[1]["body"])
        self.assertEqual(logged[2]["method"], "PUT")
        self.assertIsNone(logged[2]["body"])  # a binary body is not logged as text

    def test_request_log_redacts_secret_form_fields(self):
        self.request("DELETE", "/_test/requests")
        self.request("POST", "/api/v3/users/auth/login", "email=a%40b.example&password=s%26cret&",
                     {"Content-Type": "application/x-www-form-urlencoded"})
        _, body = self.request("GET", "/_test/requests")
        logged = json.loads(body)[0]["body"]
        self.assertNotIn("s%26cret", logged)
        self.assertIn("email=a%40b.example", logged)

    def test_a_reader_that_forgets_what_it_reads_misses_no_request_that_comes_meanwhile(self):
        # Requests keep coming while the reader takes the log away again and again: each one is read exactly once.
        import threading
        self.request("DELETE", "/_test/requests")
        count = 150
        sender = threading.Thread(target=lambda: [self.request("GET", "/_test/echo/%d" % i) for i in range(count)])
        sender.start()
        read = []

        def take():
            status, body = self.request("DELETE", "/_test/requests")
            self.assertEqual(status, 200)
            read.extend(entry["path"] for entry in json.loads(body) if entry["path"].startswith("/_test/echo/"))

        while sender.is_alive():
            take()
        sender.join()
        take()
        self.assertEqual(read, ["/_test/echo/%d" % i for i in range(count)])
        self.assertEqual([e for e in json.loads(self.request("GET", "/_test/requests")[1])
                          if e["path"].startswith("/_test/echo/")], [])


class ProductionModeTest(RunningEmulator, unittest.TestCase):
    test_mode = False

    def test_test_routes_are_absent_without_test_option(self):
        status, _ = self.request("POST", "/_test/faults", json.dumps({"path": "/probe", "status": 500}))
        self.assertEqual(status, 404)

    def test_passwords_are_hashed_at_full_strength(self):
        self.assertEqual(self.server.service.store.password_iterations, store.PBKDF2_ITERATIONS)


class DataFolderTest(unittest.TestCase):
    def test_a_folder_keeps_the_rounds_it_was_made_with(self):
        with tempfile.TemporaryDirectory() as folder:
            made = devservice.make_server(folder, 0, test_mode=True, quiet=True)
            made.server_close()
            made.service.store.close()
            reopened = devservice.make_server(folder, 0, test_mode=False, quiet=True)
            reopened.server_close()
            self.assertEqual(reopened.service.store.password_iterations, store.TEST_PBKDF2_ITERATIONS)
            self.assertIsNotNone(reopened.service.store.check_credentials("demo@velkora.example", "harbex-demo"))
            reopened.service.store.close()


def process_gone(pid):
    """True once the process has ended (an unreaped zombie counts as ended)."""
    try:
        with open("/proc/%d/stat" % pid) as stream:
            return stream.read().rsplit(")", 1)[1].split()[0] == "Z"
    except FileNotFoundError:
        return True


class ParentDeathTest(unittest.TestCase):
    # Starts the emulator, prints its process id and waits for it.
    PARENT = "import subprocess, sys; child = subprocess.Popen(sys.argv[1:]); print(child.pid, flush=True); child.wait()"

    def test_exits_when_the_process_that_started_it_is_killed(self):
        with tempfile.TemporaryDirectory() as folder:
            parent = subprocess.Popen([sys.executable, "-c", self.PARENT, sys.executable, EMULATOR, "--data", folder,
                                       "--test", "--quiet", "--template", TEMPLATE_DIR], stdout=subprocess.PIPE)
            child = int(parent.stdout.readline())
            try:
                deadline = time.monotonic() + 20
                while not os.path.exists(os.path.join(folder, "port")) and time.monotonic() < deadline:
                    time.sleep(0.02)
                self.assertTrue(os.path.exists(os.path.join(folder, "port")))
                self.assertFalse(process_gone(child))

                parent.kill()
                parent.wait()
                parent.stdout.close()
                deadline = time.monotonic() + 10
                while not process_gone(child) and time.monotonic() < deadline:
                    time.sleep(0.02)
                self.assertTrue(process_gone(child))
            finally:
                if not process_gone(child):
                    os.kill(child, 9)


class KeptAnswersTest(unittest.TestCase):
    """A kept answer is given again only while the state, the recorded item changes and its age allow."""

    def test_answers_are_made_again_when_anything_they_depend_on_changed(self):
        import server

        class Rows:
            written = 0

            def changes(self):
                return self.written

        rows, faults = Rows(), FaultTable()
        service = server.Service(rows, None, faults, True, "")
        made = []

        def make(status=200):
            made.append(status)
            return server.Response(status, b"answer %d" % len(made))

        first = service.kept_answer("k", make)
        again = service.kept_answer("k", make)
        self.assertEqual((first.body, again.body, len(made)), (b"answer 1", b"answer 1", 1))
        again.headers["Connection"] = "close"  # what one request does to its answer stays with it
        self.assertEqual(service.kept_answer("k", make).headers, {})
        self.assertEqual(service.kept_answer("other", make).body, b"answer 2")

        steps = (
            ("a row written", lambda: setattr(rows, "written", rows.written + 1)),
            ("an item change", lambda: faults.change_item({"id": 5, "set": {"name": "x"}})),
            ("the item changes cleared", faults.clear),
        )
        for name, step in steps:
            with self.subTest(step=name):
                before = len(made)
                step()
                self.assertEqual(service.kept_answer("k", make).body, b"answer %d" % (before + 1))
                self.assertEqual(service.kept_answer("k", make).body, b"answer %d" % (before + 1))

        service.ANSWER_AGE = 0
        before = len(made)
        service.kept_answer("k", make)
        self.assertEqual(len(made), before + 1)

        service.ANSWER_AGE = 60
        for _ in range(2):
            self.assertEqual(service.kept_answer("refused", lambda: make(404)).status, 404)
        self.assertEqual(made[-2:], [404, 404])


class PlainFormsTest(unittest.TestCase):
    """The short ways the emulator takes for the plain forms clients send give what the general ones give."""

    HEADER_BLOCKS = [
        b"Host: 127.0.0.1:5\r\nUser-Agent: curl/7.88.1\r\nAccept: */*\r\n\r\n",
        b"Host:x\r\nA:  b c \r\nB:\tc\t\r\nEmpty:\r\n\r\n",
        b"A: b\r\n c\r\n\td\r\nE: f\r\n\r\n",          # folded lines
        b"A: b\nB: c\n\n",                               # bare line feeds
        b"A: b\r\nA: c\r\na: d\r\n\r\n",                 # repeated names, any case
        b"A: \xe9t\xe9\r\n\r\n",                          # Latin-1 bytes
        b"A: b\r\n\r\nthe body",                          # the body stays in the stream
        # Left to the general parser: each must come out as it says.
        b"bad line\r\nA: b\r\n\r\n", b"From x\r\n\r\n", b" lead\r\nA: b\r\n\r\n", b"A: b\rc\r\n\r\n",
        b"X y: z\r\n\r\n", b": v\r\nA: b\r\n\r\n", b"A: b", b"",
    ]

    def test_request_headers_read_as_the_standard_parser_reads_them(self):
        import io
        import server
        for block in self.HEADER_BLOCKS:
            with self.subTest(block=block):
                ours, theirs = io.BufferedReader(io.BytesIO(block)), io.BufferedReader(io.BytesIO(block))
                mine, standard = server.read_request_headers(ours), http.client.parse_headers(theirs)
                self.assertEqual(mine.items(), standard.items())
                self.assertEqual(mine.get_all("a"), standard.get_all("a"))
                for name in ("a", "A", "host", "Content-Length", "missing"):
                    self.assertEqual(mine.get(name), standard.get(name), name)
                    self.assertEqual(mine.get(name, "none"), standard.get(name, "none"), name)
                self.assertEqual(ours.read(), theirs.read())
        too_many = b"".join(b"H%d: v\r\n" % i for i in range(101)) + b"\r\n"
        with self.assertRaises(http.client.HTTPException):
            server.read_request_headers(io.BufferedReader(io.BytesIO(too_many)))

    def test_request_targets_split_as_urlsplit_splits_them(self):
        import server
        for target in ("/a/b?x=1&y=2", "/a", "/a?", "/a/b%20c?q=%2F", "/?a#f", "//x/y?z", "http://h/p?q", "/a;p?q",
                       "/a?b?c", "/files/static//etc/passwd"):
            with self.subTest(target=target):
                mine, general = server.split_target(target), urllib.parse.urlsplit(target)
                self.assertEqual((mine.path, mine.query), (general.path, general.query))

    def test_queries_read_as_parse_qs_reads_them(self):
        import server
        for query in ("", "a=1&b=2", "a=1&a=2&b", "a&&b=&=c&", "expires=1767225600&signature=" + "ab" * 32,
                      "a=x=y", "a=%2F&b=c+d", "a+b=1", "%zz=1", "a=%C3%A9", "a=1;b=2", "&", "=", "a=\xe9", " a = b & c"):
            with self.subTest(query=query):
                self.assertEqual(server.parse_query(query), urllib.parse.parse_qs(query, keep_blank_values=True))

    def test_plain_answers_are_written_as_the_general_way_writes_them(self):
        import io
        import re
        import server

        class Service:
            quiet = True

        class Server:
            service = Service()

        def handler():
            made = server.Handler.__new__(server.Handler)
            made.server, made.wfile, made.close_connection = Server(), io.BytesIO(), False
            made.command, made.path, made.request_version = "GET", "/files/x?y=1", "HTTP/1.1"
            made.requestline = "GET /files/x?y=1 HTTP/1.1"
            return made

        def undated(answer):
            return re.sub(rb"\r\nDate: [^\r]*\r\n", b"\r\nDate: -\r\n", answer)

        big = b"x" * (server.SINGLE_WRITE + 1)
        cases = (
            # (the answer, whether it is made the short way)
            (server.Response(200, b"\x00\x01 bytes", "application/octet-stream"), True),
            (server.Response(200, b"", "audio/ogg"), True),
            (server.error_response(403, "The signature does not match"), True),
            (server.error_response(404, "Not found"), True),
            (server.Response(299, b"odd", "text/plain"), True),
            (server.Response(200, b"x" * server.SINGLE_WRITE, "image/png"), True),
            (server.Response(200, big, "image/png"), False),
            (server.Response(200, b"a", "text/plain", headers={"Connection": "close"}), False),
            (server.Response(200, b"a", "text/plain", headers={"Content-Encoding": "gzip"}), False),
            (server.Response(204, b"never sent"), False),
            (server.Response(304, b""), False),
            (server.Response(200, b"ab", "text/plain", stream=lambda write: write(b"ab"), length=2), False),
            (server.Response(200, b"abc", "text/plain", length=2), False),
            (server.Response(200, b"a", "text/pl\u00e4in"), True),
        )
        for response, short in cases:
            with self.subTest(status=response.status, headers=response.headers, length=response.length):
                general = handler()
                general._send(response)
                plain = handler().plain_answer(response)
                if short:
                    self.assertEqual(undated(plain), undated(general.wfile.getvalue()))
                else:
                    self.assertIsNone(plain)
        # A content type the head cannot carry is left to the general way, which refuses it.
        unwritable = server.Response(200, b"a", "text/\u20ac")
        self.assertIsNone(handler().plain_answer(unwritable))
        with self.assertRaises(UnicodeEncodeError):
            handler()._send(unwritable)

    def test_signatures_are_the_keyed_hashes_of_path_and_expiry(self):
        import hashlib
        import hmac
        for path, expires in (("/files/content/3/a%20b.wav", 1767225600), ("/files/x", 0), ("/caf\u00e9/\u20ac", 5)):
            with self.subTest(path=path):
                message = ("%s\n%d" % (path, expires)).encode("utf-8")
                self.assertEqual(signing._signature(path, expires),
                                 hmac.new(signing._KEY, message, hashlib.sha256).hexdigest())

    def test_addresses_without_a_query_are_signed_as_any_other(self):
        def general(url, expires):
            split = urllib.parse.urlsplit(url)
            query = [(name, value) for name, value in urllib.parse.parse_qsl(split.query, keep_blank_values=True)
                     if name not in (signing.EXPIRES, signing.SIGNATURE)]
            query += [(signing.EXPIRES, str(expires)), (signing.SIGNATURE, signing._signature(split.path, expires))]
            return urllib.parse.urlunsplit((split.scheme, split.netloc, split.path, urllib.parse.urlencode(query), ""))

        for url in ("http://127.0.0.1:5/files/content/3/a%20b.wav", "/files/x", "http://h:1", "http://h:1/",
                    "http://h/p?q=1", "http://h/p?signature=x&expires=1", "http://h/p#f", "files/rel",
                    "/files/static//etc/passwd", "//h/p", "http://h//a//b", "HTTP://h/p", " /a"):
            with self.subTest(url=url):
                self.assertEqual(signing.sign_url(url, 60, now=1000), general(url, 1060))
                self.assertIsNone(signing.verify(urllib.parse.urlsplit(signing.sign_url(url, 60)).path,
                                                 urllib.parse.parse_qs(urllib.parse.urlsplit(
                                                     signing.sign_url(url, 60)).query)))


if __name__ == "__main__":
    unittest.main()

"""scripts/support/start-devservice, as `scripts/run` uses it: a second start on the data folder of an emulator
that runs ends at once with status 3 and leaves the running emulator, its port and ready files alone; once the
first has ended, a start on the same port works again. The running emulator keeps no ended child of the start
(the writer of the ready file). An emulator told to end, once or many times, while it starts
or while it serves, ends and writes nothing to its error output."""

import http.client
import json
import os
import signal
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.request

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
START = os.path.join(SOURCE, "scripts", "support", "start-devservice")


def wait_for(condition, timeout):
    """Waits (bounded) until the condition holds; its last answer."""
    deadline = time.monotonic() + timeout
    while not condition() and time.monotonic() < deadline:
        time.sleep(0.05)
    return condition()


class EmulatorStarts(unittest.TestCase):
    """Starts emulators through start-devservice on a data folder of the test's own; ends those left running."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="vt-start-devservice-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.data = os.path.join(self.folder, "data")
        self.properties = os.path.join(self.folder, "properties")
        self.processes = []

    def tearDown(self):
        for process in self.processes:
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait(10)
            process.stderr.close()

    def start(self, port=0, catalogue="none"):
        process = subprocess.Popen([START, self.data, self.properties, "--test", "--quiet", "--catalogue", catalogue,
                                    "--port", str(port)], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.processes.append(process)
        return process

    def read(self, name):
        with open(os.path.join(self.data, name), "rb") as file:
            return file.read()

    def answers(self, port):
        try:
            with urllib.request.urlopen("http://127.0.0.1:%d/probe" % port, timeout=10) as answer:
                return answer.status < 500
        except urllib.error.HTTPError as error:
            return error.code < 500
        except OSError:
            return False

    def ready_stamp(self):
        try:
            return os.stat(os.path.join(self.data, "ready")).st_mtime_ns
        except FileNotFoundError:
            return None

    def start_first(self, port=0):
        """Starts an emulator and waits until it has written its ready file (a new one where an ended emulator's is
        still there)."""
        stale = self.ready_stamp()
        first = self.start(port)
        self.assertTrue(wait_for(lambda: first.poll() is not None or self.ready_stamp() not in (None, stale), 120),
                        "the emulator did not start")
        self.assertIsNone(first.poll(), first.stderr.read().decode() if first.poll() is not None else "")
        return first


class SecondStartTest(EmulatorStarts):
    def test_a_second_start_leaves_the_running_emulator_and_its_files_alone(self):
        first = self.start_first()
        port_file, ready = self.read("port"), self.ready_stamp()
        port = int(port_file)
        self.assertTrue(self.answers(port))

        for asked in (port, 0):
            with self.subTest(port=asked):
                second = self.start(asked)
                try:
                    code = second.wait(60)
                except subprocess.TimeoutExpired:
                    self.fail("the second start did not end")
                self.assertEqual(code, 3)
                self.assertIn("already runs", second.stderr.read().decode())
                self.assertEqual(self.read("port"), port_file)
                self.assertEqual(self.ready_stamp(), ready)
                self.assertIsNone(first.poll())
                self.assertTrue(self.answers(port))

        # Once the first has ended, the data folder is free again, on the same port.
        first.terminate()
        first.wait(30)
        third = self.start_first(port)
        self.assertEqual(int(self.read("port")), port)
        self.assertTrue(self.answers(port))
        third.terminate()
        third.wait(30)


def children(pid):
    """The states of the processes whose parent is `pid` ("Z" for one that ended and was not waited for)."""
    states = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except (OSError, IndexError):
            continue
        if int(fields[1]) == pid:
            states.append(fields[0])
    return states


class ChildrenTest(EmulatorStarts):
    def test_the_running_emulator_keeps_no_ended_child(self):
        # Once ready, whatever the start left behind has ended or ends: none of it stays a zombie of the emulator.
        emulator = self.start_first()
        self.assertTrue(wait_for(lambda: all(state == "Z" for state in children(emulator.pid)), 60),
                        "a child of the emulator goes on running: %s" % children(emulator.pid))
        self.assertEqual(children(emulator.pid), [])
        self.assertIsNone(emulator.poll())


class EndTest(EmulatorStarts):
    def end(self, emulator):
        """Tells the emulator to end again and again (the run command's own SIGTERM is followed by the parent
        watch's) until it has ended (bounded); its status and error output."""
        deadline = time.monotonic() + 60
        while emulator.poll() is None and time.monotonic() < deadline:
            emulator.send_signal(signal.SIGTERM)
            time.sleep(0.0002)
        try:
            emulator.wait(max(0.0, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            self.fail("the emulator did not end")
        return emulator.returncode, emulator.stderr.read().decode()

    def hold_answers(self, port):
        """Keeps the emulator busy: an answer without end that a reader takes as fast as it comes, and kept-alive
        connections at rest."""
        connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
        self.addCleanup(connection.close)
        connection.request("POST", "/_test/faults", body=json.dumps({"path": "/_test/echo/*", "endless": True}),
                           headers={"Content-Type": "application/json"})
        added = connection.getresponse()
        added.read()
        self.assertEqual(added.status, 200)
        connection.request("GET", "/_test/echo/held")
        endless = connection.getresponse()
        for _ in range(8):
            resting = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
            self.addCleanup(resting.close)
            resting.request("GET", "/probe")
            resting.getresponse().read()
        read = [0]

        def read_until_closed():
            try:
                while endless.read1(65536):
                    read[0] += 1
            except (OSError, http.client.HTTPException):
                pass

        threading.Thread(target=read_until_closed, daemon=True).start()
        self.assertTrue(wait_for(lambda: read[0] > 0, 30), "the answer did not start")

    def test_the_emulator_ends_quietly_whatever_it_is_doing(self):
        for doing in ("starting", "serving"):
            with self.subTest(doing=doing):
                shutil.rmtree(self.data, True)
                if doing == "starting":
                    # A new data folder: the emulator makes and seeds its state before it listens.
                    emulator = self.start(catalogue="small")
                    self.assertTrue(wait_for(lambda: emulator.poll() is not None or os.path.exists(
                        os.path.join(self.data, "devservice.sqlite")), 60), "the emulator did not start")
                else:
                    emulator = self.start_first()
                    self.hold_answers(int(self.read("port")))
                code, errors = self.end(emulator)
                self.assertEqual(errors, "")
                # A request that comes once the interpreter has given the signals back, as it ends, ends the
                # process as the system does.
                self.assertIn(code, (0, -signal.SIGTERM))


if __name__ == "__main__":
    unittest.main()

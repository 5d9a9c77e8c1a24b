"""scripts/support/start-devservice, as `scripts/run` uses it: a second start on the data folder of an emulator
that runs ends at once with status 3 and leaves the running emulator, its port and ready files alone; once the
first has ended, a start on the same port works again."""

import os
import shutil
import subprocess
import sys
import tempfile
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


class SecondStartTest(unittest.TestCase):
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

    def start(self, port=0):
        process = subprocess.Popen([START, self.data, self.properties, "--test", "--quiet", "--catalogue", "none",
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


if __name__ == "__main__":
    unittest.main()

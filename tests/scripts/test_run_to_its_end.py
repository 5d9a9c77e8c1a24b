"""scripts/support/run-to-its-end, as `scripts/run` uses it: a shell that started a service and runs the application
through run_to_its_end ends the application when its own process alone is told to end (SIGTERM, SIGINT, SIGHUP), waits
for it and then ends the service; an application that ends by itself gives the shell its status."""

import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RUN_TO_ITS_END = os.path.join(SOURCE, "scripts", "support", "run-to-its-end")

# The run command's shape: a service of its own ended by the EXIT trap, then the application run to its end.
RUNNER = """set -euo pipefail
sleep 1000 &
service=$!
echo "$service" > service.pid
trap 'kill "$service" 2> /dev/null || true' EXIT
source "$1"
status=0
run_to_its_end bash -c "$2" || status=$?
exit "$status"
"""

# The application: notes its id, and ends with status 0 when told to end (or with the status it is given).
APPLICATION = """echo $$ > application.pid
trap 'echo told > application.end; exit 0' TERM
[ -n "${EXIT_WITH:-}" ] && exit "$EXIT_WITH"
while :; do sleep 0.05; done
"""


def wait_for(condition, timeout):
    """Waits (bounded) until the condition holds; its last answer."""
    deadline = time.monotonic() + timeout
    while not condition() and time.monotonic() < deadline:
        time.sleep(0.02)
    return condition()


def ended(pid):
    """The process is gone, or ended and only waits to be collected."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] == "Z"
    except (OSError, IndexError):
        return True


class RunToItsEndTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="vt-run-to-its-end-")
        self.addCleanup(shutil.rmtree, self.folder, True)

    def start(self, exit_with=None):
        environment = dict(os.environ)
        if exit_with is not None:
            environment["EXIT_WITH"] = str(exit_with)
        runner = subprocess.Popen(["bash", "-c", RUNNER, "runner", RUN_TO_ITS_END, APPLICATION], cwd=self.folder,
                                  env=environment, start_new_session=True)
        self.addCleanup(lambda: os.killpg(runner.pid, signal.SIGKILL) if runner.poll() is None else None)
        return runner

    def pid(self, name):
        with open(os.path.join(self.folder, name + ".pid")) as file:
            return int(file.read())

    def test_told_to_end_it_ends_the_application_then_the_service(self):
        for sent in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=sent.name):
                for name in ("application.pid", "service.pid", "application.end"):
                    if os.path.exists(os.path.join(self.folder, name)):
                        os.remove(os.path.join(self.folder, name))
                runner = self.start()
                self.assertTrue(wait_for(lambda: os.path.exists(os.path.join(self.folder, "application.pid")), 60),
                                "the application did not start")
                application, service = self.pid("application"), self.pid("service")

                os.kill(runner.pid, sent)  # the runner's own process, not its group
                try:
                    runner.wait(60)
                except subprocess.TimeoutExpired:
                    self.fail("the run command did not end")
                self.assertTrue(os.path.exists(os.path.join(self.folder, "application.end")), "the application was not told")
                self.assertTrue(ended(application), "the application runs on")
                self.assertTrue(wait_for(lambda: ended(service), 30), "the service runs on")
                self.assertEqual(runner.returncode, 0)

    def test_an_application_that_ends_gives_its_status_and_ends_the_service(self):
        runner = self.start(exit_with=7)
        try:
            runner.wait(60)
        except subprocess.TimeoutExpired:
            self.fail("the run command did not end")
        self.assertEqual(runner.returncode, 7)
        self.assertTrue(wait_for(lambda: ended(self.pid("service")), 30), "the service runs on")


if __name__ == "__main__":
    unittest.main()

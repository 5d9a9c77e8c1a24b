"""cmake/TestSuites.cmake and DiscoverTestSuites.cmake on a small project of their own, whose test program is a
stand-in script: a program whose listing names no test, fails (even where listing it again works) or that was not
built has an entry that fails and says which program and why; a program that lists a test has its entry, which
passes.

    test_discover_test_suites.py CMAKE CTEST GENERATOR"""

import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CMAKE, CTEST, GENERATOR = sys.argv[1:4] if len(sys.argv) >= 4 else ("cmake", "ctest", "Ninja")

PROJECT = """cmake_minimum_required(VERSION 3.16)
project(suites NONE)
enable_testing()
include("{source}/cmake/TestSuites.cmake")
add_executable(standin IMPORTED)
set_target_properties(standin PROPERTIES IMPORTED_LOCATION "{program}")
vt_add_test_suites(standin PREFIX standin)
"""

# The stand-in answers --gtest_list_tests with LISTING and STATUS; with FAILS_ONCE its first listing fails (as a
# listing that crashed or ran out of time once) and the later ones list as told. Any other call runs "its tests",
# which pass.
STANDIN = """#!/bin/sh
if [ "$1" = --gtest_list_tests ]; then
    if [ -n "{fails_once}" ] && [ ! -e "$0.listed" ]; then
        touch "$0.listed"
        exit 1
    fi
    printf '{listing}'
    exit {status}
fi
exit 0
"""


class DiscoveryTest(unittest.TestCase):
    def setUp(self):
        self.new_project()

    def new_project(self):
        self.folder = tempfile.mkdtemp(prefix="vt-test-suites-")
        self.addCleanup(shutil.rmtree, self.folder, True)

    def run_tests(self, program):
        """Configures the project around the program and runs its tests: CTest's status and output."""
        with open(os.path.join(self.folder, "CMakeLists.txt"), "w") as file:
            file.write(PROJECT.format(source=SOURCE, program=program))
        build = os.path.join(self.folder, "build")
        configured = subprocess.run([CMAKE, "-S", self.folder, "-B", build, "-G", GENERATOR],
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        self.assertEqual(configured.returncode, 0, configured.stdout.decode())
        ran = subprocess.run([CTEST, "--test-dir", build, "--output-on-failure"], stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, timeout=120)
        return ran.returncode, ran.stdout.decode()

    def standin(self, listing="", status=0, fails_once=False):
        program = os.path.join(self.folder, "standin")
        with open(program, "w") as file:
            file.write(STANDIN.format(listing=listing, status=status, fails_once="yes" if fails_once else ""))
        os.chmod(program, os.stat(program).st_mode | stat.S_IXUSR)
        return program

    def test_a_program_whose_tests_are_not_known_fails_its_entry_with_the_reason(self):
        cases = {
            "names no test": (dict(listing=""), "NOT_LISTED", "named no test"),
            "names no test and fails": (dict(listing="", status=3), "NOT_LISTED", "failed (3)"),
            "fails once": (dict(listing="Suite.\\n  Test\\n", fails_once=True), "NOT_LISTED", "failed (1)"),
            "not built": (None, "NOT_BUILT", "was not built"),
        }
        for case, (standin, entry, reason) in cases.items():
            with self.subTest(case=case):
                self.new_project()
                program = self.standin(**standin) if standin is not None else os.path.join(self.folder, "missing")
                code, output = self.run_tests(program)
                self.assertNotEqual(code, 0, output)
                self.assertIn("standin." + entry + " ", output)
                self.assertIn("0% tests passed, 1 tests failed out of 1", output)
                # The entry's own output (its lines wrapped as CMake wraps an error) says which program and why.
                said = " ".join(output.split())
                self.assertRegex(said, "%s [^:]*%s: none of its tests ran" % (re.escape(program), re.escape(reason)))

    def test_a_program_that_lists_a_test_runs_it(self):
        code, output = self.run_tests(self.standin(listing="Suite.\\n  Test\\n"))
        self.assertEqual(code, 0, output)
        self.assertIn("standin.Suite ", output)
        self.assertIn("100% tests passed, 0 tests failed out of 1", output)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])

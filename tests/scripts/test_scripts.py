"""scripts/install-deps and scripts/package against stand-ins for apt-get, sudo and dpkg-query
that only write down how they were called: what install-deps would install, and that asking
either for its usage or giving it a wrong option installs nothing."""

import os
import shlex
import shutil
import subprocess
import tempfile
import unittest

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPTS = os.path.join(SOURCE_DIR, "scripts")

# Each stand-in appends its name and arguments to the log, one call a line. dpkg-query knows
# no package, so the script finds every one of its packages missing.
STAND_INS = {
    "apt-get": 'echo "apt-get $*" >>"$TAVREL_CALLS"\n',
    "sudo": 'echo "sudo $*" >>"$TAVREL_CALLS"\nexec "$@"\n',
    "dpkg-query": "exit 1\n",
}


class InstallDeps(unittest.TestCase):

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="tavrel-install-deps-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        tools = os.path.join(self.folder, "bin")
        os.mkdir(tools)
        for name, body in STAND_INS.items():
            path = os.path.join(tools, name)
            with open(path, "w", encoding="utf-8") as file:
                file.write("#!/bin/sh\n" + body)
            os.chmod(path, 0o755)
        self.calls = os.path.join(self.folder, "calls")
        self.env = dict(os.environ, PATH=tools + os.pathsep + os.environ.get("PATH", ""),
                        TAVREL_CALLS=self.calls)

    def run_script(self, *arguments, script="install-deps"):
        if os.path.exists(self.calls):
            os.remove(self.calls)
        done = subprocess.run([os.path.join(SCRIPTS, script), *arguments], env=self.env,
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=30)
        try:
            with open(self.calls, encoding="utf-8") as file:
                calls = file.read().splitlines()
        except FileNotFoundError:
            calls = []
        return done, calls

    def installed(self, *arguments):
        """The packages that one run asks apt-get to install."""
        done, calls = self.run_script(*arguments)
        self.assertEqual(done.returncode, 0, done.stderr)
        installs = [shlex.split(call) for call in calls
                    if call.startswith("apt-get") and " install " in call]
        self.assertEqual(len(installs), 1, calls)
        return {word for word in installs[0][2:] if not word.startswith("-")}

    def test_usage_goes_to_stdout_for_help_and_to_stderr_for_a_wrong_option(self):
        cases = [
            ("install-deps", ["--help"], 0),
            ("install-deps", ["-h"], 0),
            ("install-deps", ["--bogus"], 2),
            ("install-deps", ["run-only"], 2),
            ("install-deps", ["--run-only", "--bogus"], 2),
            ("install-deps", ["--help=yes"], 2),
            ("package", ["--help"], 0),
            ("package", ["--bogus"], 2),
            ("package", ["--build-dir"], 2),
        ]
        for script, arguments, status in cases:
            with self.subTest(script=script, arguments=arguments):
                done, calls = self.run_script(*arguments, script=script)
                self.assertEqual(done.returncode, status, done.stdout + done.stderr)
                usage, other = (done.stdout, done.stderr) if status == 0 else \
                    (done.stderr, done.stdout)
                self.assertIn(f"Usage: scripts/{script}", usage)
                self.assertEqual(other, "")
                self.assertEqual(calls, [], "it went on to install")

    def test_the_full_set_holds_every_smaller_one(self):
        # ./test installs the full set and then also builds what ./run and the package build
        # need: nothing of theirs may be missing from it.
        full = self.installed()
        self.assertIn("lintian", full)
        for option in ("--run-only", "--package"):
            with self.subTest(option=option):
                self.assertLessEqual(self.installed(option), full)


if __name__ == "__main__":
    unittest.main()

"""Builds the Debian package with scripts/package, as a user would, and checks it: its name and
fields, lintian's verdict, and what it puts into a throwaway root and takes away again. Nothing
is installed into, or removed from, the machine the test runs on."""

import gzip
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from test_install import SOURCE_DIR, project_version

PACKAGE = "tavrel"
PROGRAM = "usr/libexec/xscreensaver/tavrel"
MAN_PAGE = "usr/share/man/man6/tavrel.6"
DOCUMENTS = ["usr/share/doc", "usr/share/doc/tavrel", "usr/share/doc/tavrel/copyright",
             "usr/share/doc/tavrel/changelog.gz"]


def run(command, **options):
    """A run that never waits for input and never hangs."""
    options.setdefault("timeout", 120)
    return subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          **options)


def tree(root, leave_out=()):
    """Each path under root, relative to it, with what it is: a folder, a link's target or a
    regular file's mode."""
    found = {}
    for folder, folders, files in os.walk(root):
        for name in folders + files:
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root)
            if any(relative == left or relative.startswith(left + "/") for left in leave_out):
                continue
            if os.path.islink(path):
                found[relative] = "-> " + os.readlink(path)
            elif os.path.isdir(path):
                found[relative] = "folder"
            else:
                found[relative] = oct(os.stat(path).st_mode & 0o7777)
    return found


def host_status():
    """What the machine's own package database says of Tavrel's package."""
    return run(["dpkg-query", "-W", "-f=${Status} ${Version}", PACKAGE]).stdout


class DebianPackage(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="tavrel-package-")
        cls.build = os.path.join(cls.scratch, "build")
        cls.output = os.path.join(cls.scratch, "out")
        env = {key: value for key, value in os.environ.items() if key != "DESTDIR"}
        # A strict umask must not reach the package's folders and files.
        cls.made = run([os.path.join(SOURCE_DIR, "scripts", "package"), "--build-dir", cls.build,
                        "--output-dir", cls.output], env=env, timeout=900,
                       preexec_fn=lambda: os.umask(0o077))
        architecture = run(["dpkg", "--print-architecture"], check=True).stdout.strip()
        cls.deb = os.path.join(cls.output, f"{PACKAGE}_{project_version()}_{architecture}.deb")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def setUp(self):
        self.assertEqual(self.made.returncode, 0, self.made.stdout[-3000:] + self.made.stderr)

    def field(self, name):
        return run(["dpkg-deb", "--field", self.deb, name], check=True).stdout.strip()

    def dpkg(self, root, *arguments):
        """dpkg on the throwaway root alone: its own database, its own log."""
        done = run(["dpkg", f"--root={root}", f"--log={root}/dpkg.log", "--force-not-root",
                    "--force-depends", *arguments])
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)

    def test_the_package_is_named_and_numbered_after_the_project(self):
        self.assertEqual(os.listdir(self.output), [os.path.basename(self.deb)], self.made.stdout)
        self.assertEqual(self.field("Package"), PACKAGE)
        self.assertEqual(self.field("Version"), project_version())
        with open(os.path.join(SOURCE_DIR, "data", "changelog"), encoding="utf-8") as file:
            latest = re.match(r"tavrel \(([^)]+)\)", file.readline())
        self.assertIsNotNone(latest, "the changelog does not start with an entry of tavrel")
        self.assertEqual(latest.group(1), project_version(),
                         "the changelog has no entry for this version")

    def test_depends_on_what_the_program_links_and_on_the_symbol_font(self):
        depends = {re.split(r"[ (]", item.strip())[0]
                   for item in self.field("Depends").split(",")}
        # One package for each library that the program names (libm and libc are one).
        needed = {"fonts-urw-base35", "libc6", "libfreetype6", "libfontconfig1", "libx11-6",
                  "libxcb1", "libxext6", "libxrandr2", "libxss1", "libwayland-client0",
                  "libstdc++6"}
        self.assertLessEqual(needed, depends)
        self.assertEqual(self.field("Recommends"), "xscreensaver")

    def test_lintian_finds_no_error(self):
        checked = run(["lintian", "--pedantic", "--display-info", self.deb], timeout=300)
        report = checked.stdout + checked.stderr
        print(report)
        self.assertEqual([line for line in report.splitlines() if line.startswith("E:")], [])
        self.assertEqual(checked.returncode, 0, report)

    def test_a_throwaway_root_gets_what_cmake_install_gives_and_loses_it_again(self):
        before = host_status()
        root = os.path.join(self.scratch, "root")
        admin = os.path.join(root, "var", "lib", "dpkg")
        for folder in ("info", "updates", "triggers"):
            os.makedirs(os.path.join(admin, folder))
        open(os.path.join(admin, "status"), "w").close()

        staging = os.path.join(self.scratch, "staging")
        installed = run(["cmake", "--install", self.build, "--prefix", "/usr"],
                        env=dict(os.environ, DESTDIR=staging))
        self.assertEqual(installed.returncode, 0, installed.stdout + installed.stderr)
        expected = tree(staging)
        expected[MAN_PAGE + ".gz"] = expected.pop(MAN_PAGE)
        expected.update({path: "folder" for path in DOCUMENTS[:2]})
        expected.update({path: "0o644" for path in DOCUMENTS[2:]})

        self.dpkg(root, "--install", self.deb)
        self.assertEqual(tree(root, leave_out=("var", "dpkg.log")), expected)
        for folder, _, _ in os.walk(os.path.join(root, "usr")):
            with self.subTest(folder=folder):
                self.assertEqual(oct(os.stat(folder).st_mode & 0o7777), "0o755")
        with gzip.open(os.path.join(root, MAN_PAGE + ".gz"), "rb") as page, \
                open(os.path.join(staging, MAN_PAGE), "rb") as plain:
            self.assertEqual(page.read(), plain.read())
        headers = run(["readelf", "--section-headers", "--wide", os.path.join(root, PROGRAM)],
                      check=True).stdout
        sections = re.findall(r"(?m)^\s*\[\s*\d+\]\s+(\S+)", headers)
        self.assertEqual([name for name in sections
                          if name == ".symtab" or name.startswith(".debug_")], [],
                         "the program is not stripped")
        shown = run([os.path.join(root, "usr", "bin", "tavrel"), "--version"], timeout=10)
        self.assertEqual(shown.stdout, f"tavrel {project_version()}\n", shown.stderr)

        self.dpkg(root, "--remove", PACKAGE)
        self.assertEqual(tree(root, leave_out=("var", "dpkg.log")), {})
        self.assertEqual(host_status(), before, "the machine's own packages changed")

    def test_apt_resolves_the_dependencies_without_changing_anything(self):
        before = host_status()
        # Debug::NoLocking: a simulation needs no lock, and another apt run may hold it.
        simulated = run(["apt-get", "install", "--simulate", "-o", "Debug::NoLocking=1",
                         os.path.abspath(self.deb)], timeout=120)
        self.assertEqual(simulated.returncode, 0, simulated.stdout + simulated.stderr)
        self.assertRegex(simulated.stdout,
                         rf"(?m)^Inst {PACKAGE} \({re.escape(project_version())} ")
        self.assertEqual(host_status(), before)


if __name__ == "__main__":
    unittest.main()

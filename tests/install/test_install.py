"""Installs the build with `cmake --install` into a staging folder, as a package build does,
and checks what the screen-saver daemon, a desktop and a reader of the manual will find there."""

import os
import re
import shlex
import shutil
import stat
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

BUILD_DIR = os.environ["TAVREL_BUILD_DIR"]
SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PREFIX = "/usr"
# Each of these may be given relative to the prefix or absolute, as the cache allows.
FOLDERS = {name: os.path.join(PREFIX, os.environ[variable]) for name, variable in {
    "hacks": "TAVREL_HACK_DIR", "config": "TAVREL_CONFIG_DIR", "bin": "TAVREL_BINDIR",
    "data": "TAVREL_DATADIR", "man": "TAVREL_MANDIR"}.items()}

# Option, lowest and highest value the settings dialog offers, and the program's default.
NUMERIC_OPTIONS = {
    "--fade-max": (0, 255, 20),
    "--fade-min": (0, 255, 10),
    "--columns": (1, 255, 50),
    "--rows": (1, 255, 30),
}
SETTINGS_KEYS = ["Затухание Max", "Затухание Min", "Символов по горизонтали",
                 "Символов по вертикали"]
OPTION = re.compile(r"(?<![\w-])--?[a-z][a-z0-9-]*")


def project_version():
    with open(os.path.join(SOURCE_DIR, "CMakeLists.txt"), encoding="utf-8") as file:
        return re.search(r"project\(Tavrel VERSION ([0-9.]+)", file.read()).group(1)


def help_options(text):
    """The options that `--help` lists: each line that starts with an option names it, and
    any aliases, before the gap that leads to its description."""
    options = set()
    for line in text.splitlines():
        stripped = line.strip()
        if stripped.startswith("-"):
            options.update(OPTION.findall(re.split(r"\s{2,}|\t", stripped)[0]))
    return options


class StagedInstall(unittest.TestCase):
    help = None  # the run of `tavrel --help`, made once

    @classmethod
    def setUpClass(cls):
        cls.staging = tempfile.mkdtemp(prefix="tavrel-install-")
        cls.install = subprocess.run(
            ["cmake", "--install", BUILD_DIR, "--prefix", PREFIX],
            env=dict(os.environ, DESTDIR=cls.staging), stdin=subprocess.DEVNULL,
            capture_output=True, text=True, timeout=60)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.staging, ignore_errors=True)

    def setUp(self):
        self.assertEqual(self.install.returncode, 0, self.install.stdout + self.install.stderr)

    def staged(self, path):
        return os.path.join(self.staging, path.lstrip("/"))

    def program(self):
        return self.staged(os.path.join(FOLDERS["hacks"], "tavrel"))

    def usage(self):
        """What the installed program, started through the link, prints for `--help`."""
        if self.help is None:
            # No display: printing the usage must not need one.
            env = {key: value for key, value in os.environ.items() if key != "DISPLAY"}
            try:
                type(self).help = subprocess.run(
                    [self.staged(os.path.join(FOLDERS["bin"], "tavrel")), "--help"], env=env,
                    stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=10)
            except subprocess.TimeoutExpired as timeout:
                type(self).help = timeout
        self.assertNotIsInstance(self.help, subprocess.TimeoutExpired, "tavrel --help hangs")
        self.assertEqual(self.help.returncode, 0, self.help.stderr)
        return self.help.stdout

    def xml(self):
        return ElementTree.parse(self.staged(os.path.join(FOLDERS["config"], "tavrel.xml")))

    def test_files_land_where_the_daemon_and_the_desktop_look(self):
        expected = [
            os.path.join(FOLDERS["hacks"], "tavrel"),
            os.path.join(FOLDERS["config"], "tavrel.xml"),
            os.path.join(FOLDERS["data"], "applications", "screensavers", "tavrel.desktop"),
            os.path.join(FOLDERS["man"], "man6", "tavrel.6"),
        ]
        for path in expected:
            with self.subTest(path=path):
                self.assertTrue(os.path.isfile(self.staged(path)), path)
        self.assertTrue(os.access(self.program(), os.X_OK))

    def test_manifest_lists_what_landed_in_the_staging_folder(self):
        # Package tools remove what the manifest names: the link must be there, and every
        # entry must be a path under the prefix that DESTDIR moved into the staging folder.
        with open(os.path.join(BUILD_DIR, "install_manifest.txt"), encoding="utf-8") as file:
            installed = file.read().split()
        self.assertIn(os.path.join(FOLDERS["bin"], "tavrel"), installed)
        for path in installed:
            with self.subTest(path=path):
                self.assertTrue(path.startswith(PREFIX + "/"), path)
                self.assertTrue(os.path.lexists(self.staged(path)), path)

    def test_bin_link_is_relative_and_reaches_the_program(self):
        link = self.staged(os.path.join(FOLDERS["bin"], "tavrel"))
        self.assertTrue(os.path.islink(link), link)
        target = os.readlink(link)
        self.assertFalse(os.path.isabs(target), target)
        self.assertEqual(os.path.realpath(link), os.path.realpath(self.program()))

    def test_desktop_entry_validates_and_starts_the_installed_program(self):
        entry = self.staged(os.path.join(FOLDERS["data"], "applications", "screensavers",
                                         "tavrel.desktop"))
        checked = subprocess.run(["desktop-file-validate", entry], capture_output=True,
                                 text=True, timeout=30)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        self.assertNotIn("error:", checked.stdout + checked.stderr)
        with open(entry, encoding="utf-8") as file:
            keys = dict(line.split("=", 1) for line in file.read().splitlines() if "=" in line)
        program = os.path.join(FOLDERS["hacks"], "tavrel")
        self.assertEqual(keys["Exec"].split()[0], program)
        self.assertEqual(keys["TryExec"], program)
        self.assertIn("Screensaver", keys["Categories"].split(";"))

    def test_settings_dialog_description_offers_the_four_settings(self):
        root = self.xml().getroot()
        # The daemon finds the description by the first word of the program's command.
        self.assertEqual(root.tag, "screensaver")
        self.assertEqual(root.get("name"), "tavrel")
        self.assertEqual(root.find("command").get("arg"), "--root")
        numbers = {element.get("arg").split()[0]: element for element in root.iter("number")}
        self.assertEqual(set(numbers), set(NUMERIC_OPTIONS))
        for option, (low, high, default) in NUMERIC_OPTIONS.items():
            with self.subTest(option=option):
                number = numbers[option]
                self.assertEqual(number.get("arg"), option + " %")
                self.assertEqual(number.get("type"), "slider")
                self.assertEqual((int(number.get("low")), int(number.get("high")),
                                  int(number.get("default"))), (low, high, default))

    def test_description_and_man_page_say_why_more_columns_can_change_nothing(self):
        # A user who raises the columns slider and sees no change must find out why.
        description = self.xml().getroot().find("_description").text
        with open(self.staged(os.path.join(FOLDERS["man"], "man6", "tavrel.6")),
                  encoding="utf-8") as file:
            page = re.sub(r"\\f[BIRP]|\\-|^\.\w+ ?", "", file.read().replace("\\-", "-"),
                          flags=re.M)
        for name, text in (("description", description), ("man page", page)):
            text = " ".join(text.split())
            with self.subTest(document=name):
                self.assertIn("square", text)
                self.assertRegex(text, r"larger of the screen's width (divided by|over) the "
                                       r"columns and its height (divided by|over) the rows")
                self.assertRegex(text, r"raising only the columns \(or only the rows\) changes "
                                       r"nothing")

    def test_description_and_help_name_the_same_options(self):
        usage = self.usage()
        accepted = help_options(usage)
        self.assertLessEqual(set(NUMERIC_OPTIONS) | {"--root", "--window-id", "--help",
                                                     "--version"},
                             accepted, usage)
        offered = {word for element in self.xml().getroot().iter()
                   for attribute in ("arg", "arg-set", "arg-unset")
                   for word in OPTION.findall(element.get(attribute, ""))}
        self.assertLessEqual(set(NUMERIC_OPTIONS), offered)
        self.assertLessEqual(offered, accepted, usage)

    def test_man_page_states_every_option_and_the_settings_keys(self):
        usage = self.usage()
        with open(self.staged(os.path.join(FOLDERS["man"], "man6", "tavrel.6")),
                  encoding="utf-8") as file:
            page = file.read().replace("\\-", "-")
        # The header's fourth field is the program's name and version.
        self.assertRegex(page, r'^(\.\\".*\n)*\.TH TAVREL 6 "[^"]*" "Tavrel ' +
                         re.escape(project_version()) + '"')
        for option in sorted(help_options(usage)):
            with self.subTest(option=option):
                self.assertRegex(page, r"(?<![\w-])" + re.escape(option) + r"(?![\w-])")
        for key in SETTINGS_KEYS + ["Tavrel_Setting.ini", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"]:
            with self.subTest(key=key):
                self.assertIn(key, page)
        exit_statuses = page[page.index(".SH EXIT STATUS"):]
        for status in ("0", "1", "2"):
            with self.subTest(status=status):
                self.assertIn(f".B {status}\n", exit_statuses)



class InstallSteps(unittest.TestCase):
    """How the installation goes for those who build it themselves or give it their own
    folders, each in a scratch folder of its own."""

    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="tavrel-install-steps-")
        self.addCleanup(shutil.rmtree, self.scratch, ignore_errors=True)

    def test_the_readmes_build_for_installing_needs_none_of_the_test_packages(self):
        with open(os.path.join(SOURCE_DIR, "README.md"), encoding="utf-8") as file:
            section = file.read().split("## Install it as a screen saver", 1)[1]
        command = shlex.split(next(line for line in section.replace("\\\n", " ").splitlines()
                                   if line.startswith("cmake -S .")))
        command[command.index("-B") + 1] = os.path.join(self.scratch, "build")
        # As on a machine that has only what `scripts/install-deps --run-only` installs.
        for package in ("GTest", "benchmark", "Python3"):
            command.append(f"-DCMAKE_DISABLE_FIND_PACKAGE_{package}=ON")
        configured = subprocess.run(command, cwd=SOURCE_DIR, stdin=subprocess.DEVNULL,
                                    capture_output=True, text=True, timeout=120)
        self.assertEqual(configured.returncode, 0, configured.stdout + configured.stderr)

    def test_a_strict_umask_still_gives_every_user_the_new_folders(self):
        staging = os.path.join(self.scratch, "staging")
        installed = subprocess.run(
            ["cmake", "--install", BUILD_DIR, "--prefix", PREFIX],
            env=dict(os.environ, DESTDIR=staging), stdin=subprocess.DEVNULL,
            capture_output=True, text=True, timeout=60, preexec_fn=lambda: os.umask(0o077))
        self.assertEqual(installed.returncode, 0, installed.stdout + installed.stderr)
        for folder, _, _ in os.walk(staging):
            with self.subTest(folder=folder):
                self.assertEqual(stat.S_IMODE(os.stat(folder).st_mode), 0o755)

    def test_a_relative_prefix_is_taken_from_the_folder_the_install_runs_in(self):
        installed = subprocess.run(
            ["cmake", "--install", BUILD_DIR, "--prefix", "staged"], cwd=self.scratch,
            env={key: value for key, value in os.environ.items() if key != "DESTDIR"},
            stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
        self.assertEqual(installed.returncode, 0, installed.stdout + installed.stderr)
        program = os.path.join(self.scratch, "staged", os.environ["TAVREL_HACK_DIR"], "tavrel")
        linked = os.path.join(self.scratch, "staged", os.environ["TAVREL_BINDIR"], "tavrel")
        self.assertEqual(os.path.realpath(linked), os.path.realpath(program))

    def test_the_bin_link_never_takes_the_place_of_a_program_installed_there(self):
        # Debian's /bin is a link to usr/bin: there the program's folder is bin/ under another
        # name.
        for case, hacks in enumerate(("libexec/xscreensaver", "bin", "/usr/bin", "/usr/./bin/",
                                      "/bin")):
            with self.subTest(hacks=hacks):
                staging = os.path.join(self.scratch, f"case-{case}")
                os.makedirs(os.path.join(staging, "usr", "bin"))
                os.symlink("usr/bin", os.path.join(staging, "bin"))
                folder = hacks if os.path.isabs(hacks) else os.path.join(PREFIX, hacks)
                program = os.path.join(staging, folder.lstrip("/"), "tavrel")
                os.makedirs(os.path.dirname(program), exist_ok=True)
                with open(program, "w", encoding="utf-8") as file:
                    file.write("#!/bin/sh\n")
                os.chmod(program, 0o755)
                ran = subprocess.run(
                    ["cmake", f"-DCMAKE_INSTALL_PREFIX={PREFIX}", f"-DTAVREL_HACK_DIR={hacks}",
                     "-DTAVREL_BIN_DIR=bin", "-DTAVREL_APPLICATIONS_DIR=share/applications",
                     f"-DTAVREL_DESKTOP_TEMPLATE={SOURCE_DIR}/data/tavrel.desktop.in",
                     f"-DTAVREL_STAGING={staging}-entry",
                     "-P", os.path.join(SOURCE_DIR, "data", "InstallLinkAndEntry.cmake")],
                    env=dict(os.environ, DESTDIR=staging), stdin=subprocess.DEVNULL,
                    capture_output=True, text=True, timeout=60)
                self.assertEqual(ran.returncode, 0, ran.stdout + ran.stderr)
                self.assertTrue(os.path.isfile(program) and os.access(program, os.X_OK))
                linked = os.path.join(staging, "usr", "bin", "tavrel")
                self.assertEqual(os.path.realpath(linked), os.path.realpath(program))


if __name__ == "__main__":
    unittest.main()

"""Tavrel run by the real X screen-saver daemon (Debian's xscreensaver) on an X server of its
own: the daemon's list holds Tavrel alone, or the README's list with other programs, it is
activated and deactivated by command, and the screen and the program's process are looked at in
between."""

import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

from picture import CONVERT, ON_GRID
from test_tavrel import HEIGHT, SOURCE_DIR, WIDTH, XServer, copy_program, settings_text

DAEMON = shutil.which("xscreensaver")
COMMAND = shutil.which("xscreensaver-command")
# The daemon refuses to run its programs as root.
AS_ROOT = os.geteuid() == 0
FORKED = re.compile(r'forked "(.*)" in pid (\d+)')


def ended(pid):
    """True once the process is gone or only a zombie that nobody has reaped yet."""
    try:
        with open(f"/proc/{pid}/stat") as file:
            return file.read().rsplit(")", 1)[1].split()[0] == "Z"
    except FileNotFoundError:
        return True


def where(pid):
    """The state of a process and the kernel function it waits in, to tell a hang from a
    slow machine."""
    try:
        with open(f"/proc/{pid}/stat") as stat, open(f"/proc/{pid}/wchan") as wchan:
            return f"state {stat.read().rsplit(')', 1)[1].split()[0]}, waiting in {wchan.read()}"
    except OSError:
        return "gone"


@unittest.skipIf(DAEMON is None or COMMAND is None, "xscreensaver is not installed")
class DaemonCase(unittest.TestCase):
    """The daemon on an X server of its own, with Tavrel in its list; no tests of its own."""

    def programs(self):
        """The value of the programs: entry, from the blank after the colon, and the index of
        Tavrel's entry in it. Mode "one" with Tavrel alone in the list: no other installed
        program may run."""
        return f"\t{self.command} \\n\n", 0

    def setUp(self):
        self.server = XServer().__enter__()
        self.addCleanup(self.server.__exit__, None, None, None)
        self.folder = tempfile.mkdtemp(prefix="tavrel-daemon-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        os.chmod(self.folder, 0o755)
        # The daemon's user must reach the program, which the build tree may not allow.
        programs = os.path.join(self.folder, "programs")
        os.mkdir(programs, 0o755)
        self.binary = copy_program(programs)
        os.chmod(self.binary, 0o755)
        os.chmod(os.path.join(programs, "libtavrel.so"), 0o644)
        # 1920 / 40 -> 48, 1080 / 24 -> 45: cells of 48 pixels show the file was read.
        with open(os.path.join(programs, "Tavrel_Setting.ini"), "w", encoding="utf-8") as file:
            file.write(settings_text(20, 10, 40, 24))
        os.chmod(file.name, 0o644)

        self.home = os.path.join(self.folder, "home")
        runtime = os.path.join(self.home, "runtime")
        os.makedirs(runtime, 0o700)
        self.stderr_path = os.path.join(self.home, "tavrel.stderr")
        # The command runs through sh; the redirection keeps Tavrel's own stderr apart from
        # the daemon's diagnostics.
        self.command = f"{self.binary} --root 2>{self.stderr_path}"
        programs, selected = self.programs()
        with open(os.path.join(self.home, ".xscreensaver"), "w") as file:
            file.write(f"mode:\t\tone\nselected:\t{selected}\nsplash:\t\tFalse\nfade:\t\tFalse\n"
                       "unfade:\t\tFalse\nlock:\t\tFalse\ntimeout:\t0:30:00\n"
                       f"programs:{programs}")
        if AS_ROOT:
            for path in (self.home, runtime, file.name):
                shutil.chown(path, "nobody")
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DISPLAY": self.server.display,
            "HOME": self.home, "XDG_RUNTIME_DIR": runtime, "LANG": "C.UTF-8",
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_CONFIG_DIRS": os.path.join(self.folder, "xdg"),
        }
        self.log = open(os.path.join(self.folder, "daemon.log"), "w+")
        self.addCleanup(self.log.close)
        self.daemon = subprocess.Popen(self.as_daemon_user(DAEMON, "-no-splash", "-verbose"),
                                       stdin=subprocess.DEVNULL, stdout=self.log,
                                       stderr=subprocess.STDOUT)
        self.addCleanup(self.stop_daemon)
        deadline = time.monotonic() + 20
        while self.daemon_command("-time", check=False).returncode != 0:
            self.assertIsNone(self.daemon.poll(), self.daemon_log())
            self.assertLess(time.monotonic(), deadline, "the daemon never answered")
            time.sleep(0.2)

    def as_daemon_user(self, *command):
        user = ["runuser", "-u", "nobody", "--"] if AS_ROOT else []
        return user + ["env", "-i"] + [f"{key}={value}" for key, value in self.env.items()] + \
            list(command)

    def daemon_command(self, *arguments, check=True):
        return subprocess.run(self.as_daemon_user(COMMAND, *arguments), stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=30, check=check)

    def daemon_log(self):
        self.log.flush()
        with open(self.log.name) as file:
            return file.read()

    def stop_daemon(self):
        if self.daemon.poll() is None:
            self.daemon_command("-exit", check=False)
            try:
                self.daemon.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.daemon.kill()
                self.daemon.wait()
        # Whatever the daemon started and left behind goes too.
        for _, pid in FORKED.findall(self.daemon_log()):
            if not ended(pid):
                os.kill(int(pid), 9)

    def started(self):
        """(command, pid) of each program the daemon has started so far."""
        return [(command, int(pid)) for command, pid in FORKED.findall(self.daemon_log())
                if command != "xscreensaver-gl-visual"]

    def wait_for_tavrel(self, timeout=20):
        deadline = time.monotonic() + timeout
        while not self.started():
            self.assertLess(time.monotonic(), deadline, "the daemon started nothing\n" +
                            self.daemon_log())
            time.sleep(0.1)
        command, pid = self.started()[0]
        self.assertEqual(command, self.command)
        return pid

    def wait_for_rain(self, pid, name, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self.assertFalse(ended(pid), "Tavrel ended under the daemon: " + self.errors())
            path, rgb = self.server.screenshot(name)
            if rgb[1::3].count(0) < WIDTH * HEIGHT:
                return path, rgb
            time.sleep(0.2)
        self.fail("no rain in the daemon's window")

    def errors(self):
        try:
            with open(self.stderr_path) as file:
                return file.read()
        except FileNotFoundError:
            return ""

    def green_tiles(self, path, across, down):
        """Mean green level of each tile of an across x down split of the screen."""
        raw = subprocess.run(
            [CONVERT, path, "-channel", "G", "-separate", "-scale", f"{across}x{down}!",
             "-depth", "8", "gray:-"], capture_output=True, check=True, timeout=30).stdout
        return list(raw)


class DaemonTest(DaemonCase):
    def test_activation_shows_the_rain_over_the_screen_and_deactivation_ends_it(self):
        self.daemon_command("-activate")
        pid = self.wait_for_tavrel()
        self.assertEqual(os.path.realpath(f"/proc/{pid}/exe"), os.path.realpath(self.binary))
        time.sleep(1.5)  # let the trails fill the columns
        path, rgb = self.wait_for_rain(pid, "daemon-rain")

        self.assertEqual(max(rgb[0::3]), 0, "red in the picture")
        self.assertEqual(max(rgb[2::3]), 0, "blue in the picture")
        self.assertGreater(max(rgb[1::3]), 200, "no bright head")
        tiles = self.green_tiles(path, 4, 4)
        self.assertNotIn(0, tiles, f"parts of the screen without rain: {tiles}")
        for axis, share in self.server.grid_shares("daemon-rain", rgb, 48).items():
            self.assertGreater(share, ON_GRID, f"the {axis} are not 48 pixels apart")
        # The rain must be in the daemon's window: a window of Tavrel's own over it would
        # look the same on the screen.
        names = [self.server.run("xdotool", "getwindowname", window, check=False).stdout.strip()
                 for window in self.server.top_windows()]
        self.assertEqual(set(names), {"XScreenSaver"}, names)

        start = time.monotonic()
        self.daemon_command("-deactivate")
        while not ended(pid):
            self.assertLess(time.monotonic() - start, 2.0,
                            f"Tavrel outlived the deactivation ({where(pid)})\n" +
                            self.daemon_log()[-3000:])
            time.sleep(0.02)
        print(f"Tavrel ended {time.monotonic() - start:.3f} s after -deactivate")
        self.assertEqual(self.errors(), "")
        self.assertEqual(self.server.screenshot("daemon-after")[1].count(0), WIDTH * HEIGHT * 3,
                         "rain left on the screen")
        # None of the daemon's other programs may have run, then or now.
        self.assertEqual([command for command, _ in self.started()], [self.command])

    def test_settings_dialog_preview_rains_in_its_pane_and_ends_with_the_dialog(self):
        dialog = subprocess.Popen(self.as_daemon_user("xscreensaver-settings"),
                                  stdin=subprocess.DEVNULL, stdout=self.log,
                                  stderr=subprocess.STDOUT)
        self.addCleanup(lambda: dialog.poll() is None and (dialog.kill(), dialog.wait()))
        pid, arguments = self.wait_for_process(self.binary)
        self.addCleanup(lambda: ended(pid) or os.kill(pid, 9))
        self.assertIn("--root", arguments)
        pane = arguments[arguments.index("--window-id") + 1]
        left, top, width, height = self.absolute_geometry(pane)
        time.sleep(1.5)  # let the trails fill the columns
        _, rgb = self.wait_for_rain(pid, "daemon-preview")

        inside = [0] * 4
        for y in range(HEIGHT):
            row = rgb[y * WIDTH * 3:(y + 1) * WIDTH * 3]
            for x in range(WIDTH):
                if row[3 * x + 1] and not row[3 * x] and not row[3 * x + 2]:
                    self.assertTrue(left <= x < left + width and top <= y < top + height,
                                    f"rain at {x},{y}, outside the pane {width}x{height}"
                                    f"+{left}+{top}")
                    inside[2 * (2 * (y - top) // height) + 2 * (x - left) // width] += 1
        self.assertNotIn(0, inside, f"quarters of the pane without rain: {inside}")

        # Closing the dialog destroys the pane under the running program.
        start = time.monotonic()
        dialog.terminate()
        while not ended(pid):
            self.assertLess(time.monotonic() - start, 2.0,
                            f"Tavrel outlived its pane ({where(pid)})")
            time.sleep(0.02)
        print(f"Tavrel ended {time.monotonic() - start:.3f} s after the dialog")
        self.assertEqual(self.errors(), "")

    def wait_for_process(self, binary, timeout=20):
        """(pid, arguments) of the first process found running binary."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for entry in os.listdir("/proc"):
                try:
                    if entry.isdigit() and os.path.realpath(f"/proc/{entry}/exe") == binary:
                        with open(f"/proc/{entry}/cmdline", "rb") as file:
                            words = file.read().decode().split("\0")[1:-1]
                        return int(entry), words
                except OSError:
                    continue
            time.sleep(0.1)
        self.fail("the settings dialog started no preview\n" + self.daemon_log())

    def absolute_geometry(self, window):
        info = self.server.run("xwininfo", "-id", window).stdout
        field = {key.strip(): value.strip() for key, value in
                 (line.split(":", 1) for line in info.splitlines() if ":" in line)}
        return tuple(int(field[key]) for key in ("Absolute upper-left X",
                                                 "Absolute upper-left Y", "Width", "Height"))


class ReadmeProgramsList(DaemonCase):
    """The README's example of Tavrel added to a list of other programs, as the daemon reads
    it: a slip in its continuation lines would join entries or cut the list short."""

    def programs(self):
        with open(os.path.join(SOURCE_DIR, "README.md"), encoding="utf-8") as file:
            readme = file.read()
        blocks = re.findall(r"(?ms)^```\n(programs:[ \t]*\\\n.*?)^```", readme)
        self.assertEqual(len(blocks), 1, "the README shows no programs: list over many lines")
        value = blocks[0][len("programs:"):]
        self.assertEqual(value.count("tavrel --root"), 1, value)
        # Counted as the daemon's own file does: each entry ends with \n.
        entries = value.split("\\n")
        selected = next(index for index, entry in enumerate(entries) if "tavrel --root" in entry)
        return value.replace("tavrel --root", self.command), selected

    def test_tavrel_added_to_a_list_of_programs_is_the_one_the_daemon_runs(self):
        self.daemon_command("-activate")
        pid = self.wait_for_tavrel()
        self.wait_for_rain(pid, "daemon-readme-list")
        self.daemon_command("-deactivate")
        deadline = time.monotonic() + 5
        while not ended(pid):
            self.assertLess(time.monotonic(), deadline, "Tavrel outlived the deactivation")
            time.sleep(0.05)
        self.assertEqual(self.errors(), "")


if __name__ == "__main__":
    unittest.main()

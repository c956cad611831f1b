"""The screen saver used as a person would: on an X server of its own, looked at through
screenshots, ended with a key press or a window manager's close request."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

BINARY = os.environ["TAVREL_BINARY"]
SEND_CLOSE_REQUEST = os.environ["SEND_CLOSE_REQUEST"]
ARTIFACTS = os.environ.get("TAVREL_ARTIFACTS", tempfile.gettempdir())
WIDTH, HEIGHT = 1920, 1080
# ImageMagick's own convert, even where a stand-in of that name comes first on the PATH.
CONVERT = "/usr/bin/convert" if os.path.exists("/usr/bin/convert") else "convert"


def settings_text(fade_max, fade_min, across, down):
    return (f"Затухание Max = {fade_max}\nЗатухание Min = {fade_min}\n"
            f"Символов по горизонтали = {across}\nСимволов по вертикали = {down}\n")


class XServer:
    """An Xvfb of its own, on the first free display number."""

    def __enter__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{WIDTH}x{HEIGHT}x24",
             "-nolisten", "tcp", "-noreset", "-br"],
            pass_fds=[write_end], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as announced:
            self.display = ":" + announced.readline().strip()
        self.env = dict(os.environ, DISPLAY=self.display)
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait(timeout=10)

    def run(self, *command, check=True):
        return subprocess.run(command, env=self.env, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, check=check, timeout=30)

    def screenshot(self, name):
        """Returns the screen as (path, bytes of RGB triples)."""
        path = os.path.join(ARTIFACTS, name + ".png")
        self.run("import", "-window", "root", path)
        rgb = subprocess.run([CONVERT, path, "-depth", "8", "rgb:-"], capture_output=True,
                             check=True, timeout=30).stdout
        self.assert_size(rgb)
        return path, rgb

    def profile(self, path, across):
        """Mean green level of each pixel column (across) or row, 16 bits each."""
        geometry = f"{WIDTH}x1!" if across else f"1x{HEIGHT}!"
        raw = subprocess.run(
            [CONVERT, path, "-channel", "G", "-separate", "-scale", geometry, "-depth", "16",
             "-endian", "LSB", "gray:-"], capture_output=True, check=True, timeout=30).stdout
        return [int.from_bytes(raw[i:i + 2], "little") for i in range(0, len(raw), 2)]

    @staticmethod
    def assert_size(rgb):
        assert len(rgb) == WIDTH * HEIGHT * 3, len(rgb)

    def windows(self, visible_only=True):
        """The program's main window, by its title."""
        command = ["xdotool", "search"] + (["--onlyvisible"] if visible_only else []) + \
            ["--name", "^Tavrel$"]
        return self.run(*command, check=False).stdout.split()

    def top_windows(self):
        """Every visible window but the root, whatever its title's encoding (xdotool cannot
        read a message box's UTF-8 title)."""
        root = self.run("xdotool", "search", "--maxdepth", "0", "--classname", "").stdout.split()
        found = self.run("xdotool", "search", "--onlyvisible", "--classname", "",
                         check=False).stdout.split()
        return [window for window in found if window not in root]


def period(values, expected):
    """The lag between expected * 0.6 and * 1.4 at which values best match themselves."""
    mean = sum(values) / len(values)
    centred = [v - mean for v in values]
    def match(lag):
        return sum(a * b for a, b in zip(centred, centred[lag:])) / (len(centred) - lag)
    return max(range(int(expected * 0.6), int(expected * 1.4) + 1), key=match)


class Tavrel:
    """One run of the program, from a folder of its own that may hold a settings file."""

    def __init__(self, server, settings=None):
        self.server = server
        self.folder = tempfile.mkdtemp(prefix="tavrel-e2e-")
        self.binary = shutil.copy(BINARY, self.folder)
        if settings is not None:
            with open(os.path.join(self.folder, "Tavrel_Setting.ini"), "w",
                      encoding="utf-8") as file:
                file.write(settings)
        self.stderr = open(os.path.join(self.folder, "stderr"), "w+")
        self.process = subprocess.Popen([self.binary], env=server.env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=self.stderr)

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.stderr.close()
        shutil.rmtree(self.folder, ignore_errors=True)

    def errors(self):
        self.stderr.flush()
        with open(self.stderr.name) as file:
            return file.read()

    def wait_for_rain(self, name, timeout=15):
        """Returns a screenshot that shows green, taken once the rain has started."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            assert self.process.poll() is None, f"ended early: {self.errors()}"
            path, rgb = self.server.screenshot(name)
            if rgb[1::3].count(0) < WIDTH * HEIGHT:
                return path, rgb
            time.sleep(0.2)
        raise AssertionError("no rain on the screen")

    def wait(self, timeout):
        """Returns the exit status and the seconds it took."""
        start = time.monotonic()
        status = self.process.wait(timeout=timeout)
        return status, time.monotonic() - start


class TavrelTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = XServer().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.server.__exit__(None, None, None)

    def start(self, settings=None):
        run = Tavrel(self.server, settings)
        self.addCleanup(run.close)
        return run

    def assert_pure_green_grid(self, path, rgb, pitch):
        self.assertEqual(max(rgb[0::3]), 0, "red in the picture")
        self.assertEqual(max(rgb[2::3]), 0, "blue in the picture")
        self.assertGreater(max(rgb[1::3]), 200, "no bright head")
        for across in (True, False):
            self.assertAlmostEqual(period(self.server.profile(path, across), pitch), pitch,
                                   delta=2, msg="columns" if across else "rows")

    def test_defaults_fill_the_screen_with_moving_green_glyphs_until_a_key(self):
        run = self.start()
        path, first = run.wait_for_rain("rain")
        # 1920 / 50 -> 38, 1080 / 30 -> 36: cells of 38 pixels.
        self.assert_pure_green_grid(path, first, 38)
        time.sleep(0.3)
        self.assertNotEqual(self.server.screenshot("rain-later")[1], first, "the rain stands still")

        self.server.run("xdotool", "key", "space")
        status, seconds = run.wait(timeout=5)
        self.assertEqual(status, 0)
        self.assertLess(seconds, 1.0)
        self.assertEqual(self.server.windows(visible_only=False), [])
        self.assertEqual(run.errors(), "")

    def test_a_settings_file_beside_the_program_sets_the_grid(self):
        # 1920 / 30 -> 64, 1080 / 12 -> 90: cells of 90 pixels, every row on the screen.
        run = self.start(settings_text(30, 5, 30, 12))
        path, rgb = run.wait_for_rain("rain-30x12")
        self.assert_pure_green_grid(path, rgb, 90)

    def test_a_close_request_ends_the_program(self):
        run = self.start()
        run.wait_for_rain("before-close")
        windows = self.server.windows()
        self.assertEqual(len(windows), 1)
        self.server.run(SEND_CLOSE_REQUEST, windows[0])
        status, _ = run.wait(timeout=5)
        self.assertEqual(status, 0)
        self.assertEqual(run.errors(), "")

    def test_fade_bounds_the_wrong_way_round_still_rain(self):
        run = self.start(settings_text(5, 30, 50, 30))
        run.wait_for_rain("reversed-fades")
        self.server.run("xdotool", "key", "Escape")
        self.assertEqual(run.wait(timeout=5)[0], 0)

    def test_zero_columns_ends_with_the_error_report_instead_of_hanging(self):
        run = self.start(settings_text(20, 10, 0, 30))
        deadline = time.monotonic() + 15
        while "Division by zero" not in run.errors():
            self.assertLess(time.monotonic(), deadline, "no report on standard error")
            time.sleep(0.1)
        # The report's message box waits for OK; nothing full-screen may be left behind it.
        while run.process.poll() is None:
            self.assertLess(time.monotonic(), deadline, "the report was never dismissed")
            for window in self.server.top_windows():
                geometry = self.server.run("xdotool", "getwindowgeometry", window,
                                           check=False).stdout
                self.assertNotIn(f"{WIDTH}x{HEIGHT}", geometry)
                self.server.run("xdotool", "windowfocus", window, "key", "Return", check=False)
            time.sleep(0.2)
        self.assertEqual(run.process.returncode, 1)
        self.assertEqual(run.errors().count("\n"), 1, run.errors())


if __name__ == "__main__":
    unittest.main()

"""The screen saver used as a person would: on an X server of its own, looked at through
screenshots, ended with a key press or a window manager's close request."""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from picture import ON_GRID, grid_shares, rgb_of
from xsession import read_announcement

BINARY = os.environ["TAVREL_BINARY"]
SEND_CLOSE_REQUEST = os.environ["SEND_CLOSE_REQUEST"]
HOST_WINDOW = os.environ["HOST_WINDOW"]
ARTIFACTS = os.environ.get("TAVREL_ARTIFACTS", tempfile.gettempdir())
WIDTH, HEIGHT = 1920, 1080
SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def copy_program(folder):
    """Copies the program into folder, with the library it loads, so that a user who cannot
    read the build tree can run it; returns the copy's path (bytes for a bytes folder)."""
    binary = shutil.copy(os.fsencode(BINARY) if isinstance(folder, bytes) else BINARY, folder)
    library = os.path.join(os.path.dirname(BINARY), "libtavrel.so")
    if os.path.exists(library):
        shutil.copy(library, os.fsdecode(folder))
    return binary


def settings_text(fade_max, fade_min, across, down):
    return (f"Затухание Max = {fade_max}\nЗатухание Min = {fade_min}\n"
            f"Символов по горизонтали = {across}\nСимволов по вертикали = {down}\n")


class XServer:
    """An Xvfb of its own, on the first free display number."""

    def __init__(self, screen=f"{WIDTH}x{HEIGHT}x24", options=()):
        self.screen = screen
        self.options = options

    def __enter__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.screen,
             "-nolisten", "tcp", "-noreset", "-br", *self.options],
            pass_fds=[write_end], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        os.close(write_end)
        self.display = ":" + read_announcement(read_end)
        # The developer's own settings and the daemon's variable must not change a result. A
        # Wayland compositor named by the variable or found in the runtime folder would take
        # the rain onto the developer's desktop: the runtime folder is the server's own.
        self.config = tempfile.mkdtemp(prefix="tavrel-e2e-config-")
        runtime = os.path.join(self.config, "runtime")
        os.mkdir(runtime, 0o700)
        self.env = {key: value for key, value in os.environ.items()
                    if key not in ("XSCREENSAVER_WINDOW", "WAYLAND_DISPLAY")}
        self.env.update(DISPLAY=self.display, HOME=self.config, XDG_RUNTIME_DIR=runtime,
                        XDG_CONFIG_HOME=os.path.join(self.config, "config"),
                        XDG_CONFIG_DIRS=os.path.join(self.config, "xdg"))
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait(timeout=10)
        shutil.rmtree(self.config, ignore_errors=True)

    def run(self, *command, check=True):
        return subprocess.run(command, env=self.env, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, check=check, timeout=30)

    def screenshot(self, name):
        """Returns the screen as (path, bytes of RGB triples)."""
        path = os.path.join(ARTIFACTS, name + ".png")
        self.run("import", "-window", "root", path)
        rgb = rgb_of(path)
        self.assert_size(rgb)
        return path, rgb

    def grid_shares(self, name, rgb, pitch):
        """picture.grid_shares of this frame and of two taken after it."""
        frames = [rgb]
        for later in (1, 2):
            time.sleep(0.2)
            frames.append(self.screenshot(f"{name}-{later}")[1])
        return grid_shares(frames, WIDTH, HEIGHT, pitch)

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


class Tavrel:
    """One run of the program, from a folder of its own that may hold a settings file."""

    def __init__(self, server, settings=None, arguments=(), env=None, subfolder=None):
        self.server = server
        self.folder = tempfile.mkdtemp(prefix="tavrel-e2e-")
        # Bytes, so that a name in another encoding than UTF-8 stays as it is.
        place = os.fsencode(self.folder)
        if subfolder is not None:
            place = os.path.join(place, subfolder)
            os.mkdir(place)
        self.binary = copy_program(place)
        if settings is not None:
            with open(os.path.join(place, os.fsencode("Tavrel_Setting.ini")), "w",
                      encoding="utf-8") as file:
                file.write(settings)
        self.stderr = open(os.path.join(self.folder, "stderr"), "w+")
        self.process = self.launch([self.binary, *arguments], env or server.env)

    def launch(self, command, env):
        """Starts the program as the test's own user; a subclass for a desktop whose clients
        run as another user starts it as that one."""
        return subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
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

    def wait_for_rain(self, name, timeout=15, beyond=None):
        """Returns a screenshot that shows green (below row `beyond`, when given), taken once
        the rain has started."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            assert self.process.poll() is None, f"ended early: {self.errors()}"
            path, rgb = self.server.screenshot(name)
            part = rgb if beyond is None else rgb[beyond * WIDTH * 3:]
            # More green pixels than red ones: rain, and not a window's white background.
            if part[1::3].count(0) < part[0::3].count(0):
                return path, rgb
            time.sleep(0.2)
        raise AssertionError("no rain on the screen")

    def wait(self, timeout):
        """Returns the exit status and the seconds it took."""
        start = time.monotonic()
        status = self.process.wait(timeout=timeout)
        return status, time.monotonic() - start


class Host:
    """A stand-in for a screen-saver daemon: a window of its own, by default at (100, 50)."""

    def __init__(self, server, width=725, height=407, left=100, top=50, *extra):
        self.process = subprocess.Popen(
            [HOST_WINDOW, str(width), str(height), str(left), str(top), *extra], env=server.env,
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.LEFT, self.TOP = left, top
        self.id = self.process.stdout.readline().strip()
        self.width, self.height = width, height

    def command(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        return self.process.stdout.readline().strip()

    def resize(self, width, height):
        self.command(f"resize {width} {height}")
        self.width, self.height = width, height

    def close(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            self.process.wait(timeout=10)
        self.process.stdout.close()

    def split(self, rgb):
        """The picture's pixels inside the window, and every byte outside it."""
        inside, outside = [], bytearray()
        for y in range(HEIGHT):
            row = rgb[y * WIDTH * 3:(y + 1) * WIDTH * 3]
            if self.TOP <= y < self.TOP + self.height:
                left, right = self.LEFT * 3, (self.LEFT + self.width) * 3
                inside.append(row[left:right])
                outside += row[:left] + row[right:]
            else:
                outside += row
        return inside, bytes(outside)

    def white(self, rgb):
        """Whether the window shows nothing but its own white background."""
        inside = b"".join(self.split(rgb)[0])
        return inside.count(255) == len(inside)


def timed_wait(run, timeout=5):
    status, seconds = run.wait(timeout=timeout)
    print(f"\n  ended with {status} after {seconds * 1000:.0f} ms", end=" ")
    return status, seconds


class TavrelTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = XServer().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.server.__exit__(None, None, None)

    def stop(self, run):
        """Ends a run with SIGTERM and waits until the X server has dropped its window, so
        that the next screenshot cannot show its last frame."""
        run.process.terminate()
        self.assertEqual(run.wait(timeout=5)[0], 0)
        self.assert_windows_gone()

    def assert_windows_gone(self):
        # The server drops a client's windows once it sees the connection closed, which may
        # come a moment after the process has ended.
        deadline = time.monotonic() + 2
        while self.server.windows(visible_only=False):
            self.assertLess(time.monotonic(), deadline, "the window outlived the program")
            time.sleep(0.05)

    def start(self, settings=None, arguments=(), env=None, subfolder=None):
        run = Tavrel(self.server, settings, arguments, env, subfolder)
        self.addCleanup(run.close)
        return run

    def assert_pure_green_grid(self, path, rgb, pitch):
        self.assertEqual(max(rgb[0::3]), 0, "red in the picture")
        self.assertEqual(max(rgb[2::3]), 0, "blue in the picture")
        self.assertGreater(max(rgb[1::3]), 200, "no bright head")
        shares = self.server.grid_shares(os.path.basename(path)[:-4], rgb, pitch)
        for axis, share in shares.items():
            self.assertGreater(share, ON_GRID, f"the {axis} are not {pitch} pixels apart")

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

    def test_a_window_destroyed_by_another_client_ends_the_program_and_frees_the_display(self):
        # On a server of its own: a run that outlived its window would hold the display's
        # screen-saver selection and turn every later start on it away.
        with XServer() as server:
            first = Tavrel(server)
            second = None
            host = None
            try:
                first.wait_for_rain("before-destroy")
                windows = server.windows()
                self.assertEqual(len(windows), 1)
                # xdotool destroys the window outright instead of asking it to close.
                server.run("xdotool", "windowclose", windows[0])
                try:
                    status, seconds = timed_wait(first)
                except subprocess.TimeoutExpired:
                    self.fail("the program outlived its window")
                self.assertEqual(status, 0)
                self.assertLess(seconds, 2.0)
                self.assertEqual(first.errors(), "")
                host = Host(server)
                self.assertEqual(host.command("grab"), "grab 0", "the keyboard is still held")
                host.close()
                host = None

                second = Tavrel(server)
                second.wait_for_rain("after-destroy")
                self.assertEqual(len(server.windows()), 1)
                server.run("xdotool", "key", "space")
                self.assertEqual(second.wait(timeout=5)[0], 0)
                self.assertEqual(second.errors(), "")
            finally:
                for run in (first, second):
                    if run:
                        run.close()
                if host:
                    host.process.kill()
                    host.process.wait()
                    host.process.stdout.close()

    def test_fade_bounds_the_wrong_way_round_still_rain(self):
        run = self.start(settings_text(5, 30, 50, 30))
        run.wait_for_rain("reversed-fades")
        self.server.run("xdotool", "key", "Escape")
        self.assertEqual(run.wait(timeout=5)[0], 0)

    def test_zero_columns_ends_with_the_error_report_instead_of_hanging(self):
        run = self.start(settings_text(20, 10, 0, 30))
        deadline = time.monotonic() + 15
        while "0 glyph columns" not in run.errors():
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

    def host(self, *size):
        host = Host(self.server, *size)
        self.addCleanup(host.close)
        return host

    def assert_rain_only_in(self, host, rgb, beside=None):
        inside, outside = host.split(rgb)
        if beside is not None:
            self.assertTrue(beside.white(rgb), "drawn into the other window")
        else:
            self.assertEqual(outside.count(0), len(outside), "drawn outside the host window")
        pixels = b"".join(inside)
        self.assertEqual(max(pixels[0::3]), 0, "red (or the host's white) inside")
        self.assertEqual(max(pixels[2::3]), 0, "blue (or the host's white) inside")
        self.assertGreater(max(pixels[1::3]), 200, "no bright head")

    def test_hosted_rain_fills_the_host_window_follows_its_size_and_ends_with_it(self):
        host = self.host()
        run = self.start(arguments=["--window-id", host.id])
        path, rgb = run.wait_for_rain("hosted")
        self.assert_rain_only_in(host, rgb)

        # Grown, the window is filled to its new edges with cells worked out afresh.
        host.resize(1200, 900)
        path, rgb = run.wait_for_rain("hosted-resized", beyond=host.TOP + 407 + 40)
        self.assert_rain_only_in(host, rgb)
        self.assertEqual(run.errors(), "")

        host.command("destroy")
        status, seconds = timed_wait(run)
        self.assertEqual(status, 0)
        self.assertLess(seconds, 2.0)
        self.assertEqual(run.errors(), "")

    def test_a_host_window_with_alpha_is_drawn_opaque(self):
        host = self.host(725, 407, 100, 50, "argb")
        if host.id == "no argb":
            self.skipTest("the server offers no 32-bit visual")
        run = self.start(arguments=["--window-id", host.id])
        # A screenshot of the root cannot be taken across visuals: the host reads its window.
        deadline = time.monotonic() + 15
        while True:
            self.assertIsNone(run.process.poll(), run.errors())
            transparent, green, coloured = map(int, host.command("alpha").split()[1:])
            if (green > 200 and coloured == 0) or time.monotonic() > deadline:
                break
            time.sleep(0.2)
        self.assertGreater(green, 200, "no rain in the window")
        self.assertEqual(coloured, 0, "the host's white left in the window")
        self.assertEqual(transparent, 0)
        self.assertEqual(run.errors(), "")

    def test_the_daemons_variable_names_the_window_and_an_explicit_id_wins(self):
        host = self.host()
        other = self.host(300, 200, 1000, 600)
        cases = [
            ("variable, with --root as the preview passes it", ["--root"], host.id),
            ("decimal id over the variable", ["-window-id", str(int(host.id, 16))],
             other.id.upper().replace("X", "x")),
        ]
        for name, arguments, variable in cases:
            with self.subTest(name):
                run = self.start(arguments=arguments,
                                 env=dict(self.server.env, XSCREENSAVER_WINDOW=variable))
                _, rgb = run.wait_for_rain("hosted-" + name.split()[0])
                self.assert_rain_only_in(host, rgb, beside=other)
                run.process.terminate()
                self.assertEqual(run.wait(timeout=5)[0], 0)

    def test_stop_signals_end_every_mode_at_once_with_status_0_and_the_desktop_back(self):
        host = self.host()
        for mode, arguments in (("standalone", []), ("hosted", ["--window-id", host.id])):
            for signal_number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
                with self.subTest(mode=mode, signal=signal_number.name):
                    run = self.start(arguments=arguments)
                    run.wait_for_rain(f"signal-{mode}")
                    run.process.send_signal(signal_number)
                    status, seconds = timed_wait(run)
                    self.assertEqual(status, 0)
                    self.assertLess(seconds, 2.0)
                    self.assertEqual(run.errors(), "")
                    self.assert_windows_gone()

    def test_a_window_whose_colours_go_through_a_table_is_refused_but_an_own_one_rains(self):
        # On a DirectColor screen the root's colour table turned the rain's green into red and
        # its black into yellow; a window of its own gets a table that changes nothing.
        with XServer(options=("-cc", "5")) as server:
            hosted = Tavrel(server, arguments=["--root"])
            self.addCleanup(hosted.close)
            self.assertEqual(timed_wait(hosted)[0], 1)
            self.assertIn("through a table of its own", hosted.errors())
            self.assertEqual(len(hosted.errors().splitlines()), 1)
            own = Tavrel(server)
            self.addCleanup(own.close)
            time.sleep(1.5)
            self.assertIsNone(own.process.poll(), own.errors())
            own.process.terminate()
            self.assertEqual(own.wait(timeout=5)[0], 0)

    def test_the_root_window_is_drawn_on_and_cleared_at_the_end(self):
        run = self.start(arguments=["--root"])
        _, rgb = run.wait_for_rain("root")
        self.assertGreater(max(rgb[1::3]), 200)
        run.process.terminate()
        self.assertEqual(run.wait(timeout=5)[0], 0)
        self.assertEqual(max(self.server.screenshot("root-after")[1]), 0)

    def test_command_line_settings_override_the_file(self):
        # The file asks for 0 columns, which would fail; the options give 30 x 12: 90 pixels.
        run = self.start(settings_text(20, 10, 0, 30), arguments=["--columns", "30",
                                                                  "--rows=12"])
        path, rgb = run.wait_for_rain("options-30x12")
        self.assert_pure_green_grid(path, rgb, 90)

    def test_usage_errors_end_with_status_2_and_one_line(self):
        cases = [
            (["--columns", "256"], "--columns"),
            (["--fade-min", "x"], "--fade-min"),
            (["--rows"], "--rows"),
            (["--bogus"], "--bogus"),
            (["--window-id", "0xZZ"], "--window-id"),
        ]
        for arguments, named in cases:
            with self.subTest(arguments=arguments):
                done = subprocess.run([BINARY, *arguments], env=self.server.env,
                                      capture_output=True, text=True, timeout=10)
                self.assertEqual(done.returncode, 2)
                self.assertEqual(done.stderr.count("\n"), 1, done.stderr)
                self.assertIn(named, done.stderr)
        done = subprocess.run([BINARY], env=dict(self.server.env, XSCREENSAVER_WINDOW="zz"),
                              capture_output=True, text=True, timeout=10)
        self.assertEqual(done.returncode, 2)
        self.assertIn("XSCREENSAVER_WINDOW", done.stderr)
        done = subprocess.run([BINARY, "--help"], env=self.server.env, capture_output=True,
                              text=True, timeout=10)
        self.assertEqual(done.returncode, 0)
        for option in ("--fade-max", "--fade-min", "--columns", "--rows", "--window-id",
                       "--root"):
            self.assertIn(option, done.stdout)
        with open("/dev/full", "w") as full:
            done = subprocess.run([BINARY, "--help"], env=self.server.env, stdout=full,
                                  stderr=subprocess.PIPE, text=True, timeout=10)
        self.assertEqual(done.returncode, 1, "the usage text was lost, and that was a success")
        self.assertEqual(done.stderr.count("\n"), 1, done.stderr)

    def test_version_is_the_projects_and_its_loss_is_an_error(self):
        with open(os.path.join(SOURCE_DIR, "CMakeLists.txt"), encoding="utf-8") as file:
            version = re.search(r"project\(Tavrel VERSION ([0-9.]+)", file.read()).group(1)
        # No display: printing the version must not need one.
        env = {key: value for key, value in self.server.env.items() if key != "DISPLAY"}
        for option in ("--version", "-version"):
            with self.subTest(option=option):
                done = subprocess.run([BINARY, option], env=env, stdin=subprocess.DEVNULL,
                                      capture_output=True, text=True, timeout=10)
                self.assertEqual((done.returncode, done.stdout, done.stderr),
                                 (0, f"tavrel {version}\n", ""))
        with open("/dev/full", "w") as full:
            done = subprocess.run([BINARY, "--version"], env=env, stdout=full,
                                  stderr=subprocess.PIPE, text=True, timeout=10)
        self.assertEqual(done.returncode, 1, "the version was lost, and that was a success")
        self.assertEqual(done.stderr.count("\n"), 1, done.stderr)
        self.assertIn("version", done.stderr)

    def test_the_x_servers_idle_time_keeps_growing_while_the_rain_runs(self):
        time.sleep(2)
        run = self.start()
        run.wait_for_rain("idle")
        before = int(self.server.run("xprintidle").stdout)
        time.sleep(1.5)
        after = int(self.server.run("xprintidle").stdout)
        self.assertGreater(after, before + 1000, (before, after))
        self.assertGreater(after, 2000)
        run.process.terminate()
        self.assertEqual(run.wait(timeout=5)[0], 0)

    def test_the_keyboard_is_held_while_the_rain_runs_and_let_go_at_the_end(self):
        host = self.host()
        self.assertEqual(host.command("grab"), "grab 0")
        run = self.start()
        run.wait_for_rain("grab")
        self.assertEqual(host.command("grab"), "grab 1", "the keyboard is not grabbed")
        self.server.run("xdotool", "key", "a")
        self.assertEqual(run.wait(timeout=5)[0], 0)
        self.assertEqual(host.command("grab"), "grab 0")

    def test_keys_without_a_code_of_sdls_end_the_rain_too(self):
        # Toolkits know no code for launch keys or for F35, which xdotool, like a remote desktop,
        # types on a spare key code of the server.
        for key in ("Shift_L", "XF86Explorer", "F35"):
            with self.subTest(key=key):
                run = self.start()
                run.wait_for_rain(key)
                self.server.run("xdotool", "key", key)
                status, seconds = timed_wait(run)
                self.assertEqual(status, 0)
                self.assertLess(seconds, 2.0)
                self.assert_windows_gone()

    def test_a_second_standalone_rain_on_the_display_ends_at_once(self):
        first = self.start()
        first.wait_for_rain("first")
        second = self.start()
        status, seconds = timed_wait(second)
        self.assertEqual(status, 0)
        self.assertLess(seconds, 3.0)
        self.assertIsNone(first.process.poll())
        self.assertEqual(len(self.server.windows()), 1)
        self.server.run("xdotool", "key", "space")
        self.assertEqual(first.wait(timeout=5)[0], 0)

    def test_the_settings_file_is_found_in_each_of_its_places_in_order(self):
        config_home = self.server.env["XDG_CONFIG_HOME"]
        system_dirs = self.server.env["XDG_CONFIG_DIRS"]
        written = []

        def put(folder, across, down):
            os.makedirs(os.path.join(folder, "tavrel"), exist_ok=True)
            path = os.path.join(folder, "tavrel", "Tavrel_Setting.ini")
            with open(path, "w", encoding="utf-8") as file:
                file.write(settings_text(20, 10, across, down))
            written.append(path)
        self.addCleanup(lambda: [os.remove(path) for path in written])

        # 1920 / 30 and 1080 / 12 give 90; the defaults 50 x 30 give 38.
        cases = [
            ("the system's folder", lambda: put(system_dirs, 30, 12), None, 90),
            ("the user's folder, ahead of the system's", lambda: put(config_home, 50, 30),
             None, 38),
            ("beside the program, ahead of both", lambda: None,
             settings_text(20, 10, 30, 12), 90),
        ]
        for name, prepare, beside, pitch in cases:
            with self.subTest(name):
                prepare()
                run = self.start(beside)
                path, rgb = run.wait_for_rain("places")
                self.assert_pure_green_grid(path, rgb, pitch)
                self.stop(run)

    def test_a_program_folder_named_in_windows_1251_still_reads_its_settings(self):
        folder = "Программы".encode("cp1251")
        run = self.start(settings_text(20, 10, 30, 12), subfolder=folder)
        path, rgb = run.wait_for_rain("cp1251-folder")
        self.assert_pure_green_grid(path, rgb, 90)
        self.assertEqual(run.errors(), "")

    def test_a_server_that_goes_away_ends_a_hosted_run_quietly_and_a_standalone_one_with_a_report(self):
        for mode in ("hosted", "standalone"):
            with self.subTest(mode), XServer() as server:
                host = Host(server) if mode == "hosted" else None
                arguments = ["--window-id", host.id] if host else []
                run = Tavrel(server, arguments=arguments)
                try:
                    run.wait_for_rain("server-lost-" + mode)
                    server.process.kill()
                    status, _ = timed_wait(run)
                    if host:
                        self.assertEqual((status, run.errors()), (0, ""))
                    else:
                        self.assertEqual(status, 1)
                        self.assertEqual(run.errors().count("\n"), 1, run.errors())
                        self.assertIn("X server was lost", run.errors())
                finally:
                    run.close()
                    if host:
                        host.process.kill()
                        host.process.wait()


if __name__ == "__main__":
    unittest.main()

"""The program where it cannot rain: no X server, one that refuses it, a video driver other
than X11's, no symbol font, a screen too wide for a window, a host window that is not there or
cannot be drawn into. Each run ends by itself with status 1 and one plain sentence of its own on
standard error; with a window of its own on a server that lets it in, the sentence is also
shown in a message box, which Return or a stop signal takes away with the program."""

import contextlib
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from test_tavrel import HEIGHT, WIDTH, Host, Tavrel, XServer, timed_wait

# What a report must never show a user: a function of fontconfig, FreeType or Xlib, a C++ scope,
# or the words of a std::filesystem exception.
FUNCTION_LIKE = re.compile(r"Fc[A-Z]|FT_[A-Z][a-z]|\bX[A-Z][a-z]|::|filesystem error")

# A fontconfig setup that knows one Latin font folder and no symbol font; the cache goes into
# the test's own folder so that the machine's caches are neither read nor written.
LATIN_ONLY_FONTS = """<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts/truetype/dejavu</dir>
  <cachedir>{cache}</cachedir>
</fontconfig>
"""


# The sentences of screen/Reports.h that these runs must print, word for word.
def no_display_at(display):
    if not display:
        return ("No display: neither WAYLAND_DISPLAY nor DISPLAY is set, so there is no "
                "Wayland compositor or X server to draw on; start Tavrel from a desktop session "
                "or set one of them.")
    return (f'No display: no X server answers at "{display}", the address in DISPLAY; start '
            "Tavrel from a desktop session or set DISPLAY to a running X server.")


def refused_at(display):
    return (f'No display: the X server at "{display}", the address in DISPLAY, refused Tavrel the '
            "connection; check that the file that XAUTHORITY names (~/.Xauthority when it is "
            "unset) holds this server's cookie, or let Tavrel in with xhost.")


SYMBOL_FONT_MISSING = "The symbol font is missing: install fonts-urw-base35."
WINDOW_GONE = "The window that Tavrel was given to draw into does not exist."
WINDOW_TAKES_ONLY_INPUT = ("The window that Tavrel was given to draw into is an input-only "
                           "window, which cannot be drawn into.")


def free_display():
    """A display address that no X server answers at."""
    for number in range(900, 1000):
        if not any(os.path.exists(path) for path in (f"/tmp/.X11-unix/X{number}",
                                                     f"/tmp/.X{number}-lock")):
            return f":{number}"
    raise AssertionError("every display from :900 to :999 is taken")


def processes():
    """Every process as pid -> (parent pid, process group, state)."""
    table = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as file:
                stat = file.read()
        except OSError:
            continue
        # The command's name, in brackets, may hold spaces; the fields after it do not.
        fields = stat[stat.rindex(")") + 2:].split()
        table[int(name)] = (int(fields[1]), int(fields[2]), fields[0])
    return table


def descendants(pid):
    table = processes()
    found, parents = [], [pid]
    while parents:
        parent = parents.pop()
        children = [child for child, (ppid, _, _) in table.items() if ppid == parent]
        found += children
        parents += children
    return found


def left_of(pids):
    """Those of pids, and of their process groups, that still run; a zombie holds no window
    and only waits for init."""
    return [pid for pid, (_, group, state) in processes().items()
            if state != "Z" and (pid in pids or group in pids)]


def kill_all(pids):
    for pid in left_of(pids):
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


class RootWatch:
    """xev on the root window, from before a run until after it: every window mapped at the
    top level in between, however briefly it was shown."""

    MARKER = "_TAVREL_HOSTILE_WATCH"

    def __init__(self, server):
        self.server = server
        self.log = tempfile.NamedTemporaryFile("w+", prefix="tavrel-hostile-xev-")
        self.process = subprocess.Popen(
            ["xev", "-root", "-event", "substructure", "-event", "property"], env=server.env,
            stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT)
        # xev says nothing when it starts; a property set on the root window shows that it is
        # listening.
        deadline = time.monotonic() + 10
        while self.MARKER not in self.text():
            assert self.process.poll() is None, f"xev ended: {self.text()}"
            assert time.monotonic() < deadline, "xev never saw the root window change"
            server.run("xprop", "-root", "-f", self.MARKER, "8s", "-set", self.MARKER, "1")
            time.sleep(0.1)

    def text(self):
        self.log.flush()
        with open(self.log.name) as file:
            return file.read()

    def maps(self):
        """Stops watching; the windows that were mapped, as xev's lines."""
        self.process.terminate()
        self.process.wait(timeout=10)
        text = self.text()
        self.log.close()
        return [line for line in text.splitlines() if line.startswith("MapNotify")]


class HostileTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = XServer().__enter__()
        cls.fonts = tempfile.mkdtemp(prefix="tavrel-hostile-fonts-")
        cls.latin_only = os.path.join(cls.fonts, "fonts.conf")
        with open(cls.latin_only, "w") as file:
            file.write(LATIN_ONLY_FONTS.format(cache=os.path.join(cls.fonts, "cache")))

    @classmethod
    def tearDownClass(cls):
        cls.server.__exit__(None, None, None)
        shutil.rmtree(cls.fonts, ignore_errors=True)

    def latin_only_env(self, server):
        return dict(server.env, FONTCONFIG_FILE=self.latin_only)

    def start(self, server, arguments=(), env=None):
        run = Tavrel(server, arguments=arguments, env=env)
        self.addCleanup(run.close)
        return run

    def assert_report(self, errors, expected):
        """errors is one line, the sentence expected (a string, or a pattern for one whose
        words are partly the platform's), a plain sentence that names no function."""
        self.assertEqual(errors.count("\n"), 1, errors)
        self.assertTrue(errors.endswith(".\n"), errors)
        sentence = errors[:-1]
        if isinstance(expected, str):
            self.assertEqual(sentence, expected)
        else:
            self.assertRegex(sentence, expected)
        self.assertIsNone(FUNCTION_LIKE.search(sentence), sentence)

    @contextlib.contextmanager
    def box_shown(self, name, server, env, while_waiting=lambda: None):
        """A standalone run, once its report's box is up: yields the run and the processes
        that show the box. Whatever of them is left at the end is killed, so that a failed
        case leaves no box to the next one."""
        width, height = (int(side) for side in server.screen.split("x")[:2])
        before = set(server.top_windows())
        started = time.monotonic()
        run = Tavrel(server, env=env)
        box_processes = []
        try:
            while True:
                self.assertIsNone(run.process.poll(), f"ended before any box: {run.errors()}")
                self.assertLess(time.monotonic(), started + 10, "no message box")
                while_waiting()
                windows = set(server.top_windows()) - before
                if windows:
                    break
                time.sleep(0.1)
            print(f"\n  {name}: box after {(time.monotonic() - started) * 1000:.0f} ms", end=" ")
            for window in windows:
                geometry = server.run("xdotool", "getwindowgeometry", window).stdout
                self.assertNotIn(f"Geometry: {width}x{height}\n", geometry,
                                 "a full-screen window")
            # The box is the program's own, but nothing it may have started must outlive it.
            box_processes += descendants(run.process.pid)
            yield run, box_processes
        finally:
            run.close()
            kill_all(box_processes)

    def dismiss_boxes(self, run, server, deadline):
        """Presses Return in every top-level window until the program has ended; returns the
        seconds from the first press to the end, or None when there was nothing to press."""
        pressed = None
        while run.process.poll() is None:
            self.assertLess(time.monotonic(), deadline, "the box was never dismissed")
            for window in server.top_windows():
                pressed = pressed or time.monotonic()
                server.run("xdotool", "windowfocus", window, "key", "Return", check=False)
            time.sleep(0.05)
        return None if pressed is None else time.monotonic() - pressed

    def assert_nothing_left(self, server, box_processes):
        # The server drops the box's window once it sees its connection closed, and a killed
        # process may take a moment to go.
        deadline = time.monotonic() + 2
        while True:
            left, windows = left_of(box_processes), server.top_windows()
            if not left and not windows:
                return
            if time.monotonic() > deadline:
                self.fail(f"left behind: processes {left}, windows {windows}")
            time.sleep(0.05)

    def test_with_no_x_server_a_run_ends_with_its_sentence(self):
        nowhere = free_display()
        unset = {key: value for key, value in self.server.env.items() if key != "DISPLAY"}
        cases = [
            ("DISPLAY unset", unset, no_display_at(None)),
            ("no server at DISPLAY", dict(self.server.env, DISPLAY=nowhere),
             no_display_at(nowhere)),
        ]
        for name, env, expected in cases:
            with self.subTest(name):
                started = time.monotonic()
                run = self.start(self.server, env=env)
                self.dismiss_boxes(run, self.server, started + 10)
                status = run.process.wait(timeout=1)
                print(f"\n  {name}: ended with {status} after "
                      f"{(time.monotonic() - started) * 1000:.0f} ms", end=" ")
                self.assertEqual(status, 1)
                self.assert_report(run.errors(), expected)
                self.assertEqual(self.server.top_windows(), [])

    def test_a_server_that_refuses_the_connection_is_named_as_refusing_and_shows_no_box(self):
        folder = tempfile.mkdtemp(prefix="tavrel-hostile-auth-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)

        def cookies(name, display, cookie):
            path = os.path.join(folder, name)
            subprocess.run(["xauth", "-q", "-f", path, "add", display, "MIT-MAGIC-COOKIE-1",
                            cookie], check=True, timeout=30, capture_output=True)
            return path

        # The server takes every cookie of its file, whatever display it is written for.
        with XServer(options=("-auth", cookies("server", ":0", os.urandom(16).hex()))) as server:
            cases = [
                ("a wrong cookie", cookies("wrong", server.display, os.urandom(16).hex()), []),
                # A file that is not there holds no cookie at all.
                ("no cookie, hosted", os.path.join(folder, "none"), ["--root"]),
            ]
            for name, xauthority, arguments in cases:
                with self.subTest(name):
                    run = self.start(server, arguments=arguments,
                                     env=dict(server.env, XAUTHORITY=xauthority))
                    status, _ = timed_wait(run)
                    self.assertEqual(status, 1)
                    # libxcb prints the server's reason before the report; a box would have
                    # tried to connect again and had it printed twice.
                    *before, report = run.errors().splitlines(keepends=True)
                    self.assertLessEqual(len([line for line in before if line.strip()]), 1,
                                         run.errors())
                    self.assert_report(report, refused_at(server.display))

    def test_a_standalone_report_is_shown_in_a_box_that_return_takes_away(self):
        def no_rain_on(server):
            # Sampled while the program runs: the box's greys, never the rain's green.
            _, rgb = server.screenshot("hostile-no-font-" + server.display[1:])
            green = sum(1 for red, green, blue in zip(rgb[0::3], rgb[1::3], rgb[2::3])
                        if green > max(red, blue))
            self.assertEqual(green, 0, "the rain was shown")

        with XServer() as server, self.box_shown("no symbol font", server,
                                                  self.latin_only_env(server),
                                                  lambda: no_rain_on(server)) as (
                run, box_processes):
            # Written before the box is shown, and only once.
            self.assert_report(run.errors(), SYMBOL_FONT_MISSING)
            no_rain_on(server)
            after_return = self.dismiss_boxes(run, server, time.monotonic() + 5)
            print(f"ended with {run.process.returncode} {after_return * 1000:.0f} ms "
                  "after Return", end=" ")
            self.assertEqual(run.process.returncode, 1)
            self.assert_report(run.errors(), SYMBOL_FONT_MISSING)
            self.assert_nothing_left(server, box_processes)

    def test_a_stop_signal_while_the_box_is_up_ends_the_program_and_the_box_at_once(self):
        for signal_number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal_number.name):
                with self.box_shown(signal_number.name, self.server,
                                    self.latin_only_env(self.server)) as (
                        run, box_processes):
                    run.process.send_signal(signal_number)
                    status, seconds = timed_wait(run)
                    self.assertEqual(status, 1)
                    self.assertLess(seconds, 2.0)
                    self.assert_report(run.errors(), SYMBOL_FONT_MISSING)
                    self.assert_nothing_left(self.server, box_processes)

    def test_a_hosted_run_reports_on_standard_error_only_and_never_shows_a_box(self):
        host = Host(self.server)
        self.addCleanup(host.close)
        input_only = Host(self.server, 725, 407, 100, 50, "input-only")
        self.addCleanup(input_only.close)
        # The last id of the 64th client's range: far fewer clients are ever connected here.
        missing = "0x7ffffff"
        cases = [
            ("--window-id naming no window", ["--window-id", missing], self.server.env,
             WINDOW_GONE),
            ("XSCREENSAVER_WINDOW naming no window", ["--root"],
             dict(self.server.env, XSCREENSAVER_WINDOW=missing), WINDOW_GONE),
            ("no symbol font in the daemon's window", ["--window-id", host.id],
             self.latin_only_env(self.server), SYMBOL_FONT_MISSING),
            ("--window-id naming an input-only window", ["--window-id", input_only.id],
             self.server.env, WINDOW_TAKES_ONLY_INPUT),
        ]
        for name, arguments, env, expected in cases:
            with self.subTest(name):
                watch = RootWatch(self.server)
                self.addCleanup(watch.process.kill)
                run = self.start(self.server, arguments=arguments, env=env)
                try:
                    status, _ = timed_wait(run)
                except subprocess.TimeoutExpired:
                    # Most likely a box that waits for a key nobody in a daemon's window can
                    # give; it must not stay for the next case.
                    kill_all(descendants(run.process.pid))
                    self.fail(f"still running after 5 s, maps: {watch.maps()}")
                # A box would come after the sentence, so watch a little longer.
                time.sleep(0.5)
                self.assertEqual(watch.maps(), [])
                self.assertEqual(status, 1)
                self.assert_report(run.errors(), expected)


if __name__ == "__main__":
    unittest.main()

"""The native Wayland edition on a headless sway of the test's own: which display the program
takes, the rain on every output over a red background, the keys and signals that end it, the
compositor going away, and what an output that asks for few frames costs and holds back."""

import contextlib
import os
import select
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
import unittest.mock

from picture import ON_GRID, grid_shares
from test_hostile import descendants, left_of
from test_tavrel import HEIGHT, WIDTH, Host, Tavrel, XServer, copy_program, timed_wait
from wayland_session import (OUTPUT_HEIGHT, OUTPUT_WIDTH, Sway, VirtualPointer, all_red,
                             as_client, rows, sway_missing)
from xsession import Xvfb, foreign_pixels, poll, rain_pixels, uncovered

# A key or a stop signal gives the desktop back within this, as the X11 edition does.
ENDS_WITHIN = 2.0
# The held key's press and release, in the milliseconds of wtype's own pauses: the program is
# started during the hold, and must be up well before the release.
HELD_FOR_MS = 8000
# Screenshots this far apart on an output that sends its 60 frame callbacks a second show
# different frames.
MOVE_APART = 0.25


class WaylandTavrel(Tavrel):
    """A run of the program as a client of a Sway, under sway's user."""

    def launch(self, command, env):
        # Sway's user runs the copy, which lies in a temp folder of the test's own.
        os.chmod(self.folder, 0o755)
        # A group of its own: the program may run a process per output, and none may outlive
        # the test.
        return subprocess.Popen(as_client(command), env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=self.stderr,
                                start_new_session=True)

    def close(self):
        with contextlib.suppress(ProcessLookupError):
            os.killpg(self.process.pid, signal.SIGKILL)
        super().close()

    def processes_left(self):
        """Its processes that still run: the program and any it started."""
        return left_of([self.process.pid])

    def cpu_seconds(self):
        """User and system CPU seconds that the program and its processes have used so far,
        those that have ended and been waited for included."""
        total = 0.0
        for pid in [self.process.pid, *descendants(self.process.pid)]:
            try:
                # The process's CPU clock counts to the nanosecond, where /proc/PID/stat's
                # utime and stime count in ticks of 10 ms: a frugal rain at 60 Hz costs only
                # a few ticks over the seconds measured.
                total += time.clock_gettime(((~pid) << 3) | 2)
                with open(f"/proc/{pid}/stat") as file:
                    fields = file.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            # cutime and cstime, fields 16 and 17 of the file: its children that have ended.
            total += (int(fields[13]) + int(fields[14])) / os.sysconf("SC_CLK_TCK")
        return total


def glance(picture, rectangle):
    """(black share, brightest green) of the rectangle of a screenshot."""
    _, _, w, h = rectangle
    lines = rows(picture, rectangle)
    # The channels' bytes or'ed as one number each: a byte stays 0 only for a black pixel.
    black = sum((int.from_bytes(row[0::3], "big") | int.from_bytes(row[1::3], "big") |
                 int.from_bytes(row[2::3], "big")).to_bytes(w, "big").count(0) for row in lines)
    return black / (w * h), max(max(row[1::3]) for row in lines)


def part(picture, rectangle):
    """The bytes of the rectangle of a screenshot, to compare two frames by."""
    return b"".join(rows(picture, rectangle))


def assert_failed_with_a_sentence(test, run, after):
    """The run ends by itself within 5 s of `after` with status 1 and one sentence on stderr,
    which is returned."""
    try:
        status, _ = timed_wait(run, 5)
    except subprocess.TimeoutExpired:
        test.fail(f"still running 5 s after {after}")
    errors = run.errors()
    test.assertEqual(status, 1, errors)
    test.assertEqual(errors.count("\n"), 1, errors)
    test.assertTrue(errors.endswith(".\n"), errors)
    return errors


def assert_ended_with_0(test, run, cause):
    """The run ends with 0 and nothing on stderr within ENDS_WITHIN of the cause."""
    try:
        status, _ = timed_wait(run, ENDS_WITHIN)
    except subprocess.TimeoutExpired:
        test.fail(f"{cause} did not end it within {ENDS_WITHIN} s")
    test.assertEqual(status, 0, run.errors())
    test.assertEqual(run.errors(), "")


@unittest.skipIf(sway_missing(), sway_missing())
class WaylandCase(unittest.TestCase):
    """Runs of the program on the sway in self.sway; no tests of its own."""

    sway = None

    def start(self, arguments=(), env=None):
        run = WaylandTavrel(self.sway, arguments=arguments, env=env)
        self.addCleanup(run.close)
        return run

    @contextlib.contextmanager
    def running(self, arguments=(), env=None):
        """A run that is ended when the block is left, however: a case of a table that failed
        must leave no rain to the next, which would take it for a second Tavrel."""
        run = self.start(arguments, env)
        try:
            yield run
        finally:
            run.close()

    def wait_covered(self, run, name, seconds=15, meanwhile=lambda: None):
        """The first screenshot in which the rain covers every output, pure green glyphs on
        black with bright heads; fails with what shows instead. meanwhile is called before
        each screenshot, to fail at once on what must not happen while the rain comes up."""
        outputs = self.sway.outputs()
        found = "no screenshot"

        def covered():
            nonlocal found
            if run.process.poll() is not None:
                self.fail(f"ended with {run.process.returncode}: {run.errors()}")
            meanwhile()
            picture = self.sway.screenshot(name)
            found = uncovered(picture, list(outputs.values()))
            for output, rectangle in outputs.items():
                black, brightest = glance(picture, rectangle)
                # The rain is mostly night: a green fill is no rain.
                if black < 0.5 or brightest < 200:
                    found += f"; {output}: {black:.0%} black, green up to {brightest}"
            return picture if not found else None
        picture = poll(covered, seconds, 0.05)
        if picture is None:
            self.fail(f"the rain does not cover the outputs: {found}")
        return picture

    def assert_moves(self, name, first):
        """Each output shows another frame a moment after the screenshot first."""
        time.sleep(MOVE_APART)
        later = self.sway.screenshot(name + "-later")
        for output, rectangle in self.sway.outputs().items():
            self.assertNotEqual(part(later, rectangle), part(first, rectangle),
                                f"the rain stands still on {output}")

    def assert_desktop_back(self, run, name):
        """Every process of the run has ended and every output shows the red background."""
        left = poll(lambda: not run.processes_left(), ENDS_WITHIN)
        self.assertTrue(left, f"processes left: {run.processes_left()}")
        self.assertTrue(poll(lambda: self.sway.red_everywhere(name), ENDS_WITHIN),
                        "the rain stays on an output after the end")

    def assert_ends_at_a_key(self, run, name):
        self.sway.type("a")
        self.assert_ended_well(run, name, "a key")

    def assert_ended_well(self, run, name, cause):
        """The run ends with 0 and nothing on stderr within ENDS_WITHIN of the cause, and
        gives the desktop back."""
        assert_ended_with_0(self, run, cause)
        self.assert_desktop_back(run, name + "-after")


class SharedSwayCase(WaylandCase):
    """Cases that run one after another on one sway of OUTPUTS outputs."""

    OUTPUTS = 1

    @classmethod
    def setUpClass(cls):
        cls.sway = Sway(cls.OUTPUTS, name=f"sway-{cls.__name__}")

    @classmethod
    def tearDownClass(cls):
        cls.sway.close()


class OutputCases:
    """What holds for the rain however many outputs there are."""

    def test_each_output_shows_moving_green_glyphs_on_black_until_a_key_gives_the_desktop_back(
            self):
        run = self.start()
        name = f"wayland-{self.OUTPUTS}-rain"
        picture = self.wait_covered(run, name)
        self.assert_moves(name, picture)
        self.assert_ends_at_a_key(run, name)

    def test_a_key_held_from_before_the_start_does_not_end_the_rain_but_a_later_key_does(self):
        # The key that started the screen saver from a shortcut is down when the program's
        # surfaces get the keyboard, and is let go a moment later.
        holder = self.sway.start("wtype", "-s", "300", "-P", "space", "-s", str(HELD_FOR_MS),
                                 "-p", "space")
        self.addCleanup(lambda: holder.poll() is None and (holder.kill(), holder.wait()))
        time.sleep(0.8)
        run = self.start()
        name = f"wayland-{self.OUTPUTS}-held"
        self.wait_covered(run, name, seconds=HELD_FOR_MS / 1000 - 2.5)
        self.assertIsNone(holder.poll(), "the key was let go before the rain was up")
        holder.wait(timeout=HELD_FOR_MS / 1000 + 10)
        self.assertEqual(holder.returncode, 0)
        # The release may take a moment to reach the program.
        time.sleep(1)
        self.assertIsNone(run.process.poll(), f"the held key ended the rain: {run.errors()}")
        self.wait_covered(run, name + "-released", seconds=1)
        self.assert_ends_at_a_key(run, name)

    def test_stop_signals_end_it_with_0_and_give_the_desktop_back(self):
        for sent in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(sent.name), self.running() as run:
                name = f"wayland-{self.OUTPUTS}-{sent.name}"
                self.wait_covered(run, name)
                run.process.send_signal(sent)
                self.assert_ended_well(run, name, sent.name)

    def test_a_second_rain_on_the_same_display_ends_at_once_with_0(self):
        first = self.start()
        name = f"wayland-{self.OUTPUTS}-first"
        self.wait_covered(first, name)
        second = self.start()
        try:
            status, _ = timed_wait(second, 3)
        except subprocess.TimeoutExpired:
            self.fail("the second run is still running")
        self.assertEqual(status, 0, second.errors())
        self.assertEqual(second.errors(), "")
        self.assertTrue(poll(lambda: not second.processes_left(), ENDS_WITHIN),
                        f"the second run left {second.processes_left()}")
        self.assertIsNone(first.process.poll(), f"the first run ended: {first.errors()}")
        picture = self.wait_covered(first, name + "-still", seconds=2)
        self.assert_moves(name + "-still", picture)
        self.assert_ends_at_a_key(first, name)

    def test_the_pointer_is_hidden_over_every_output(self):
        outputs = self.sway.outputs()
        layout = (sum(rectangle[2] for rectangle in outputs.values()),
                  max(rectangle[3] for rectangle in outputs.values()))
        pointer = VirtualPointer(self.sway)
        self.addCleanup(pointer.close)
        name = f"wayland-{self.OUTPUTS}-pointer"

        def spots():
            """The spot of each output that the pointer is moved to, as (output, rectangle of
            the pointer's image around it)."""
            for output, (left, top, width, height) in outputs.items():
                x, y = left + width // 2, top + height // 2
                pointer.move_to(x, y, *layout)
                yield output, (x - 8, y - 8, 48, 48)

        # Sway draws the pointer into the output's frame, where grim sees it: on the bare
        # desktop it shows, or this case could see nothing.
        for output, spot in spots():
            shown = poll(lambda: not all_red(self.sway.screenshot(name + "-desktop"), spot), 5)
            self.assertTrue(shown, f"sway draws no pointer on {output} (is a cursor theme "
                            "installed?)")
        run = self.start()
        for number, (output, spot) in enumerate(spots()):
            shot = f"{name}-{output}"
            foreign = None

            def hidden():
                nonlocal foreign
                self.assertIsNone(run.process.poll(), f"ended: {run.errors()}")
                foreign = foreign_pixels(self.sway.screenshot(shot), spot)
                return foreign == 0
            # The first move waits for the rain too; then the program hides the pointer as it
            # enters the output's surface, a moment after the move.
            self.assertTrue(poll(hidden, 2 if number else 15),
                            f"on {output}, {foreign} pixels around the pointer are not rain")
            self.wait_covered(run, shot, seconds=1)
        self.assertIsNone(run.process.poll(), f"moving the pointer ended the rain: {run.errors()}")
        # Sway shows its pointer on the desktop again until the device goes with its connection.
        pointer.close()
        self.assert_ends_at_a_key(run, name)


class OneOutputTest(SharedSwayCase, OutputCases):
    OUTPUTS = 1

    def test_which_display_the_program_takes(self):
        # A desktop session with XWayland sets both variables; the X screen-saver daemon and
        # its preview are X clients whatever the session is.
        with XServer() as x, contextlib.closing(Host(x)) as host:
            both = dict(self.sway.env, DISPLAY=x.display)
            no_compositor = dict(both, WAYLAND_DISPLAY="wayland-tavrel-none")
            neither = {key: value for key, value in self.sway.env.items()
                       if key not in ("WAYLAND_DISPLAY", "DISPLAY")}
            cases = [
                ("WAYLAND_DISPLAY and DISPLAY set", [], both, "wayland"),
                ("neither set, a compositor at wayland-0", [], neither, "wayland"),
                ("--root", ["--root"], both, "x"),
                ("--window-id", ["--window-id", host.id], both, "x"),
                ("XSCREENSAVER_WINDOW", [], dict(both, XSCREENSAVER_WINDOW=host.id), "x"),
                ("no compositor at WAYLAND_DISPLAY", [], no_compositor, "x"),
            ]
            for name, arguments, env, expected in cases:
                with self.subTest(name), self.wayland_zero(env is neither), \
                        self.running(arguments, env) as run:
                    shot = f"wayland-which-{name.split()[0].strip('-')}"
                    if expected == "wayland":
                        def nothing_on_x():
                            self.assertEqual(x.windows(visible_only=False), [],
                                             "a window on the X server")
                        self.wait_covered(run, shot, meanwhile=nothing_on_x)
                        nothing_on_x()
                    else:
                        self.assert_rain_on_x(x, run, shot)
                        self.assertTrue(self.sway.red_everywhere(shot + "-sway"),
                                        "drawn on the compositor")
                    run.process.terminate()
                    self.assertEqual(timed_wait(run)[0], 0, run.errors())
                    self.assertEqual(run.errors(), "")

    def test_the_x11_tests_environments_keep_the_rain_off_a_wayland_desktop(self):
        # As a developer's Wayland session has them, naming a compositor that answers: a rain
        # meant for a test's X server must not come up on the developer's desktop.
        developer = {"WAYLAND_DISPLAY": self.sway.display, "XDG_RUNTIME_DIR": self.sway.runtime}
        with unittest.mock.patch.dict(os.environ, developer):
            server = XServer().__enter__()
            self.addCleanup(server.__exit__, None, None, None)
            desktop = Xvfb()
            self.addCleanup(desktop.close)
        for name, env in (("test_tavrel's X server", server.env),
                          ("xsession's desktops", desktop.env)):
            with self.subTest(name), self.running(env=env) as run:
                shot = "wayland-x11-env-" + name.split()[0].strip("'s")
                if env is server.env:
                    self.assert_rain_on_x(server, run, shot)
                else:
                    self.assertEqual(desktop.wait_covered(shot, 15), "", "no rain on the X server")
                self.assertTrue(self.sway.red_everywhere(shot + "-sway"),
                                "drawn on the developer's desktop")

    @contextlib.contextmanager
    def wayland_zero(self, wanted):
        """The compositor's socket also under the name a client tries with neither variable
        set, while the block runs."""
        if not wanted:
            yield
            return
        path = os.path.join(self.sway.runtime, "wayland-0")
        os.symlink(self.sway.display, path)
        try:
            yield
        finally:
            os.remove(path)

    def assert_rain_on_x(self, x, run, name, seconds=15):
        def green():
            self.assertIsNone(run.process.poll(), run.errors())
            rgb = x.screenshot(name)[1]
            return max(rgb[1::3]) > 200 and \
                rain_pixels((WIDTH, HEIGHT, rgb), (0, 0, WIDTH, HEIGHT)) > 1000
        self.assertTrue(poll(green, seconds, 0.1), "no rain on the X server")


class TwoOutputsTest(SharedSwayCase, OutputCases):
    OUTPUTS = 2

    def test_an_output_at_1_hz_holds_back_no_other(self):
        # An output that asks for a frame once a second, as a slow or powered-down monitor
        # does, must not pace the rain on the others.
        outputs = sorted(self.sway.outputs())
        for slowed in outputs:
            other = next(output for output in outputs if output != slowed)
            with self.subTest(slowed=slowed), self.running() as run, self.slowed(slowed):
                name = f"wayland-slowed-{slowed}"
                self.wait_covered(run, name)
                self.sway.set_refresh(slowed, 1)
                # One of the slowed output's seconds, for the program to be waiting on it.
                time.sleep(1.5)
                frames = []
                for number in range(3):
                    if number:
                        time.sleep(MOVE_APART)
                    frames.append(self.sway.screenshot(f"{name}-{other}-{number}", other)[2])
                self.assertEqual(len(set(frames)), 3, f"the rain on {other} waits for {slowed}")
                self.assertIsNone(run.process.poll(), run.errors())
                # The slowed output still has its rain.
                self.wait_covered(run, name + "-both", seconds=3)
                run.process.terminate()
                self.assertEqual(timed_wait(run)[0], 0, run.errors())

    @contextlib.contextmanager
    def slowed(self, output):
        """Gives the output its 60 Hz back when the block is left, for the class's next case."""
        try:
            yield
        finally:
            self.sway.set_refresh(output, 60)


class OutputPluggedInTest(SharedSwayCase):
    # A sway of its own: the output that this case adds stays.
    OUTPUTS = 1

    def test_an_output_plugged_in_during_the_rain_gets_a_rain_of_its_own(self):
        run = self.start()
        self.wait_covered(run, "plugged-before")
        before = set(self.sway.outputs())
        self.sway.swaymsg("create_output")
        added = poll(lambda: set(self.sway.outputs()) - before, 5)
        self.assertTrue(added, "sway added no output")
        # wait_covered looks at every output there is now, the new one among them.
        first = self.wait_covered(run, "plugged-after", seconds=5)
        self.assert_moves("plugged-after", first)
        self.assert_ends_at_a_key(run, "plugged")


class ScaledOutputTest(SharedSwayCase):
    # A sway of its own: the scale stays set.
    OUTPUTS = 1

    def test_a_scaled_output_gets_a_grid_of_its_own_pixels(self):
        self.sway.swaymsg("output", "HEADLESS-1", "scale", "2")
        # 41 columns and 50 rows: in the output's own 1024 pixels a cell is 25 of them; worked
        # out in the scaled size (512 / 41, rounded) and shown doubled, it would be 24.
        run = self.start(arguments=["--columns", "41", "--rows", "50"])
        self.wait_covered(run, "scaled")
        frames = []
        for later in range(3):
            width, height, rgb = self.sway.screenshot(f"scaled-{later}", output="HEADLESS-1")
            self.assertEqual((width, height), (1024, 768))
            self.assertEqual(rgb[0::3].count(255), 0, "red shows beside the rain")
            frames.append(rgb)
            time.sleep(0.2)
        for axis, share in grid_shares(frames, width, height, 25).items():
            self.assertGreater(share, ON_GRID, f"the {axis} are not 25 pixels apart")
        self.assert_ends_at_a_key(run, "scaled")


# Like the README's swayidle line, which execs the rain, but keeping the rain's exit status.
RAIN_KEEPING_ITS_STATUS = """#!/bin/sh
"$1" & echo $! > "$2"
wait $!
echo $? > "$3"
"""


@unittest.skipUnless(shutil.which("swayidle"), "swayidle is not installed")
class IdleDaemonTest(SharedSwayCase):
    OUTPUTS = 1

    def test_swayidle_starts_the_rain_on_idle_ends_it_on_resume_and_still_counts_idle_time(self):
        folder = tempfile.mkdtemp(prefix="tavrel-idle-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        # Sway's user writes the pid and status files there.
        os.chmod(folder, 0o777)
        binary = copy_program(folder)
        script = os.path.join(folder, "rain.sh")
        with open(script, "w") as file:
            file.write(RAIN_KEEPING_ITS_STATUS)
        os.chmod(script, 0o755)
        pid, status, idle = (os.path.join(folder, name) for name in ("pid", "status", "idle"))
        daemon = self.sway.start("swayidle", "timeout", "2", f"{script} {binary} {pid} {status}",
                                 "resume", f"kill $(cat {pid})")

        def stop_daemon():
            with contextlib.suppress(ProcessLookupError):
                os.killpg(daemon.pid, signal.SIGKILL)
            daemon.wait()
        self.addCleanup(stop_daemon)
        self.assertTrue(poll(lambda: os.path.exists(pid) and
                             not self.sway.red_everywhere("idle-rain"), 15),
                        "swayidle started no rain")

        # Tavrel holds no idle inhibitor: a second daemon's timeout still fires during the rain.
        second = self.sway.start("swayidle", "timeout", "1", f"touch {idle}")
        self.addCleanup(lambda: (os.killpg(second.pid, signal.SIGKILL), second.wait()))
        self.assertTrue(poll(lambda: os.path.exists(idle), 6),
                        "the session stopped counting idle time during the rain")

        # A pointer's move is activity that the rain itself ignores: only resume ends it.
        pointer = VirtualPointer(self.sway)
        self.addCleanup(pointer.close)
        pointer.move_to(100, 100, OUTPUT_WIDTH, OUTPUT_HEIGHT)
        ended = poll(lambda: os.path.exists(status) and open(status).read().strip(), ENDS_WITHIN)
        self.assertEqual(ended, "0", "resume did not end the rain with 0")
        # Two idle seconds later the daemon would start the rain again, and sway draws the
        # pointer on the desktop until the pointer goes.
        stop_daemon()
        pointer.close()
        self.assertTrue(poll(lambda: self.sway.red_everywhere("idle-after"), ENDS_WITHIN),
                        "the rain stays on an output after the end")


class CompositorGoneTest(WaylandCase):
    def test_the_compositor_going_away_ends_it_with_1_and_one_sentence(self):
        # Two outputs: a program that runs a process per output must end every one of them.
        self.sway = Sway(2, name="sway-killed")
        self.addCleanup(self.sway.close)
        run = self.start()
        self.wait_covered(run, "wayland-killed")
        self.sway.process.kill()
        assert_failed_with_a_sentence(self, run, "the compositor went away")
        self.assertTrue(poll(lambda: not run.processes_left(), ENDS_WITHIN),
                        f"processes left: {run.processes_left()}")


class FakeCompositor:
    """The tests' own compositor (tests/screen/wayland/fake_compositor.cpp) on a socket of the
    runtime folder in env, with the outputs and options given; ask() sends it a command."""

    ANSWERS_WITHIN = 5

    def __init__(self, env, socket, outputs, *options):
        self.process = subprocess.Popen([os.environ["FAKE_COMPOSITOR"], socket, str(outputs),
                                         *options], env=env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, bufsize=0)
        self.ready = self._answer() == "ready"

    def _answer(self):
        """Its next line, or "" when none comes within ANSWERS_WITHIN seconds."""
        line = b""
        deadline = time.monotonic() + self.ANSWERS_WITHIN
        while not line.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.process.stdout], [], [], left)[0]:
                return ""
            byte = self.process.stdout.read(1)
            if not byte:
                return ""
            line += byte
        return line.decode().strip()

    def ask(self, command):
        self.process.stdin.write(command.encode() + b"\n")
        return self._answer()

    def history(self, surface):
        """What the surface made surface-th was told and did, a word each."""
        return self.ask(f"surface {surface}").split(":", 1)[1].split()

    def close(self):
        # It ends with its input.
        self.process.stdin.close()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.process.stdout.close()


@unittest.skipUnless(os.environ.get("FAKE_COMPOSITOR"), "the tests' own compositor is not built")
class NoLayerShellTest(unittest.TestCase):
    """A compositor without the layer shell (the tests' own, as GNOME's and weston's are) beside
    an X server: with the XDG shell the rain is a full-screen toplevel on each output, and only a
    compositor with neither shell leaves the rain to its X server."""

    def compositor(self, server, outputs, *options):
        compositor = FakeCompositor(server.env, "no-layer-shell", outputs, *options)
        self.addCleanup(compositor.close)
        self.assertTrue(compositor.ready)
        return compositor

    def test_with_the_xdg_shell_each_output_gets_a_full_screen_toplevel_and_a_key_ends_it(self):
        with XServer() as server:
            compositor = self.compositor(server, 2, "no-layer-shell", "xdg-shell")
            run = Tavrel(server, env=dict(server.env, WAYLAND_DISPLAY="no-layer-shell"))
            self.addCleanup(run.close)
            found = None

            def shown():
                """Whether each output has a toplevel full-screen on it that shows a buffer of
                the output's size."""
                nonlocal found
                self.assertIsNone(run.process.poll(), run.errors())
                self.assertEqual(server.windows(visible_only=False), [], "a window on X")
                found = {}
                for surface in range(2):
                    words = compositor.history(surface)
                    outputs = [word for word in words if word.startswith("fullscreen=")]
                    if "toplevel" in words and outputs:
                        found[outputs[0]] = [word for word in words if word.startswith("buffer=")]
                return found == {"fullscreen=0": ["buffer=640x480"],
                                 "fullscreen=1": ["buffer=800x600"]}
            self.assertTrue(poll(shown, 15), f"the toplevels: {found}")
            self.assertEqual(compositor.ask("key"), "key")
            assert_ended_with_0(self, run, "a key")

    def test_a_compositor_with_neither_shell_leaves_the_rain_to_its_x_server(self):
        with XServer() as server:
            self.compositor(server, 1, "no-layer-shell")
            run = Tavrel(server, env=dict(server.env, WAYLAND_DISPLAY="no-layer-shell"))
            self.addCleanup(run.close)
            run.wait_for_rain("no-layer-shell")
            server.run("xdotool", "key", "space")
            self.assertEqual(run.wait(timeout=5)[0], 0)
            self.assertEqual(run.errors(), "")


class NoDisplayTest(unittest.TestCase):
    """Neither a compositor nor an X server: needs no sway."""

    def test_with_no_compositor_and_no_x_server_it_ends_with_1_and_a_sentence_naming_both(self):
        runtime = tempfile.mkdtemp(prefix="tavrel-no-display-")
        self.addCleanup(shutil.rmtree, runtime, ignore_errors=True)
        base = {key: value for key, value in os.environ.items()
                if key not in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET",
                               "XSCREENSAVER_WINDOW")}
        base.update(XDG_RUNTIME_DIR=runtime, HOME=runtime)
        cases = [
            ("WAYLAND_DISPLAY naming no compositor", dict(base, WAYLAND_DISPLAY="wayland-none")),
            ("neither variable, nothing at wayland-0", base),
        ]
        for name, env in cases:
            with self.subTest(name):
                run = Tavrel(None, env=env)
                self.addCleanup(run.close)
                errors = assert_failed_with_a_sentence(self, run, "it started")
                self.assertIn("Wayland", errors)
                self.assertIn("X server", errors)


class FrameCallbackCostTest(SharedSwayCase):
    """What the rain costs when the compositor asks for one frame a second; measured alone,
    since other tests' load would slow the 60 frames a second it is compared with."""

    OUTPUTS = 2
    # Of the CPU at 60 Hz: the frames are a sixtieth, the rest is room for what does not
    # depend on them.
    SHARE = 1 / 6
    MEASURED_FOR = 3.0

    def measure(self, run):
        before = run.cpu_seconds()
        start = time.monotonic()
        time.sleep(self.MEASURED_FOR)
        elapsed = time.monotonic() - start
        self.assertIsNone(run.process.poll(), run.errors())
        return (run.cpu_seconds() - before) / elapsed

    def test_with_every_output_at_1_hz_the_rain_costs_a_sixth_of_what_it_does_at_60_hz(self):
        run = self.start()
        self.wait_covered(run, "wayland-cost")
        self.assertEqual(set(self.sway.refresh_rates().values()), {60000})
        time.sleep(0.5)
        fast = self.measure(run)
        self.sway.set_refresh("*", 1)
        self.addCleanup(self.sway.set_refresh, "*", 60)
        self.assertEqual(set(self.sway.refresh_rates().values()), {1000})
        # A frame already asked for at 60 Hz may still come.
        time.sleep(1.5)
        slow = self.measure(run)
        print(f"\n  {fast:.1%} of a core at 60 Hz, {slow:.1%} at 1 Hz", end=" ")
        self.assertGreater(fast, 0, "no CPU at all at 60 Hz: nothing to compare with")
        self.assertLessEqual(slow, fast * self.SHARE, "frames drawn without a callback")
        run.process.terminate()
        self.assertEqual(timed_wait(run)[0], 0, run.errors())


if __name__ == "__main__":
    unittest.main()

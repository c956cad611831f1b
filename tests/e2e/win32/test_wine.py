"""tavrel.scr under Wine, started as Windows starts a screen saver: /s over the whole screen until
the user does something, /p in a window of the Screen Saver Settings dialog (a window of the
test's own here), and the reports of what cannot run, in message boxes that the test reads and
answers with Return."""

import contextlib
import os
import shutil
import tempfile
import time
import unittest

from wine_desktop import (CENTRE, HEIGHT, WIDTH, BoxReader, Desktop, PreviewHost, ScreenSaver,
                          cpu_shares, poll, settings_text)
from picture import ON_GRID, grid_shares

# Windows users expect a screen saver to end at once; two seconds leave room for a busy machine.
ENDS_WITHIN = 2.0
# Cells: the larger of width / columns and height / rows, each rounded. The defaults (50 x 30)
# give 20 and 26 on 1024 x 768; 20 x 15 give 51 both ways.
DEFAULT_PITCH = 26
FILE_SETTINGS = settings_text(20, 10, 20, 15)
FILE_PITCH = 51
# What drawing nothing may cost; what drawing the full screen may.
HIDDEN_PREVIEW_SHARE = 0.01
FULL_SCREEN_SHARE = 0.5
COST_SECONDS = 5.0


class WineTestCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop()

    @classmethod
    def tearDownClass(cls):
        cls.desktop.close()

    def start(self, *arguments, settings=None):
        run = ScreenSaver(self.desktop, *arguments, settings=settings)
        self.ending(run)
        return run

    def ending(self, program):
        """Ends the program with the case that runs, or else with the test."""
        if getattr(self, "case_stack", None) is not None:
            self.case_stack.callback(program.close)
        else:
            self.addCleanup(program.close)

    @contextlib.contextmanager
    def case(self, *name, **values):
        """A subTest whose programs end with it, so that a run that a failed case left going
        cannot turn the next case's run away or take its input."""
        with self.subTest(*name, **values), contextlib.ExitStack() as stack:
            self.case_stack = stack
            try:
                yield
            finally:
                self.case_stack = None

    def start_full_screen(self, *arguments, settings=None, name="rain"):
        """A /s run once its rain covers the screen, with the pointer put first where Wine and
        the X server agree it is; the screenshot that showed the rain."""
        self.desktop.pointer_to(*CENTRE)
        run = self.start(*(arguments or ("/s",)), settings=settings)
        shot, uncovered = self.desktop.wait_covered(name)
        self.assertTrue(run.running(), f"{run.arguments} ended with {run.process.returncode}")
        self.assertEqual(uncovered, "", f"the rain does not cover the screen: {uncovered}")
        return run, shot

    def host(self, width=320, height=240):
        host = PreviewHost(self.desktop, width, height)
        self.ending(host)
        return host

    def reader(self, run):
        reader = BoxReader(self.desktop, run)
        self.ending(reader)
        return reader

    def assert_ends(self, run, status, within=ENDS_WITHIN, since=None):
        """That the run ends with the status within the seconds of `since` (a time.monotonic()
        taken before what is to end it), or of now."""
        since = time.monotonic() if since is None else since
        got, _ = run.wait(timeout=within + 10)
        seconds = time.monotonic() - since
        print(f"\n  {' '.join(run.arguments)} ended with {got} after {seconds * 1000:.0f} ms",
              end=" ")
        self.assertEqual(got, status)
        self.assertLess(seconds, within)

    def end_with_a_key(self, run):
        since = time.monotonic()
        self.desktop.x("xdotool", "key", "space")
        self.assert_ends(run, 0, since=since)


class ScreenSaverTest(WineTestCase):
    """/s: the rain over the whole screen, until a key, a click or a real mouse move."""

    def assert_rain_on_grid(self, run, first, pitch, name):
        width, height, rgb = first
        self.assertEqual(max(rgb[0::3]), 0, "red on the screen")
        self.assertEqual(max(rgb[2::3]), 0, "blue on the screen")
        self.assertGreater(max(rgb[1::3]), 200, "no bright head")
        frames = [rgb]
        for later in range(1, 4):
            time.sleep(0.2)
            frames.append(self.desktop.screenshot(f"{name}-{later}")[2])
        self.assertNotEqual(frames[0], frames[-1], "the rain stands still")
        for axis, share in grid_shares(frames, width, height, pitch).items():
            self.assertGreater(share, ON_GRID, f"the {axis} are not {pitch} pixels apart")
        self.assertTrue(run.running())

    def test_the_rain_covers_the_screen_topmost_in_moving_pure_green_on_the_default_grid(self):
        run, shot = self.start_full_screen(name="defaults")
        self.assert_rain_on_grid(run, shot, DEFAULT_PITCH, "defaults")
        windows = run.windows()
        self.assertEqual([window[:5] for window in windows], [(0, 0, WIDTH, HEIGHT, 1)],
                         f"not one topmost window over the screen: {windows}")
        # The pointer of the window in front, which must be the rain's: hidden, or no image.
        _, shown, image, program = self.desktop.probe("pointer-shown")[0].split(" ", 3)
        self.assertTrue(program.startswith(run.program), f"{program} is in front")
        self.assertTrue(shown == "0" or image == "0", "the pointer shows")
        self.end_with_a_key(run)
        self.assertEqual(run.windows(), [])

    def test_the_settings_file_sets_the_grid_beside_the_program_first_then_in_app_data(self):
        folder = os.path.join(self.desktop.app_data(), "Tavrel")
        # %APPDATA% belongs to the prefix, which other tests share: it is left as it was found.
        self.assertFalse(os.path.exists(folder), f"{folder} is there before the test")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        cases = [
            ("beside the program", FILE_SETTINGS, None, FILE_PITCH),
            # 16 x 12 give 64 both ways.
            ("in %APPDATA%\\Tavrel", None, settings_text(20, 10, 16, 12), 64),
            ("beside the program, ahead of %APPDATA%", FILE_SETTINGS, None, FILE_PITCH),
        ]
        for name, beside, app_data, pitch in cases:
            with self.case(name):
                if app_data is not None:
                    os.makedirs(folder, exist_ok=True)
                    with open(os.path.join(folder, "Tavrel_Setting.ini"), "wb") as file:
                        file.write(app_data)
                run, shot = self.start_full_screen(settings=beside, name="settings")
                self.assert_rain_on_grid(run, shot, pitch, "settings")
                self.end_with_a_key(run)

    def test_a_key_a_click_a_long_mouse_move_a_close_request_or_a_log_off_end_it_with_0(self):
        x, y = CENTRE
        # The argument in each of its spellings; the moves are of 50 pixels.
        cases = [
            ("key", "/s", lambda: self.desktop.x("xdotool", "key", "a")),
            ("Escape", "-s", lambda: self.desktop.x("xdotool", "key", "Escape")),
            ("left click", "/S", lambda: self.desktop.x("xdotool", "click", "1")),
            ("right click", "-S", lambda: self.desktop.x("xdotool", "click", "3")),
            ("move right", "/s", lambda: self.desktop.x("xdotool", "mousemove", str(x + 50),
                                                         str(y))),
            ("move up", "/s", lambda: self.desktop.x("xdotool", "mousemove", str(x),
                                                      str(y - 50))),
            ("WM_CLOSE", "/s", "close"),
            ("log-off", "/s", "end-session"),
        ]
        for name, argument, act in cases:
            with self.case(name, argument=argument):
                run, _ = self.start_full_screen(argument, name="input")
                since = time.monotonic()
                if isinstance(act, str):
                    self.assertEqual(self.desktop.probe(act, run.program), ["told 1"])
                else:
                    act()
                self.assert_ends(run, 0, since=since)
                self.assertEqual(run.windows(), [])

    def test_a_move_of_2_pixels_does_not_end_it(self):
        run, _ = self.start_full_screen(name="small-move")
        x, y = CENTRE
        for where in ((x + 2, y), (x + 2, y + 2), (x, y - 2)):
            self.desktop.x("xdotool", "mousemove", *map(str, where))
            time.sleep(0.3)
        time.sleep(1.0)
        self.assertTrue(run.running(), f"ended with {run.process.returncode} on a 2-pixel move")
        self.end_with_a_key(run)

    def test_a_second_screen_saver_ends_at_once_with_0_while_the_first_runs(self):
        first, _ = self.start_full_screen(name="first")
        second = self.start("/s")
        # A Wine start alone takes a tenth of a second or so.
        self.assert_ends(second, 0, within=3.0)
        self.assertTrue(first.running())
        self.assertEqual(len(first.windows()), 1)
        self.end_with_a_key(first)


class MissingFontTest(WineTestCase):
    """/s in a prefix without Wine's Symbol font: GDI gives another face for "Symbol"."""

    def test_without_the_symbol_font_it_ends_with_1_and_says_that_the_font_is_missing(self):
        fonts = self.desktop.fonts_folder()
        font = os.path.join(fonts, "symbol.ttf")
        self.assertTrue(os.path.exists(font), "the prefix has no symbol.ttf to take away")
        # Out of the folder: Wine loads every file in it, whatever its name.
        aside = tempfile.mkdtemp(prefix="tavrel-wine-font-")
        shutil.move(font, aside)
        self.addCleanup(shutil.rmtree, aside, ignore_errors=True)
        self.addCleanup(shutil.move, os.path.join(aside, "symbol.ttf"), font)
        face = self.desktop.probe("face", "Symbol")
        self.assertNotEqual(face, ["face Symbol"], "Wine still finds the Symbol font")

        run = self.start("/s")
        box = poll(lambda: [window for window in run.windows() if window[5] == "#32770"] or
                   not run.running(), 20)
        self.assertIsInstance(box, list, f"no message box; ended with {run.process.returncode}")
        # The box must be seen: nothing of the program may cover the screen behind it.
        covering = [window for window in run.windows() if window[:4] == (0, 0, WIDTH, HEIGHT)]
        self.assertEqual(covering, [], "a full-screen window hides the report")
        status, box = self.reader(run).result()
        print(f"\n  box: {box}", end=" ")
        self.assertEqual(status, 0, box)
        self.assertRegex(box["text"], r"(?i)\bsymbol\b.*\b(missing|not installed|not found)\b")
        self.assertEqual(box["text"].count(". "), 0, "more than one sentence")
        self.assert_ends(run, 1, within=5.0)


class PreviewTest(WineTestCase):
    """/p: the rain in a child of the Screen Saver Settings dialog's preview window."""

    def test_the_preview_covers_the_parents_client_area_follows_its_size_and_ends_with_it(self):
        for spelling in ("/p {}", "/p:{}", "-P {}", "/P:{}"):
            with self.case(spelling):
                host = self.host(320, 240)
                run = self.start(*spelling.format(host.hwnd).split())
                client, children = host.wait_covered()
                self.assertEqual(client, (320, 240))
                self.assertEqual([rect for _, rect, _ in children.values()], [(0, 0, 320, 240)],
                                 f"not one child over the client area: {children}")
                self.assertEqual([hwnd for hwnd, (*_, topmost) in children.items() if topmost],
                                 [], "a topmost child")
                self.assertEqual(run.windows(), [], "a window of its own besides the child")

                host.command("resize 500 375")
                client, children = host.wait_covered()
                self.assertEqual(client, (500, 375))
                self.assertEqual([rect for _, rect, _ in children.values()], [(0, 0, 500, 375)],
                                 f"the child did not follow the resize: {children}")
                self.assertTrue(run.running())

                since = time.monotonic()
                host.command("destroy")
                self.assert_ends(run, 0, since=since)

    def test_a_handle_that_is_0_or_no_window_ends_with_2_and_shows_no_box(self):
        for arguments in (["/p", "0"], ["/p:0"], ["/p", "123456789"]):
            with self.case(arguments=arguments):
                run = self.start(*arguments)
                # A box would wait for Return: the run would not end.
                try:
                    self.assert_ends(run, 2, within=10.0)
                except AssertionError:
                    if run.running():
                        _, box = self.reader(run).result()
                        self.fail(f"{arguments} shows a box: {box}")
                    raise

    def test_a_password_change_request_ends_with_0(self):
        run = self.start("/a", "1234")
        self.assert_ends(run, 0, within=10.0)


class CostTest(WineTestCase):
    """What the Wine process uses of a core: next to nothing for a preview that cannot be seen,
    under half for the full screen at 1024 x 768."""

    def note(self, name, shares):
        print(f"\n  {name}: " + ", ".join(f"{who} {share:.1%}" for who, share in shares.items()),
              end=" ")

    def shares(self, run, seconds):
        server = self.desktop.wineserver_pid()
        pids = [run.process.pid] + ([server] if server else [])
        measured = cpu_shares(pids, seconds)
        return dict(zip(["tavrel.scr", "wineserver"], measured))

    def test_a_preview_whose_parent_is_hidden_uses_under_1_percent_of_a_core(self):
        host = self.host(320, 240)
        run = self.start("/p", str(host.hwnd))
        host.wait_covered()
        self.note("preview shown", self.shares(run, 1.0))
        host.command("hide")
        time.sleep(1.0)
        hidden = self.shares(run, COST_SECONDS)
        self.note("parent hidden", hidden)
        self.assertLess(hidden["tavrel.scr"], HIDDEN_PREVIEW_SHARE)
        self.assertTrue(run.running())
        since = time.monotonic()
        host.command("destroy")
        self.assert_ends(run, 0, since=since)

    def test_the_full_screen_at_1024x768_uses_under_half_a_core(self):
        run, _ = self.start_full_screen(name="cost")
        shares = self.shares(run, COST_SECONDS)
        self.note("/s at 1024x768", shares)
        self.assertLess(shares["tavrel.scr"], FULL_SCREEN_SHARE)
        self.assertTrue(run.running())
        self.end_with_a_key(run)


class ReportTest(WineTestCase):
    """What cannot run ends with one sentence in a message box, which the user closes with
    Return."""

    def read_box(self, run):
        """The box's text once Return has closed it."""
        status, box = self.reader(run).result()
        print(f"\n  {' '.join(run.arguments)}: {box}", end=" ")
        self.assertEqual(status, 0, f"the box was not read and closed with Return: {box}")
        return box["text"]

    def test_bad_arguments_end_with_2_and_a_box_that_names_them(self):
        for argument in ("/x", "-bogus", "hello"):
            with self.case(argument=argument):
                run = self.start(argument)
                self.assertIn(argument, self.read_box(run))
                self.assert_ends(run, 2, within=5.0)

    def test_zero_columns_ends_with_1_and_its_sentence_in_a_box(self):
        run = self.start("/s", settings=settings_text(20, 10, 0, 30))
        box = poll(lambda: [window for window in run.windows() if window[5] == "#32770"] or
                   not run.running(), 20)
        self.assertIsInstance(box, list, f"no message box; ended with {run.process.returncode}")
        covering = [window for window in run.windows() if window[:4] == (0, 0, WIDTH, HEIGHT)]
        self.assertEqual(covering, [], "a full-screen window hides the report")
        self.assertIn("0 glyph columns or 0 glyph rows", self.read_box(run))
        self.assert_ends(run, 1, within=5.0)


if __name__ == "__main__":
    unittest.main()

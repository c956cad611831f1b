"""Which screen the full-screen rain covers, and at what size: the screen that DISPLAY names,
even when it is not the server's first, and the screen as it is after each RandR change (a new
mode, a monitor turned off, one turned on again), with its grid worked out afresh."""

import math
import subprocess
import time
import unittest

from picture import ON_GRID, grid_shares
from test_tavrel import Tavrel
from xsession import XorgDummy, Xvfb, poll, rain_pixels, xorg_missing

# The program's defaults, with no settings file beside it.
COLUMNS, ROWS = 50, 30
SETTLES_WITHIN = 2.0
FIRST_RAIN = 10


def pitch(width, height):
    """The side of the rain's square cells on a screen of that size, rounded half up."""
    return max(math.floor(width / COLUMNS + 0.5), math.floor(height / ROWS + 0.5))


class ScreenCases:
    def start(self, desktop, env=None):
        rain = Tavrel(desktop, env=env)
        self.addCleanup(rain.close)
        return rain

    def assert_covered(self, desktop, rain, name, seconds, rectangles=None, env=None):
        found = desktop.wait_covered(name, seconds, rectangles, env)
        if found:
            ended = rain.process.poll()
            self.fail(f"the rain does not cover the screen: {found}" +
                      (f"; the program had ended with {ended}" if ended is not None else ""))

    def assert_a_key_ends(self, desktop, rain, env=None):
        desktop.run("xdotool", "key", "space", env=env)
        try:
            status = rain.wait(timeout=SETTLES_WITHIN)[0]
        except subprocess.TimeoutExpired:
            self.fail(f"still running {SETTLES_WITHIN} s after a key")
        self.assertEqual(status, 0, rain.errors())

    def assert_grid(self, desktop, name, env=None):
        """The rain's cells are as wide as the monitors' bounding box, as it is now, gives
        them."""
        monitors = desktop.monitors(env)
        expected = pitch(max(left + width for left, _, width, _ in monitors),
                         max(top + height for _, top, _, height in monitors))
        frames = []
        for number in range(3):
            width, height, rgb = desktop.screenshot(f"{name}-grid-{number}", env)
            frames.append(rgb)
            time.sleep(0.2)
        for axis, share in grid_shares(frames, width, height, expected).items():
            self.assertGreater(share, ON_GRID,
                               f"the {axis} are not {expected} pixels apart on {width}x{height}")


@unittest.skipIf(xorg_missing(), xorg_missing())
class RandRChangesTest(ScreenCases, unittest.TestCase):
    def test_the_rain_refits_to_each_new_screen_size(self):
        desktop = XorgDummy("1280x800", "1024x768", virtual=(2560, 1024))
        self.addCleanup(desktop.close)
        desktop.run("xrandr", "--addmode", "DUMMY1", "800x600")
        desktop.run("xrandr", "--addmode", "DUMMY1", "1280x800")
        desktop.paint_root("red")
        rain = self.start(desktop)
        self.assert_covered(desktop, rain, "randr-start", FIRST_RAIN)
        self.assert_grid(desktop, "randr-start")
        # The cells are 46, 51, 27 and 42 pixels wide: a grid left as it was shows.
        changes = [
            ("a new mode", ["--output", "DUMMY1", "--mode", "1280x800"], (2560, 800)),
            ("a monitor turned off", ["--output", "DUMMY1", "--off"], (1280, 800)),
            ("a monitor turned on", ["--output", "DUMMY1", "--mode", "800x600",
                                     "--right-of", "DUMMY0"], (2080, 800)),
        ]
        for name, arguments, size in changes:
            with self.subTest(name):
                changed = time.monotonic()
                desktop.run("xrandr", *arguments)
                self.assertTrue(poll(lambda: desktop.screenshot("randr-size")[:2] == size, 5),
                                f"the server never took the size {size}")
                label = "randr-" + name.replace(" ", "-")
                self.assert_covered(desktop, rain, label,
                                    max(0, SETTLES_WITHIN - (time.monotonic() - changed)))
                self.assert_grid(desktop, label)
        self.assert_a_key_ends(desktop, rain)


class SecondScreenTest(ScreenCases, unittest.TestCase):
    def test_display_naming_the_second_screen_covers_that_screen_alone(self):
        desktop = Xvfb("1280x720x24", "1024x768x24")
        self.addCleanup(desktop.close)
        first, second = (dict(desktop.env, DISPLAY=f"{desktop.display}.{screen}")
                         for screen in (0, 1))
        for env in (first, second):
            desktop.paint_root("red", env)
        rain = self.start(desktop, env=second)
        with self.subTest("the second screen is covered, at its own size"):
            self.assert_covered(desktop, rain, "second-screen", FIRST_RAIN,
                                [(0, 0, 1024, 768)], second)
            self.assert_grid(desktop, "second-screen", second)
        with self.subTest("the first screen stays as it was"):
            picture = desktop.screenshot("first-screen", first)
            self.assertTrue(picture[2] == bytes([255, 0, 0]) * (1280 * 720),
                            f"the first screen changed, {rain_pixels(picture, (0, 0, 1280, 720))}"
                            " of its pixels to the rain's green")
        self.assert_a_key_ends(desktop, rain, second)


if __name__ == "__main__":
    unittest.main()

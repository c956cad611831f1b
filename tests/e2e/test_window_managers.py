"""The full-screen rain under the window managers people run it with, and with none: on one
monitor (Xvfb) and on two of different sizes (Xorg's dummy driver, as root only), on a desktop
whose root and windows are painted red and blue, colours the rain never shows, with a panel
along the top and, in some cases, a full-screen window already showing. Whatever the window
manager does with focus and stacking, the rain must cover every monitor, keep every key to
itself, end at a key or SIGTERM, and leave the keyboard focus as it found it.

Each window manager is a class of its own, so that ctest runs them side by side."""

import re
import signal
import subprocess
import time
import unittest

from test_tavrel import Tavrel
from xsession import (WINDOW_MANAGERS, DesktopWindow, XorgDummy, Xvfb, foreign_pixels, poll,
                      rain_pixels, xorg_missing)

MODES = ("1280x800", "1024x768")
# The rain's first frame may take a while on a busy machine; after that, what a window manager
# does to it must be undone within a person's glance.
FIRST_RAIN = 10
UNDONE_WITHIN = 2.0


class Scene:
    """A desktop as the rain finds it: server, window manager, painted root, a panel, two
    ordinary windows and perhaps a full-screen one, the focus on one of them."""

    def __init__(self, test, manager_name, two_monitors, full_screen):
        self.test = test
        self.name = "{}-{}-{}".format(manager_name.replace(" ", "-"),
                                      "two" if two_monitors else "one",
                                      "full" if full_screen else "plain")
        self.manager = WINDOW_MANAGERS[manager_name]()
        self.desktop = XorgDummy(*MODES) if two_monitors else Xvfb(MODES[0] + "x24")
        test.addCleanup(self.desktop.close)
        desktop = self.desktop
        self.manager.start(desktop)
        desktop.paint_root("red")
        self.monitors = desktop.monitors()
        first, last = self.monitors[0], self.monitors[-1]
        desktop.window("blue", (first[2], 30, first[0], 0), "dock")
        self.ordinary = desktop.window("blue", (600, 400, first[0] + 80, 120))
        self.other = desktop.window("blue", (400, 300, last[0] + last[2] - 500, 200))

        # The window that must get no key during the rain gets one when it has the focus.
        self.activate(self.other)
        desktop.run("xdotool", "key", "b")
        test.assertTrue(poll(self.other.keys, 5), "the test window gets no keys at all")

        self.full_screen = None
        if full_screen:
            self.full_screen = self.manager.full_screen_window(
                desktop, "blue", (first[2], first[3], first[0], first[1]))
        self.reset()
        painted = desktop.screenshot(self.name + "-desktop")
        test.assertTrue(all(foreign_pixels(painted, monitor) for monitor in self.monitors),
                        "a monitor shows nothing of the painted desktop")

    def reset(self):
        """Puts back what an earlier run changed, or a failed one left: the full-screen window
        full-screen, and the focus where a person left it before the rain."""
        if self.full_screen and self.manager.binary:
            def full():
                return "_NET_WM_STATE_FULLSCREEN" in self.full_screen.wm_state()
            if not full():
                self.manager.make_full_screen(self.desktop, self.full_screen)
            self.test.assertTrue(poll(full, 5), "the window is not full-screen: " +
                                 self.full_screen.wm_state())
        if self.manager.binary or self.full_screen:
            self.activate(self.full_screen or self.ordinary)
        else:
            self.desktop.focus("pointer-root")

    def activate(self, window):
        self.manager.activate(self.desktop, window)
        if self.manager.activates:
            active = re.compile(rf"\b{window.id}\b", re.IGNORECASE)
            poll(lambda: active.search(self.desktop.run(
                "xprop", "-root", "_NET_ACTIVE_WINDOW", check=False).stdout), 2)

    def start(self, run):
        """A run of the program on the scene as set up; with the focus it found."""
        self.reset()
        focus = self.desktop.focus()
        rain = Tavrel(self.desktop)
        self.test.addCleanup(rain.close)
        rain.label = f"{self.name}-{run}"
        return rain, focus

    def wait_covered(self, rain, seconds, name):
        """"" once the rain covers every monitor, or what showed at the deadline."""
        found = self.desktop.wait_covered(f"{rain.label}-{name}", seconds, self.monitors)
        if found and rain.process.poll() is not None:
            found += (f"; the program had ended with {rain.process.returncode}: "
                      f"{rain.errors().strip()}")
        return found

    def end(self, rain, how):
        """Ends the rain by key or signal; None if it ended with 0 in time, else what it did."""
        if how == "key":
            self.desktop.run("xdotool", "key", "space")
        else:
            rain.process.send_signal(how)
        try:
            status, seconds = rain.wait(timeout=UNDONE_WITHIN)
        except subprocess.TimeoutExpired:
            return f"still running {UNDONE_WITHIN} s after the {getattr(how, 'name', how)}"
        if status != 0:
            return f"ended with {status}: {rain.errors().strip()}"
        return None

    def wait_gone(self, rain):
        """The rain's last frame leaves the screen once its window is gone."""
        rain.close()

        def gone():
            picture = self.desktop.screenshot(f"{rain.label}-after")
            return not any(rain_pixels(picture, monitor) for monitor in self.monitors)
        return poll(gone, UNDONE_WITHIN)


class WindowManagerCases:
    MANAGER = None

    def setUp(self):
        reason = WINDOW_MANAGERS[self.MANAGER]().missing()
        if reason:
            self.skipTest(reason)

    def scene(self, two_monitors, full_screen):
        if two_monitors and xorg_missing():
            self.skipTest(xorg_missing())
        return Scene(self, self.MANAGER, two_monitors, full_screen)

    def test_one_monitor(self):
        self.check(self.scene(two_monitors=False, full_screen=False))

    def test_one_monitor_over_a_full_screen_window(self):
        self.check(self.scene(two_monitors=False, full_screen=True))

    def test_two_monitors(self):
        self.check(self.scene(two_monitors=True, full_screen=False))

    def test_two_monitors_over_a_full_screen_window(self):
        self.check(self.scene(two_monitors=True, full_screen=True))

    def assert_covered(self, found):
        if found:
            self.fail(f"the rain does not cover the desktop: {found}")

    def assert_ended(self, ended):
        if ended:
            self.fail(ended)

    def check(self, scene):
        self.check_key_and_focus(scene)
        self.check_stop_signal(scene)
        self.check_window_activated_during_the_rain(scene)
        self.check_window_mapped_during_the_rain(scene)

    def check_key_and_focus(self, scene):
        rain, focus = scene.start("key")
        with self.subTest("the rain covers every monitor"):
            self.assert_covered(scene.wait_covered(rain, FIRST_RAIN, "rain"))
        ended = scene.end(rain, "key")
        gone = scene.wait_gone(rain)
        with self.subTest("a key ends the rain with 0 at once"):
            self.assert_ended(ended)
            self.assertTrue(gone, "the rain stayed on the screen")
        with self.subTest("the focus is given back as it was", before=focus):
            self.assertIsNone(ended, "not looked at: the rain did not end")
            self.assertEqual(poll(lambda: scene.desktop.focus() == focus and focus,
                                  UNDONE_WITHIN) or scene.desktop.focus(), focus)

    def check_stop_signal(self, scene):
        rain, _ = scene.start("sigterm")
        shown = scene.wait_covered(rain, FIRST_RAIN, "rain")
        with self.subTest("SIGTERM ends the rain with 0 at once"):
            ended = scene.end(rain, signal.SIGTERM)
            if ended:
                self.fail(ended + (f"; the rain had not covered the desktop: {shown}" if shown
                                   else ""))
        scene.wait_gone(rain)

    def check_window_activated_during_the_rain(self, scene):
        rain, _ = scene.start("activate")
        scene.wait_covered(rain, FIRST_RAIN, "rain")
        keys = len(scene.other.keys())
        scene.activate(scene.other)
        self.check_still_covered_and_keys_kept(scene, rain, "activated", scene.other, keys)

    def check_window_mapped_during_the_rain(self, scene):
        rain, _ = scene.start("map")
        scene.wait_covered(rain, FIRST_RAIN, "rain")
        mapped = DesktopWindow(scene.desktop, "blue", (300, 200, scene.monitors[0][0] + 300, 300))
        # A window manager may keep it unmapped behind a full-screen window, and only show it
        # once that is gone.
        self.assertTrue(mapped.wait_managed(), "the window manager never took the window on")
        self.check_still_covered_and_keys_kept(scene, rain, "mapped", mapped, 0)

    def check_still_covered_and_keys_kept(self, scene, rain, how, window, keys):
        with self.subTest(f"the rain stays over every monitor with a window {how}"):
            self.assert_covered(scene.wait_covered(rain, UNDONE_WITHIN, how))
            # It must stay so, not merely flash back in front now and then.
            time.sleep(0.5)
            self.assert_covered(scene.wait_covered(rain, 0, how + "-later"))
        ended = scene.end(rain, "key")
        with self.subTest(f"a key still ends the rain with a window {how}"):
            self.assert_ended(ended)
        with self.subTest(f"the window {how} gets no key"):
            self.assertEqual(window.keys()[keys:], [], "it got the key meant for the rain")
        scene.wait_gone(rain)


class NoWindowManagerTest(WindowManagerCases, unittest.TestCase):
    MANAGER = "no window manager"


class I3Test(WindowManagerCases, unittest.TestCase):
    MANAGER = "i3"


class OpenboxTest(WindowManagerCases, unittest.TestCase):
    MANAGER = "openbox"


class Xfwm4Test(WindowManagerCases, unittest.TestCase):
    MANAGER = "xfwm4"


class FluxboxTest(WindowManagerCases, unittest.TestCase):
    MANAGER = "fluxbox"


if __name__ == "__main__":
    unittest.main()

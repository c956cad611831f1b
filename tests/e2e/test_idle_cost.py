"""What the rain costs while nobody can see it: with the X server's screen saver on, the
monitors powered down or the window unmapped, the program and its X server use next to no CPU
and the screen stays as it was; once the screen can be seen again the rain moves on."""

import os
import subprocess
import time
import unittest

from test_tavrel import Host, Tavrel, XServer

# Of one core, for the program and for the X server alike. Drawing the defaults at 1920 x 1080
# costs several times this; stepping the rain unseen costs a small part of it.
IDLE_SHARE = 0.05
# What the program waits between asking the server whether it blanked the screen, with room.
NOTICED_WITHIN = 0.6


def cpu_seconds(pid):
    """User and system CPU seconds the process has used so far."""
    with open(f"/proc/{pid}/stat") as file:
        fields = file.read().rsplit(")", 1)[1].split()
    # fields[0] is the state, field 3 of the file; utime and stime are fields 14 and 15.
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def shares(pids, seconds=1.0):
    """Each process's CPU over the next seconds, as a share of one core."""
    before = [cpu_seconds(pid) for pid in pids]
    start = time.monotonic()
    time.sleep(seconds)
    elapsed = time.monotonic() - start
    return [(cpu_seconds(pid) - used) / elapsed for pid, used in zip(pids, before)]


class IdleCostTest(unittest.TestCase):
    def setUp(self):
        # A server of its own per case: a screen saver left on by a failed case would hide
        # the next one's rain.
        self.server = XServer().__enter__()
        self.addCleanup(self.server.__exit__, None, None, None)

    def start(self, arguments=()):
        run = Tavrel(self.server, arguments=arguments)
        self.addCleanup(run.close)
        return run

    def frame(self, name):
        return self.server.screenshot(name)[1]

    def assert_unseen_rain_costs_nothing(self, name, run, hide, show):
        run.wait_for_rain(f"idle-{name}-before")
        seen = shares([run.process.pid, self.server.process.pid])
        hide()
        time.sleep(NOTICED_WITHIN)
        unseen = shares([run.process.pid, self.server.process.pid])
        print(f"\n  {name}: program {seen[0]:.1%} -> {unseen[0]:.1%}, "
              f"X server {seen[1]:.1%} -> {unseen[1]:.1%} of a core", end=" ")
        self.assertLess(unseen[0], IDLE_SHARE, "the program draws what nobody sees")
        self.assertLess(unseen[1], IDLE_SHARE, "the X server is still sent frames")
        first = self.frame(f"idle-{name}-hidden-1")
        time.sleep(0.3)
        self.assertEqual(first, self.frame(f"idle-{name}-hidden-2"), "frames still reach the screen")
        self.assertIsNone(run.process.poll(), run.errors())

        show()
        run.wait_for_rain(f"idle-{name}-after")
        deadline = time.monotonic() + 5
        while self.frame(f"idle-{name}-after-1") == self.frame(f"idle-{name}-after-2"):
            self.assertLess(time.monotonic(), deadline, "the rain stays still once seen again")
            time.sleep(0.1)
        self.assertEqual(run.errors(), "")

    def test_the_x_screen_saver_stops_the_drawing_until_it_is_reset(self):
        run = self.start()
        self.assert_unseen_rain_costs_nothing(
            "screen-saver", run, lambda: self.server.run("xset", "s", "activate"),
            lambda: self.server.run("xset", "s", "reset"))

    def test_a_rain_started_while_the_x_screen_saver_blanks_the_screen_shows_at_once(self):
        # xss-lock starts its program just as the server's own saver comes on.
        self.server.run("xset", "s", "activate")
        run = self.start()
        start = time.monotonic()
        run.wait_for_rain("started-blanked", timeout=5)
        print(f"\n  rain after {time.monotonic() - start:.1f} s", end=" ")
        self.assertEqual(run.errors(), "")

    def test_monitors_powered_down_stop_the_drawing_until_powered_up(self):
        if "does not have the DPMS" in self.server.run("xset", "q").stdout:
            self.skipTest("this X server has no DPMS extension")
        self.server.run("xset", "dpms", "0", "0", "0")
        run = self.start()
        self.assert_unseen_rain_costs_nothing(
            "dpms", run, lambda: self.server.run("xset", "dpms", "force", "off"),
            lambda: self.server.run("xset", "dpms", "force", "on"))

    def test_an_unmapped_host_window_stops_the_drawing_until_mapped_again(self):
        # As large as the screen, so that drawing into it unseen would show in the figures.
        host = Host(self.server, 1920, 1080, 0, 0)
        self.addCleanup(host.process.stdout.close)
        self.addCleanup(host.close)
        run = self.start(["--window-id", host.id])
        self.assert_unseen_rain_costs_nothing(
            "unmapped", run, lambda: self.server.run("xdotool", "windowunmap", host.id),
            lambda: self.server.run("xdotool", "windowmap", host.id))

    def test_a_host_window_inside_an_unmapped_window_stops_the_drawing_until_mapped_again(self):
        # A settings dialog's preview pane when the dialog is minimised: no event reaches the
        # pane itself.
        host = Host(self.server, 1920, 1080, 0, 0, "child")
        self.addCleanup(host.process.stdout.close)
        self.addCleanup(host.close)
        run = self.start(["--window-id", host.id])
        self.assert_unseen_rain_costs_nothing(
            "parent-unmapped", run, lambda: host.command("unmap-parent"),
            lambda: host.command("map-parent"))


if __name__ == "__main__":
    unittest.main()

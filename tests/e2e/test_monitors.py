"""The screen saver on two monitors side by side: Xorg with its dummy video driver, which has
real RandR outputs (Xvfb cannot model several monitors). Xorg runs headless only as root."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

from picture import rgb_of
from xsession import XorgDummy, xorg_missing

BINARY = os.environ["TAVREL_BINARY"]
ARTIFACTS = os.environ.get("TAVREL_ARTIFACTS", tempfile.gettempdir())
MONITOR_WIDTH, HEIGHT = 1920, 1080
WIDTH = 2 * MONITOR_WIDTH


@unittest.skipIf(xorg_missing(), xorg_missing())
class TwoMonitorsTest(unittest.TestCase):
    def setUp(self):
        mode = f"{MONITOR_WIDTH}x{HEIGHT}"
        self.desktop = XorgDummy(mode, mode, virtual=(WIDTH, HEIGHT))
        self.addCleanup(self.desktop.close)
        self.folder = self.desktop.folder
        self.env = self.desktop.env

    def run_tool(self, *command):
        return self.desktop.run(*command)

    def green_per_monitor(self, name):
        path = os.path.join(ARTIFACTS, name + ".png")
        self.run_tool("import", "-window", "root", path)
        rgb = rgb_of(path)
        self.assertEqual(len(rgb), WIDTH * HEIGHT * 3)
        lit = [0, 0]
        for y in range(0, HEIGHT, 4):
            row = rgb[y * WIDTH * 3:(y + 1) * WIDTH * 3]
            for monitor in (0, 1):
                half = row[monitor * MONITOR_WIDTH * 3:(monitor + 1) * MONITOR_WIDTH * 3]
                lit[monitor] += len(half) // 3 - half[1::3].count(0)
        return lit

    def test_the_rain_covers_every_monitor_and_a_key_gives_both_back(self):
        folder = tempfile.mkdtemp(prefix="tavrel-monitors-run-", dir=self.folder)
        binary = shutil.copy(BINARY, folder)
        run = subprocess.Popen([binary], env=self.env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        self.addCleanup(lambda: run.poll() is None and (run.kill(), run.wait()))
        deadline = time.monotonic() + 15
        while True:
            self.assertIsNone(run.poll(), "ended early")
            lit = self.green_per_monitor("two-monitors")
            if min(lit) > 1000:
                break
            self.assertLess(time.monotonic(), deadline, f"rain on one monitor only: {lit}")
            time.sleep(0.2)

        self.run_tool("xdotool", "key", "space")
        self.assertEqual(run.wait(timeout=5), 0)
        self.assertEqual(run.stderr.read(), "")
        deadline = time.monotonic() + 2
        while max(self.green_per_monitor("two-monitors-after")) > 0:
            self.assertLess(time.monotonic(), deadline, "the rain stayed on a monitor")
            time.sleep(0.1)


if __name__ == "__main__":
    unittest.main()

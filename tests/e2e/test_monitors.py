"""The screen saver on two monitors side by side: Xorg with its dummy video driver, which has
real RandR outputs (Xvfb cannot model several monitors). Xorg runs headless only as root."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

from picture import rgb_of

BINARY = os.environ["TAVREL_BINARY"]
ARTIFACTS = os.environ.get("TAVREL_ARTIFACTS", tempfile.gettempdir())
MONITOR_WIDTH, HEIGHT = 1920, 1080
WIDTH = 2 * MONITOR_WIDTH

CONFIG = """
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 256000
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0-1000.0
    VertRefresh 5.0-200.0
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Virtual 3840 1080
    EndSubSection
EndSection
"""


@unittest.skipUnless(shutil.which("Xorg") and os.path.exists(
    "/usr/lib/xorg/modules/drivers/dummy_drv.so"), "Xorg's dummy driver is not installed")
@unittest.skipUnless(os.geteuid() == 0, "Xorg runs headless only as root")
class TwoMonitorsTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="tavrel-monitors-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        config = os.path.join(self.folder, "xorg.conf")
        with open(config, "w") as file:
            file.write(CONFIG)
        read_end, write_end = os.pipe()
        self.xorg = subprocess.Popen(
            ["Xorg", "-displayfd", str(write_end), "-config", config, "-noreset",
             "-nolisten", "tcp", "-logfile", os.path.join(self.folder, "xorg.log")],
            pass_fds=[write_end], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(write_end)
        with os.fdopen(read_end) as announced:
            number = announced.readline().strip()
        self.addCleanup(self.stop_xorg)
        self.assertTrue(number, "Xorg did not start: " + self.log())
        self.env = dict(os.environ, DISPLAY=":" + number, HOME=self.folder,
                        XDG_CONFIG_HOME=os.path.join(self.folder, "config"),
                        XDG_CONFIG_DIRS=os.path.join(self.folder, "xdg"))
        self.env.pop("XSCREENSAVER_WINDOW", None)
        self.run_tool("xrandr", "--addmode", "DUMMY1", f"{MONITOR_WIDTH}x{HEIGHT}")
        self.run_tool("xrandr", "--fb", f"{WIDTH}x{HEIGHT}",
                      "--output", "DUMMY0", "--mode", f"{MONITOR_WIDTH}x{HEIGHT}", "--pos", "0x0",
                      "--output", "DUMMY1", "--mode", f"{MONITOR_WIDTH}x{HEIGHT}",
                      "--pos", f"{MONITOR_WIDTH}x0")
        monitors = self.run_tool("xrandr", "--listmonitors").stdout
        self.assertIn("Monitors: 2", monitors)

    def log(self):
        try:
            with open(os.path.join(self.folder, "xorg.log")) as file:
                return file.read()[-2000:]
        except OSError:
            return "(no log)"

    def stop_xorg(self):
        self.xorg.terminate()
        try:
            self.xorg.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.xorg.kill()
            self.xorg.wait()

    def run_tool(self, *command):
        return subprocess.run(command, env=self.env, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, check=True, timeout=30)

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

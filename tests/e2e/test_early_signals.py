"""A stop signal that comes in the program's first milliseconds, while its libraries still load
and long before any rain, ends it as calmly as one that comes later: with status 0. An idle tool
that starts the screen saver and at once thinks better of it sends just such a signal.

signal_early starts the program and sends the signal an exact time later; timing from Python
would miss the first milliseconds, which its own process start takes. The runs are many and
short, and a busy machine shifts when the program reaches each step: ctest runs this alone."""

import os
import shutil
import signal
import subprocess
import tempfile
import unittest

from xsession import Xvfb

BINARY = os.environ["TAVREL_BINARY"]
SIGNAL_EARLY = os.environ["SIGNAL_EARLY"]
DELAYS_MS = (3, 4, 5, 6, 8, 10, 12, 15, 20)
SIGNALS = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)
ROUNDS = 3


class EarlySignalTest(unittest.TestCase):
    def test_a_stop_signal_in_the_first_milliseconds_ends_the_program_with_0(self):
        desktop = Xvfb()
        self.addCleanup(desktop.close)
        # A folder of its own: no settings file beside the build's program can change a run.
        folder = tempfile.mkdtemp(prefix="tavrel-early-")
        self.addCleanup(shutil.rmtree, folder, True)
        binary = shutil.copy(BINARY, folder)
        failed = []
        for _ in range(ROUNDS):
            for delay in DELAYS_MS:
                for sent in SIGNALS:
                    # signal_early gives up on the program itself 10 s after the signal.
                    said = subprocess.run(
                        [SIGNAL_EARLY, str(int(sent)), str(delay * 1000), binary],
                        env=desktop.env, stdin=subprocess.DEVNULL, capture_output=True,
                        text=True, timeout=30).stdout.strip()
                    if not said.startswith("exit 0,"):
                        failed.append(f"{sent.name} at {delay} ms: {said}")
        if failed:
            self.fail(f"{len(failed)} of {ROUNDS * len(DELAYS_MS) * len(SIGNALS)} runs did not "
                      "end with 0:\n" + "\n".join(failed))


if __name__ == "__main__":
    unittest.main()

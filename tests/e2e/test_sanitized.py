"""The program built with AddressSanitizer and UndefinedBehaviorSanitizer, run through its
ordinary ends on an X server of its own: each run must end as it would unsanitized, with no
sanitizer report on standard error (leaks included, checked as the process exits)."""

import time
import unittest

import test_tavrel
from test_tavrel import BINARY, SEND_CLOSE_REQUEST, XServer, settings_text

# What the runtimes write into each of their reports.
REPORT_MARKERS = ("AddressSanitizer", "LeakSanitizer", "UndefinedBehaviorSanitizer",
                  "runtime error:")


class SanitizedTavrelTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # Without the runtimes in the program every run here would pass without checking a thing.
        with open(BINARY, "rb") as file:
            if b"AddressSanitizer" not in file.read():
                raise AssertionError(f"{BINARY} is not built with the sanitizers")
        cls.server = XServer().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.server.__exit__(None, None, None)

    start = test_tavrel.TavrelTest.start
    assert_windows_gone = test_tavrel.TavrelTest.assert_windows_gone

    def assert_clean_end(self, run, status, expected_status, lines):
        errors = run.errors()
        for marker in REPORT_MARKERS:
            self.assertNotIn(marker, errors, errors)
        self.assertEqual(status, expected_status, errors)
        self.assertEqual(errors.count("\n"), lines, errors)

    def wait_for_window(self, run, timeout=30):
        deadline = time.monotonic() + timeout
        while not self.server.windows():
            self.assertIsNone(run.process.poll(), run.errors())
            self.assertLess(time.monotonic(), deadline, "no window")
            time.sleep(0.1)

    def test_the_rain_ends_at_a_key_a_close_request_or_its_window_destroyed_with_no_report(self):
        # A key or a destroyed window ends the program with _Exit, past the leak check, so it
        # checks what happens while the rain runs; a close request returns from main, where the
        # leaks are looked for.
        def press_a_key():
            self.server.run("xdotool", "key", "space")

        def request_close():
            self.server.run(SEND_CLOSE_REQUEST, self.server.windows()[0])

        def destroy_window():
            self.server.run("xdotool", "windowclose", self.server.windows()[0])

        # A single row's one cell fades out for good after its first fall (half the time it is
        # never lit at all), so that run is only awaited to show its window.
        grids = [
            ("defaults", None, True),
            ("255 x 255 cells", settings_text(20, 10, 255, 255), True),
            ("1 x 1 cells", settings_text(20, 10, 1, 1), False),
        ]
        for name, settings, rains in grids:
            for ending, end in (("key", press_a_key), ("close request", request_close),
                                ("destroyed window", destroy_window)):
                with self.subTest(name, end=ending):
                    started = time.monotonic()
                    run = self.start(settings)
                    if rains:
                        run.wait_for_rain("sanitized-" + name.split()[0], timeout=30)
                    else:
                        self.wait_for_window(run)
                    shown = time.monotonic() - started
                    # Some frames more, so that drawing and not only the start is checked.
                    time.sleep(1)
                    end()
                    status, seconds = run.wait(timeout=15)
                    print(f"\n  {name}, {ending}: shown after {shown * 1000:.0f} ms, ended with "
                          f"{status} {seconds * 1000:.0f} ms after it", end=" ")
                    self.assert_clean_end(run, status, 0, 0)
                    self.assert_windows_gone()

    def test_zero_columns_ends_with_the_report_and_no_sanitizer_report(self):
        def press_return(run):
            for window in self.server.top_windows():
                self.server.run("xdotool", "windowfocus", window, "key", "Return", check=False)

        def terminate(run):
            run.process.terminate()

        # Return lets the program return from main, where the leaks are looked for; SIGTERM
        # ends it with _exit from the signal handler while the box is up, past the leak check.
        for name, end in (("Return on the box", press_return), ("SIGTERM", terminate)):
            with self.subTest(name):
                started = time.monotonic()
                run = self.start(settings_text(20, 10, 0, 30))
                deadline = started + 30
                while "0 glyph columns" not in run.errors() or not self.server.top_windows():
                    self.assertIsNone(run.process.poll(), run.errors())
                    self.assertLess(time.monotonic(), deadline, "no report and box")
                    time.sleep(0.1)
                shown = time.monotonic() - started
                while run.process.poll() is None:
                    self.assertLess(time.monotonic(), deadline, "the program did not end")
                    end(run)
                    time.sleep(0.2)
                took = time.monotonic() - started
                print(f"\n  {name}: box after {shown * 1000:.0f} ms, ended with "
                      f"{run.process.returncode} after {took * 1000:.0f} ms", end=" ")
                self.assert_clean_end(run, run.process.returncode, 1, 1)


if __name__ == "__main__":
    unittest.main()

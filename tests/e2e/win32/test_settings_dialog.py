"""tavrel.scr's settings dialog under Wine, as Windows opens it (/c from the Screen Saver
Settings, with or without the window that asks; nothing at all from a double click), driven by
settings_driver as a user would drive it: the values typed into its fields, OK or Cancel
clicked, Esc pressed, its sentences read. Each save is held against the golden files of the
settings model's unit tests."""

import os
import shutil
import stat
import unittest

from test_wine import FILE_PITCH, ScreenSaverTest, WineTestCase
from wine_desktop import read_lines, windows_path

SETTINGS_DRIVER = os.environ.get("SETTINGS_DRIVER", "settings_driver.exe")
GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "app", "golden")
FILE_NAME = "Tavrel_Setting.ini"
# The values the golden files were saved with: columns, rows, fastest fade, slowest fade.
NEW_VALUES = ("80", "45", "25", "5")
# What the fixture gives: its "Затухание Max" is 30, and the reading stops at the key it lacks.
FIXTURE_VALUES = ["50", "30", "30", "10"]
DEFAULTS = ["50", "30", "20", "10"]
LABELS = ["Glyph columns across the screen", "Glyph rows down the screen",
          "Fastest fade of a trail", "Slowest fade of a trail"]
RANGES = [(1, 255), (1, 255), (0, 255), (0, 255)]
# The background of a field whose value OK refused.
MARKED = (255, 210, 210)
# The dialog closes, and the program ends, at once after OK; a busy machine gets some room.
CLOSES_WITHIN = 5


def golden(name):
    with open(os.path.join(GOLDEN, name), "rb") as file:
        return file.read()


def read_bytes(path):
    with open(path, "rb") as file:
        return file.read()


def set_values(*values):
    steps = []
    for field, value in enumerate(values):
        steps += ["set", str(field), value]
    return steps


def out_of_range(field):
    low, high = RANGES[field]
    return f"\"{LABELS[field]}\" takes a whole number from {low} to {high}."


class Dialog:
    """What settings_driver read of the dialog, by key: "field 0" gives the first field's text,
    "rect" the dialog's rectangle, and so on; the keys seen more than once keep the last."""

    def __init__(self, lines):
        self.lines = lines
        self.values = {}
        for line in lines:
            words = line.split(" ")
            key_words = 2 if words[0] in ("field", "label", "updown", "digits-only",
                                          "field-rect") else 1
            self.values[" ".join(words[:key_words])] = " ".join(words[key_words:])

    def __getitem__(self, key):
        return self.values[key]

    def numbers(self, key):
        return tuple(int(word) for word in self.values[key].split())

    def fields(self):
        return [self.values[f"field {field}"] for field in range(4)]


class SettingsDialogTest(WineTestCase):
    """/c, /c:HWND, /c HWND and no argument: the dialog, and what its OK and Cancel leave in the
    settings file."""

    def setUp(self):
        # %APPDATA% belongs to the prefix, which other tests share: it is left as it was found.
        self.app_data = os.path.join(self.desktop.app_data(), "Tavrel")
        self.assertFalse(os.path.exists(self.app_data), f"{self.app_data} is there before the test")
        self.addCleanup(shutil.rmtree, self.app_data, ignore_errors=True)

    def drive(self, run, *steps, seconds=20):
        """settings_driver's report of the dialog of the run, after the steps."""
        report = self.desktop.path("dialog.txt")
        status = self.desktop.run_wine(
            [SETTINGS_DRIVER, windows_path(report), str(seconds), run.program, *steps],
            "settings_driver", timeout=seconds + 30)
        lines = read_lines(report)
        self.assertEqual(status, 0, f"settings_driver {steps} ended with {status}: {lines}")
        return Dialog(lines)

    def beside(self, run):
        return os.path.join(run.folder, FILE_NAME)

    def assert_closes(self, run, dialog):
        self.assertEqual(dialog.lines[-2:], ["gone", "done"], "the dialog is still open")
        status, _ = run.wait(timeout=CLOSES_WITHIN)
        self.assertEqual(status, 0)

    def assert_one_sentence(self, text):
        self.assertTrue(text.endswith("."), text)
        self.assertEqual(text.count(". "), 0, f"more than one sentence: {text}")

    def test_ok_writes_the_values_into_the_file_it_read_keeping_every_other_line(self):
        # The Windows-1251 fixture stays Windows-1251, the UTF-8 one UTF-8.
        for fixture in ("settings", "settings.utf8"):
            with self.case(fixture):
                run = self.start("/c", settings=golden(fixture + ".ini"))
                shown = self.drive(run, "read")
                self.assertEqual(shown.fields(), FIXTURE_VALUES)
                self.assertEqual(shown["file"], windows_path(self.beside(run)))
                self.assertEqual(shown["file-label"], "OK saves the settings in this file:")
                self.assertEqual(shown["message"], "")
                self.assert_closes(run, self.drive(run, *set_values(*NEW_VALUES), "ok", "gone",
                                                   str(CLOSES_WITHIN)))
                self.assertEqual(read_bytes(self.beside(run)), golden(fixture + ".saved.ini"))
                self.assertFalse(os.path.exists(self.app_data), "a file in %APPDATA% too")

    def test_cancel_esc_and_the_close_box_change_nothing(self):
        fixture = golden("settings.ini")
        for end in ("cancel", "escape", "close"):
            with self.case(end):
                run = self.start("/c", settings=fixture)
                dialog = self.drive(run, *set_values(*NEW_VALUES), end, "gone", str(CLOSES_WITHIN))
                self.assert_closes(run, dialog)
                self.assertEqual(read_bytes(self.beside(run)), fixture)

    def test_with_no_file_anywhere_ok_makes_one_in_app_data_which_is_read_from_then_on(self):
        # No argument at all: the .scr opened with a double click.
        run = self.start()
        shown = self.drive(run, "read")
        self.assertEqual(shown.fields(), DEFAULTS)
        created = os.path.join(self.app_data, FILE_NAME)
        self.assertEqual(shown["file-label"], "OK saves the settings in a new file:")
        # As the program sees it: on the prefix's drive C:.
        on_drive_c = os.path.relpath(created, os.path.join(self.desktop.prefix, "drive_c"))
        self.assertEqual(shown["file"].lower(), ("c:\\" + on_drive_c.replace("/", "\\")).lower())
        self.assertFalse(os.path.exists(self.app_data), "the folder is made before OK")
        self.assert_closes(run, self.drive(run, *set_values("20", "15", "25", "5"), "ok",
                                           "gone", str(CLOSES_WITHIN)))
        self.assertEqual(read_bytes(created), (
            "Символов по горизонтали = 20\r\nСимволов по вертикали = 15\r\n"
            "Затухание Max = 25\r\nЗатухание Min = 5").encode("cp1251"))
        self.assertFalse(os.path.exists(self.beside(run)), "a file beside the program too")

        # From then on the dialog shows what is in that file, unless a file beside the program
        # comes first.
        later = self.start("/c")
        shown = self.drive(later, "read")
        self.assertEqual(shown.fields(), ["20", "15", "25", "5"])
        self.assertEqual(shown["file-label"], "OK saves the settings in this file:")
        self.assertEqual(shown["file"].lower(), ("c:\\" + on_drive_c.replace("/", "\\")).lower())
        self.assert_closes(later, self.drive(later, "cancel", "gone", str(CLOSES_WITHIN)))
        beside = self.start("/c", settings=golden("settings.ini"))
        shown = self.drive(beside, "read")
        self.assertEqual(shown.fields(), FIXTURE_VALUES)
        self.assertEqual(shown["file"], windows_path(self.beside(beside)))
        self.assert_closes(beside, self.drive(beside, "cancel", "gone", str(CLOSES_WITHIN)))

    def test_a_read_only_file_is_not_written_and_the_dialog_says_so_and_stays_open(self):
        fixture = golden("settings.ini")
        run = self.start("/c", settings=fixture)
        # Wine gives a file without write permission the read-only attribute.
        os.chmod(self.beside(run), stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)
        self.addCleanup(os.chmod, self.beside(run), stat.S_IRUSR | stat.S_IWUSR)
        shown = self.drive(run, *set_values(*NEW_VALUES), "ok", "read")
        message = shown["message"]
        print(f"\n  {message}", end=" ")
        self.assertEqual(message, f"The settings were not saved to "
                                  f"{windows_path(self.beside(run))}: the file is read-only; "
                                  "clear \"Read-only\" in its properties and press OK again.")
        self.assert_one_sentence(message)
        self.assertEqual(read_bytes(self.beside(run)), fixture)
        self.assertTrue(run.running(), "the dialog closed")
        self.assertEqual([name for name in os.listdir(run.folder) if name != "tavrel.scr"],
                         [FILE_NAME], "a file left beside the settings")
        self.assert_closes(run, self.drive(run, "cancel", "gone", str(CLOSES_WITHIN)))
        self.assertEqual(read_bytes(self.beside(run)), fixture)

    def test_a_value_out_of_its_range_is_refused_with_the_range_and_its_field_marked(self):
        fixture = golden("settings.ini")
        cases = [(0, "0"), (1, "256"), (2, "300"), (3, ""), (0, "")]
        for field, text in cases:
            with self.case(field=field, text=text):
                run = self.start("/c", settings=fixture)
                values = list(NEW_VALUES)
                values[field] = text
                shown = self.drive(run, *set_values(*values), "ok", "read")
                self.assertEqual(shown["message"], out_of_range(field))
                self.assert_one_sentence(shown["message"])
                self.assertEqual(shown["focus"], str(field))
                self.assertTrue(run.running(), "the dialog closed")
                self.assertEqual(read_bytes(self.beside(run)), fixture)
                marked = self.marked_fields(shown)
                self.assertEqual(marked, [field], "not that field alone is marked")

                # Put right, the value is taken and the mark goes.
                self.assert_closes(run, self.drive(run, *set_values(*NEW_VALUES), "ok", "gone",
                                                   str(CLOSES_WITHIN)))
                self.assertEqual(read_bytes(self.beside(run)), golden("settings.saved.ini"))

    def marked_fields(self, shown):
        """The fields whose background, on the screen, is mostly the refused value's colour."""
        width, _, rgb = self.desktop.screenshot("settings-marked")
        marked = []
        for field in range(4):
            left, top, right, bottom = shown.numbers(f"field-rect {field}")
            pixels = [tuple(rgb[(y * width + x) * 3:(y * width + x) * 3 + 3])
                      for y in range(top + 3, bottom - 3) for x in range(left + 3, right - 3)]
            if sum(pixel == MARKED for pixel in pixels) > len(pixels) // 2:
                marked.append(field)
        return marked

    def test_the_dialog_is_owned_by_the_window_that_asks_and_centred_on_it(self):
        for spelling in ("/c:{}", "/c {}", "-C:{}", "/C {}"):
            with self.case(spelling):
                host = self.host(600, 450)
                run = self.start(*spelling.format(host.hwnd).split(), settings=golden(
                    "settings.ini"))
                shown = self.drive(run, "read")
                self.assertEqual(shown["owner"], str(host.hwnd))
                self.assert_centred(shown.numbers("rect"), shown.numbers("owner-rect"))
                self.assert_closes(run, self.drive(run, "cancel", "gone", str(CLOSES_WITHIN)))
        for arguments in ((), ("/c",), ("/c", "123456789")):
            with self.case(arguments=arguments):
                run = self.start(*arguments)
                shown = self.drive(run, "read")
                # Without a window, or one that names none, on the primary monitor.
                self.assertEqual(shown["owner"], "0")
                self.assert_centred(shown.numbers("rect"), shown.numbers("work"))
                self.assert_closes(run, self.drive(run, "escape", "gone", str(CLOSES_WITHIN)))

    def assert_centred(self, rect, over):
        centre = ((rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2)
        wanted = ((over[0] + over[2]) / 2, (over[1] + over[3]) / 2)
        self.assertLessEqual(abs(centre[0] - wanted[0]), 1, f"{rect} not centred on {over}")
        self.assertLessEqual(abs(centre[1] - wanted[1]), 1, f"{rect} not centred on {over}")

    def test_fields_with_up_downs_measured_in_the_system_dialog_font(self):
        run = self.start("/c")
        shown = self.drive(run, "read")
        for field in range(4):
            low, high = RANGES[field]
            self.assertEqual(shown[f"label {field}"].replace("&", ""),
                             f"{LABELS[field]} ({low}-{high}):")
            # Its range, and the field it steps.
            self.assertEqual(shown.numbers(f"updown {field}"), (low, high, 1))
            self.assertEqual(shown[f"digits-only {field}"], "1")
        # Sizes in dialog units follow the font and, through it, the monitor's DPI: the settings
        # dialog measures what a dialog of its size in the system's dialog font measures, not
        # what one in the old system font does. (Wine calls every process aware of each
        # monitor's DPI and scales none, so whether the program says it is cannot be told here.)
        self.assertEqual(shown.numbers("client"), shown.numbers("shell-font"))
        self.assertNotEqual(shown.numbers("client"), shown.numbers("system-font"))
        self.assert_closes(run, self.drive(run, "cancel", "gone", str(CLOSES_WITHIN)))

    def test_the_screen_saver_after_ok_shows_the_new_grid(self):
        # The file that OK makes in %APPDATA% when there is none, read by a later run.
        run = self.start("/c")
        self.assert_closes(run, self.drive(run, *set_values("20", "15", "20", "10"), "ok", "gone",
                                           str(CLOSES_WITHIN)))
        self.assertTrue(os.path.exists(os.path.join(self.app_data, FILE_NAME)))
        rain, shot = self.start_full_screen(name="after-settings")
        ScreenSaverTest.assert_rain_on_grid(self, rain, shot, FILE_PITCH, "after-settings")
        self.end_with_a_key(rain)


if __name__ == "__main__":
    unittest.main()

"""The Windows screen saver run as Windows would run it, under Wine: in the run's prefix, on the
X server that the prefix's fixture started, with small Win32 programs of the tests' own in the
parts of the Screen Saver Settings dialog (a preview's parent window), of the user (who reads a
message box and presses Return) and of the system (which asks a window to close).

Nothing here waits without a bound, and each test program is ended when its test ends. Every
Wine program writes into files, never into a pipe: a Wine service that a program starts
inherits the pipe and holds it open after the program has ended."""

import contextlib
import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from picture import picture_of  # noqa: E402
from xsession import poll, uncovered  # noqa: E402

SCR = os.environ.get("TAVREL_SCR", "tavrel.scr")
PREVIEW_HOST = os.environ.get("PREVIEW_HOST", "preview_host.exe")
BOX_READER = os.environ.get("BOX_READER", "box_reader.exe")
DESKTOP_PROBE = os.environ.get("DESKTOP_PROBE", "desktop_probe.exe")
DISPLAY_FILE = os.environ.get("TAVREL_WINE_DISPLAY_FILE", "")
ARTIFACTS = os.environ.get("TAVREL_ARTIFACTS", tempfile.gettempdir())

# The prefix fixture's X server has one screen of this size.
WIDTH, HEIGHT = 1024, 768
CENTRE = (WIDTH // 2, HEIGHT // 2)


def windows_path(path):
    """The path as Wine's programs see it: drive Z: is the root of the file system."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def settings_text(fade_max, fade_min, across, down):
    """A settings file as a Windows user's editor writes it: Windows-1251, CR LF."""
    text = (f"Затухание Max = {fade_max}\r\nЗатухание Min = {fade_min}\r\n"
            f"Символов по горизонтали = {across}\r\nСимволов по вертикали = {down}\r\n")
    return text.encode("cp1251")


def read_lines(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as file:
            return file.read().splitlines()
    except FileNotFoundError:
        return []


def cpu_seconds(pid):
    """The CPU time the process has used, threads that ended included, to the nanosecond: the
    kernel's clock of a process is numbered from its pid."""
    return time.clock_gettime((~pid << 3) | 2)


def cpu_shares(pids, seconds):
    """Each process's CPU over the next seconds, as a share of one core."""
    before = [cpu_seconds(pid) for pid in pids]
    start = time.monotonic()
    time.sleep(seconds)
    elapsed = time.monotonic() - start
    return [(cpu_seconds(pid) - used) / elapsed for pid, used in zip(pids, before)]


def _kill(process):
    """Ends a process that the tests started, with every process it started in its group."""
    if process.poll() is None:
        with contextlib.suppress(ProcessLookupError):
            os.killpg(process.pid, signal.SIGKILL)
    with contextlib.suppress(subprocess.TimeoutExpired):
        process.wait(timeout=10)


class Desktop:
    """The prefix's desktop on the fixture's X server, and the programs started on it."""

    def __init__(self):
        if not DISPLAY_FILE or not os.path.exists(DISPLAY_FILE):
            raise AssertionError(f"no display file {DISPLAY_FILE!r}: the wine_prefix fixture "
                                 "did not start its X server")
        with open(DISPLAY_FILE) as file:
            display = file.read().strip()
        self.env = {key: value for key, value in os.environ.items()
                    if key not in ("WAYLAND_DISPLAY", "XAUTHORITY")}
        self.env["DISPLAY"] = display
        self.folder = tempfile.mkdtemp(prefix="tavrel-wine-e2e-")
        self.prefix = self.env["WINEPREFIX"]
        self.counter = 0

    def close(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def path(self, name):
        """A new file name in the desktop's folder."""
        self.counter += 1
        return os.path.join(self.folder, f"{self.counter}-{name}")

    def start(self, command, name, debug=None):
        """Starts a Wine program in a process group of its own, its output in a log file (the
        process's `log`); debug, when given, is its WINEDEBUG."""
        path = self.path(name + ".log")
        env = self.env if debug is None else dict(self.env, WINEDEBUG=debug)
        with open(path, "w") as log:
            process = subprocess.Popen(["wine", *command], env=env,
                                       stdin=subprocess.DEVNULL, stdout=log,
                                       stderr=subprocess.STDOUT, start_new_session=True)
        process.log = path
        return process

    def run_wine(self, command, name, timeout=30):
        """Runs a Wine program to its end; its exit status."""
        process = self.start(command, name)
        try:
            return process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            _kill(process)
            raise AssertionError(f"{name} did not end within {timeout} s")

    def probe(self, *arguments):
        """desktop_probe's report lines."""
        report = self.path("probe.txt")
        status = self.run_wine([DESKTOP_PROBE, windows_path(report), *arguments], "probe")
        if status != 0:
            raise AssertionError(f"desktop_probe {arguments} ended with {status}")
        return read_lines(report)

    def windows_of(self, program):
        """The visible top-level windows of the processes whose program path holds `program`,
        each as (left, top, right, bottom, topmost, class)."""
        found = []
        for line in self.probe("windows", program):
            if line.startswith("window "):
                fields = line.split(" ", 7)
                found.append((*map(int, fields[2:7]), fields[7]))
        return found

    def x(self, *command):
        """Runs an X client (xdotool, import) on the display."""
        return subprocess.run(command, env=self.env, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, check=True, timeout=30)

    def pointer_to(self, x, y):
        """Puts the pointer at (x, y) for the X server and for Wine alike: a Wine server
        believes it is at the centre until one of its windows has seen it move."""
        self.x("xdotool", "mousemove", str(x), str(y))
        line = self.probe("pointer", str(x), str(y))
        if line != [f"pointer {x} {y}"]:
            raise AssertionError(f"Wine puts the pointer elsewhere: {line}")

    def screenshot(self, name):
        """The screen as (width, height, bytes of RGB triples)."""
        path = os.path.join(ARTIFACTS, f"wine-{name}.png")
        self.x("import", "-window", "root", path)
        return picture_of(path)

    def wait_covered(self, name, seconds=15):
        """Screenshots until the rain covers the whole screen, for at most the seconds; the last
        one, and what covers it instead where it does not ("" where the rain does)."""
        shot = None
        found = None

        def covered():
            nonlocal shot, found
            shot = self.screenshot(name)
            if (shot[0], shot[1]) != (WIDTH, HEIGHT):
                found = f"a screen of {shot[0]}x{shot[1]}"
            else:
                found = uncovered(shot, [(0, 0, WIDTH, HEIGHT)])
            return not found
        poll(covered, seconds, 0.1)
        return shot, found

    def wineserver_pid(self):
        """The prefix's server, for a note of what it costs; None when it cannot be found."""
        for status in glob.glob("/proc/[0-9]*/environ"):
            with contextlib.suppress(OSError):
                pid = int(status.split("/")[2])
                with open(f"/proc/{pid}/comm") as file:
                    if not file.read().startswith("wineserver"):
                        continue
                with open(status, "rb") as file:
                    if f"WINEPREFIX={self.prefix}".encode() in file.read().split(b"\0"):
                        return pid
        return None

    def app_data(self):
        """The prefix user's %APPDATA% folder."""
        found = [folder for folder in glob.glob(os.path.join(
            self.prefix, "drive_c", "users", "*", "AppData", "Roaming"))
            if os.sep + "Public" + os.sep not in folder]
        if len(found) != 1:
            raise AssertionError(f"no one %APPDATA% in the prefix: {found}")
        return found[0]

    def fonts_folder(self):
        return os.path.join(self.prefix, "drive_c", "windows", "Fonts")


class ScreenSaver:
    """One run of tavrel.scr, copied into a folder of its own (which may hold a settings file)
    whose path tells its windows from every other program's."""

    def __init__(self, desktop, *arguments, settings=None):
        self.desktop = desktop
        self.arguments = arguments
        self.folder = desktop.path("scr")
        os.mkdir(self.folder)
        self.binary = shutil.copy(SCR, os.path.join(self.folder, "tavrel.scr"))
        if settings is not None:
            with open(os.path.join(self.folder, "Tavrel_Setting.ini"), "wb") as file:
                file.write(settings)
        self.program = windows_path(self.folder) + "\\"
        # Wine's own errors, should a run end for a reason that its box cannot tell.
        self.process = desktop.start([self.binary, *arguments], "tavrel", debug="-all,err+all")

    def wait(self, timeout):
        """The exit status and the seconds it took to come; an AssertionError naming the run
        when it does not come within the timeout."""
        start = time.monotonic()
        try:
            status = self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"tavrel.scr {' '.join(self.arguments)} still runs after "
                                 f"{timeout} s") from None
        return status, time.monotonic() - start

    def running(self):
        return self.process.poll() is None

    def ended(self):
        """How the run ended, for a report: its status and what Wine said."""
        with open(self.process.log, errors="replace") as file:
            said = file.read()[-1500:]
        return f"ended with {self.process.returncode}: {said!r}"

    def windows(self):
        return self.desktop.windows_of(self.program)

    def close(self):
        _kill(self.process)


class BoxReader:
    """box_reader waiting for a message box of one screen-saver run: it reads the box and
    closes it with Return."""

    def __init__(self, desktop, run, seconds=20):
        self.seconds = seconds
        self.report = desktop.path("box.txt")
        self.process = desktop.start([BOX_READER, windows_path(self.report), str(seconds),
                                      run.program], "box_reader")

    def result(self):
        """(exit status, {"title":, "text":, "closed":}) once it has ended."""
        try:
            status = self.process.wait(timeout=self.seconds + 15)
        except subprocess.TimeoutExpired:
            _kill(self.process)
            raise AssertionError("box_reader did not end")
        found = {"title": None, "text": None, "closed": None}
        for line in read_lines(self.report):
            key, _, value = line.partition(" ")
            if key in found:
                found[key] = value
            elif line.endswith("by return") or line == "no box":
                found["closed"] = line
        return status, found

    def close(self):
        _kill(self.process)


class PreviewHost:
    """preview_host: a top-level window of the test's own, given to a preview as its parent."""

    def __init__(self, desktop, width, height, lifetime=120):
        self.report = desktop.path("host.txt")
        self.commands = desktop.path("host-commands.txt")
        self.sequence = 0
        self.process = desktop.start([PREVIEW_HOST, windows_path(self.report),
                                      windows_path(self.commands), str(lifetime), str(width),
                                      str(height)], "preview_host")
        line = poll(lambda: next((line for line in read_lines(self.report)
                                  if line.startswith(("hwnd ", "no window"))), None), 20)
        if not line or not line.startswith("hwnd "):
            self.close()
            raise AssertionError(f"the preview host made no window: {line}")
        self.hwnd = int(line.split()[1])

    def command(self, text, timeout=10):
        """Carries a command out; the lines it answered with."""
        self.sequence += 1
        staged = self.commands + ".new"
        with open(staged, "w") as file:
            file.write(f"{self.sequence} {text}\n")
        os.replace(staged, self.commands)
        mark = f"{self.sequence} "
        done = poll(lambda: f"{self.sequence} done" in read_lines(self.report), timeout, 0.02)
        if not done:
            raise AssertionError(f"the preview host did not carry out {text!r}")
        return [line[len(mark):] for line in read_lines(self.report)
                if line.startswith(mark) and line != f"{self.sequence} done"]

    def children(self):
        """The client area's size, and its child windows as {hwnd: (visible, rectangle in the
        client area, topmost)}."""
        client = None
        children = {}
        topmost = set()
        for line in self.command("children"):
            fields = line.split()
            if fields[0] == "client":
                client = (int(fields[1]), int(fields[2]))
            elif fields[0] == "child":
                children[int(fields[1])] = (fields[2] == "1", tuple(map(int, fields[3:7])))
            elif fields[0] == "topmost":
                topmost.add(int(fields[1]))
        return client, {hwnd: (*value, hwnd in topmost) for hwnd, value in children.items()}

    def wait_covered(self, seconds=10):
        """Until one visible child covers the client area exactly, for at most the seconds; the
        client area and the children as children() saw them last."""
        seen = None

        def covered():
            nonlocal seen
            seen = self.children()
            client, children = seen
            full = (0, 0, *client)
            return [hwnd for hwnd, (visible, rect, _) in children.items()
                    if visible and rect == full]
        poll(covered, seconds, 0.05)
        return seen

    def close(self):
        if self.process.poll() is None:
            with contextlib.suppress(AssertionError):
                self.command("destroy", timeout=3)
            with contextlib.suppress(subprocess.TimeoutExpired):
                self.process.wait(timeout=3)
        _kill(self.process)

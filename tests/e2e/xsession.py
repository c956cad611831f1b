"""Desktops for the end-to-end tests to run the screen saver on: an X server of the test's own
(Xvfb, or Xorg with its dummy video driver where several monitors are needed), a window manager
on it, and windows painted in colours that the rain never shows. Nothing here can touch the
developer's own session: each server takes a free display number, and HOME, the XDG folders, a
window manager's configuration and its session bus all live in the desktop's own temp folder."""

import contextlib
import os
import re
import select
import shutil
import signal
import subprocess
import tempfile
import time

from picture import picture_of

ARTIFACTS = os.environ.get("TAVREL_ARTIFACTS", tempfile.gettempdir())
DESKTOP_WINDOW = os.environ.get("DESKTOP_WINDOW", "desktop_window")
INPUT_FOCUS = os.environ.get("INPUT_FOCUS", "input_focus")

XORG_DUMMY_DRIVER = "/usr/lib/xorg/modules/drivers/dummy_drv.so"


def xorg_missing():
    """Why Xorg with the dummy driver cannot run here, or None when it can."""
    if not shutil.which("Xorg") or not os.path.exists(XORG_DUMMY_DRIVER):
        return "Xorg's dummy driver is not installed"
    if os.geteuid() != 0:
        return "Xorg runs headless only as root"
    return None


def read_announcement(read_end, seconds=30):
    """The first line written into a pipe (a display number, a bus address), or "" if none
    comes in time: a server that hangs before it says anything must not hang the test."""
    with os.fdopen(read_end, "rb", buffering=0) as announced:
        line = b""
        deadline = time.monotonic() + seconds
        while not line.endswith(b"\n"):
            ready, _, _ = select.select([announced], [], [], max(0, deadline - time.monotonic()))
            chunk = announced.read(256) if ready else b""
            if not chunk:
                break
            line += chunk
    return line.decode().strip()


def poll(probe, seconds, interval=0.1):
    """Calls probe until it returns something true or the seconds have passed; returns what it
    returned last, so that a caller can both test and report it."""
    deadline = time.monotonic() + seconds
    while True:
        value = probe()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(interval)


def log_tail(path):
    """The end of a server's log, for a report of why it did not start."""
    try:
        with open(path) as file:
            return file.read()[-2000:]
    except OSError:
        return "(no log)"


# Any value above 0 counts.
_LIT = bytes([0] + [1] * 255)


def _masks(picture, rectangle):
    """Per row of the rectangle (left, top, width, height): a mask of its pixels with any red
    or blue, and one of its pixels with any green, as ints of one 0 or 1 byte a pixel."""
    width, _, rgb = picture
    left, top, w, h = rectangle
    for y in range(top, top + h):
        row = rgb[(y * width + left) * 3:(y * width + left + w) * 3]
        red_or_blue = int.from_bytes(row[0::3], "big") | int.from_bytes(row[2::3], "big")
        yield (int.from_bytes(red_or_blue.to_bytes(w, "big").translate(_LIT), "big"),
               int.from_bytes(row[1::3].translate(_LIT), "big"))


def foreign_pixels(picture, rectangle):
    """How many pixels of the rectangle are not the rain's: the rain is pure green on black,
    so any red or blue in a pixel is the desktop showing."""
    return sum(foreign.bit_count() for foreign, _ in _masks(picture, rectangle))


def rain_pixels(picture, rectangle):
    """How many pixels of the rectangle are the rain's glyphs: green and nothing else."""
    return sum((green & ~foreign).bit_count() for foreign, green in _masks(picture, rectangle))


# What a glance needs to see the rain on a monitor, and not merely a black window.
RAIN_ENOUGH = 1000


def uncovered(picture, rectangles):
    """What shows instead of the rain in the rectangles (one a monitor), "" where only the rain
    does; the bounding box of monitors of different sizes may hold more, which is no matter."""
    width, height = picture[0], picture[1]
    found = []
    for number, rectangle in enumerate(rectangles):
        left, top, w, h = rectangle
        if left + w > width or top + h > height:
            found.append(f"monitor {number} at {rectangle} lies outside the screen's "
                         f"{width}x{height}")
            continue
        painted = foreign_pixels(picture, rectangle)
        rain = rain_pixels(picture, rectangle)
        if painted or rain < RAIN_ENOUGH:
            found.append(f"monitor {number}: {painted} painted pixels, {rain} of rain")
    return "; ".join(found)


class Desktop:
    """One X server with the processes started on it, all ended by close()."""

    def __init__(self, prefix):
        self.folder = tempfile.mkdtemp(prefix=prefix)
        self.processes = []
        self.server = None
        self.env = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _start_server(self, command, name):
        read_end, write_end = os.pipe()
        self.log = os.path.join(self.folder, name + ".log")
        with open(self.log, "w") as log:
            self.server = subprocess.Popen(
                [*command, "-displayfd", str(write_end)], pass_fds=[write_end],
                stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True)
        os.close(write_end)
        number = read_announcement(read_end)
        if not number:
            raise AssertionError(f"{name} did not start: {self.log_tail()}")
        self.display = ":" + number
        home = os.path.join(self.folder, "home")
        runtime = os.path.join(self.folder, "runtime")
        os.makedirs(home)
        os.makedirs(runtime, mode=0o700)
        self.env = {key: value for key, value in os.environ.items()
                    if key not in ("XSCREENSAVER_WINDOW", "XAUTHORITY", "WAYLAND_DISPLAY",
                                   "SESSION_MANAGER")}
        # A bus address where none listens: with none set, a D-Bus client may start a bus of
        # its own for the display, which would outlive the test.
        self.env.update(DISPLAY=self.display, HOME=home, XDG_RUNTIME_DIR=runtime,
                        DBUS_SESSION_BUS_ADDRESS=f"unix:path={self.folder}/no-bus",
                        XDG_CONFIG_HOME=os.path.join(home, ".config"),
                        XDG_CONFIG_DIRS=os.path.join(self.folder, "xdg"),
                        XDG_CACHE_HOME=os.path.join(home, ".cache"),
                        XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                        XDG_STATE_HOME=os.path.join(home, ".local", "state"))

    def log_tail(self):
        return log_tail(self.log)

    def close(self):
        # Each was started in a process group of its own, which holds only what it started
        # itself (a session bus's activated services, a window manager's helpers). Some take
        # their time over SIGTERM (fluxbox does): all are asked at once, then made to go.
        processes = self.processes + ([self.server] if self.server else [])
        for sent in (signal.SIGTERM, signal.SIGKILL):
            for process in processes:
                if process.poll() is None:
                    with contextlib.suppress(ProcessLookupError):
                        os.killpg(process.pid, sent)
            deadline = time.monotonic() + 2
            for process in processes:
                with contextlib.suppress(subprocess.TimeoutExpired):
                    process.wait(timeout=max(0.01, deadline - time.monotonic()))
        for process in processes:
            process.wait()
            for stream in (process.stdin, process.stdout):
                if stream:
                    stream.close()
        shutil.rmtree(self.folder, ignore_errors=True)

    def start(self, command, name, env=None, **options):
        """Starts a helper process on the desktop, its output in a log of the desktop's own."""
        log = open(os.path.join(self.folder, name + ".log"), "a")
        options.setdefault("stdin", subprocess.DEVNULL)
        options.setdefault("stdout", log)
        with log:
            process = subprocess.Popen(command, env=env or self.env, stderr=log,
                                       start_new_session=True, **options)
        self.processes.append(process)
        return process

    def run(self, *command, check=True, env=None, timeout=30):
        return subprocess.run(command, env=env or self.env, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, check=check, timeout=timeout)

    def screenshot(self, name, env=None):
        """The root window as (width, height, bytes of RGB triples)."""
        path = os.path.join(ARTIFACTS, name + ".png")
        self.run("import", "-window", "root", path, env=env)
        return picture_of(path)

    def wait_covered(self, name, seconds, rectangles=None, env=None):
        """Screenshots until the rain covers every monitor (or the rectangles given), for at
        most the seconds; the last one's uncovered(), "" once it is covered."""
        found = None

        def covered():
            nonlocal found
            picture = self.screenshot(name, env)
            found = uncovered(picture, rectangles or self.monitors())
            return not found
        poll(covered, seconds, 0.05)
        return found

    def monitors(self, env=None):
        """Each monitor as (left, top, width, height), as RandR lists them."""
        listed = self.run("xrandr", "--listmonitors", env=env).stdout
        return [(int(left), int(top), int(width), int(height)) for width, height, left, top in
                re.findall(r"(\d+)/\d+x(\d+)/\d+\+(\d+)\+(\d+)", listed)]

    def paint_root(self, colour, env=None):
        self.run(DESKTOP_WINDOW, colour, "root", env=env)

    def focus(self, set_to=None):
        """XGetInputFocus as "FOCUS REVERT", after setting it to set_to when given."""
        return self.run(INPUT_FOCUS, *([set_to] if set_to else [])).stdout.strip()

    def window(self, colour, geometry, kind=None):
        """A DesktopWindow of geometry (width, height, left, top), once it is mapped."""
        window = DesktopWindow(self, colour, geometry, kind)
        window.wait_for("mapped")
        return window

    def client_list(self):
        return self.run("xprop", "-root", "_NET_CLIENT_LIST", check=False).stdout.lower()


class DesktopWindow:
    """A desktop_window client: a managed window of one colour that logs the keys it gets."""

    def __init__(self, desktop, colour, geometry, kind=None):
        self.desktop = desktop
        self.output = os.path.join(desktop.folder, f"window-{len(desktop.processes)}.out")
        with open(self.output, "w") as output:
            self.process = desktop.start(
                [DESKTOP_WINDOW, colour, *map(str, geometry), *([kind] if kind else [])],
                "windows", stdin=subprocess.PIPE, stdout=output)
        self.id = self.wait_for("0x")

    def lines(self):
        with open(self.output) as file:
            return file.read().splitlines()

    def wait_for(self, start, seconds=10):
        """The first line that begins with start, once the client has printed it."""
        def printed():
            found = [line for line in self.lines() if line.startswith(start)]
            return found[0] if found else self.process.poll() is not None
        line = poll(printed, seconds)
        if not isinstance(line, str):
            with open(os.path.join(self.desktop.folder, "windows.log")) as log:
                raise AssertionError(f"the window printed no {start}: {log.read()[-2000:]}")
        return line

    def wait_managed(self, seconds=10):
        """Until the window manager has taken the window on, whether it shows it or not."""
        listed = re.compile(rf"\b{self.id}\b")
        return poll(lambda: "mapped" in self.lines() or listed.search(self.desktop.client_list()),
                    seconds)

    def command(self, line):
        self.process.stdin.write(line.encode() + b"\n")
        self.process.stdin.flush()

    def keys(self):
        """The key presses it received, one "key N" each."""
        return [line for line in self.lines() if line.startswith("key")]

    def wm_state(self):
        return self.desktop.run("xprop", "-id", self.id, "_NET_WM_STATE", check=False).stdout


class Xvfb(Desktop):
    """Xvfb with one monitor per screen; screens are "WIDTHxHEIGHTxDEPTH"."""

    def __init__(self, *screens):
        super().__init__("tavrel-xvfb-")
        command = ["Xvfb", "-nolisten", "tcp", "-noreset", "-br"]
        for number, screen in enumerate(screens or ["1280x800x24"]):
            command += ["-screen", str(number), screen]
        try:
            self._start_server(command, "xvfb")
        except BaseException:
            self.close()
            raise


# The dummy driver has real RandR outputs (Xvfb cannot model several monitors); the framebuffer
# can grow to the Virtual size, the largest that any layout of the tests needs.
XORG_DUMMY_CONFIG = """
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
        Virtual {width} {height}
    EndSubSection
EndSection
"""


class XorgDummy(Desktop):
    """Xorg with its dummy driver and monitors side by side, left to right, each "WIDTHxHEIGHT"
    (a mode the driver lists); only as root (see xorg_missing)."""

    def __init__(self, *modes, virtual=(3840, 1080)):
        super().__init__("tavrel-xorg-")
        try:
            config = os.path.join(self.folder, "xorg.conf")
            with open(config, "w") as file:
                file.write(XORG_DUMMY_CONFIG.format(width=virtual[0], height=virtual[1]))
            server_log = os.path.join(self.folder, "xorg-server.log")
            self._start_server(["Xorg", "-config", config, "-noreset", "-nolisten", "tcp",
                                "-logfile", server_log], "xorg")
            self.log = server_log
            self.lay_out(*modes)
        except BaseException:
            self.close()
            raise

    def lay_out(self, *modes):
        command = ["xrandr"]
        left = 0
        for number, mode in enumerate(modes):
            output = f"DUMMY{number}"
            # Only the first output lists every mode of the driver.
            self.run("xrandr", "--addmode", output, mode, check=False)
            command += ["--output", output, "--mode", mode, "--pos", f"{left}x0"]
            left += int(mode.split("x")[0])
        self.run(*command)
        listed = self.monitors()
        if len(listed) != len(modes):
            raise AssertionError(f"RandR lists {listed} for {modes}")


class WindowManager:
    """A window manager run on a desktop with a configuration of the test's own."""

    name = None
    binary = None
    # Whether it answers _NET_ACTIVE_WINDOW, as xdotool's windowactivate asks.
    activates = True

    def missing(self):
        if self.binary and not shutil.which(self.binary):
            return f"{self.name} is not installed"
        return None

    def start(self, desktop):
        if self.binary is None:
            return
        self.process = desktop.start(self.command(desktop), self.name, env=self.env(desktop))
        supported = poll(lambda: self.process.poll() is not None or "window id" in desktop.run(
            "xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False).stdout, 15)
        if supported is not True or self.process.poll() is not None:
            with open(os.path.join(desktop.folder, self.name + ".log")) as log:
                raise AssertionError(f"{self.name} did not start: {log.read()[-2000:]}")

    def env(self, desktop):
        return desktop.env

    def command(self, desktop):
        raise NotImplementedError

    def write(self, desktop, name, text):
        path = os.path.join(desktop.folder, name)
        with open(path, "w") as file:
            file.write(text)
        return path

    def activate(self, desktop, window):
        """Asks the window manager to give the window the focus and raise it, as a taskbar or
        a program's "show me" request does."""
        desktop.run("xdotool", "windowactivate", window.id, check=False)

    def full_screen_window(self, desktop, colour, geometry):
        """A window that fills its monitor, as a video player's does."""
        return desktop.window(colour, geometry, "full-screen")

    def make_full_screen(self, desktop, window):
        """Makes a shown window full-screen (again)."""
        window.command("full-screen")


class NoWindowManager(WindowManager):
    name = "no window manager"
    activates = False

    def activate(self, desktop, window):
        desktop.run("xdotool", "windowraise", window.id)
        desktop.focus(window.id)

    def make_full_screen(self, desktop, window):
        """Without a window manager the window is as large as its monitor already."""


class I3(WindowManager):
    name = binary = "i3"

    def command(self, desktop):
        self.socket = os.path.join(desktop.folder, "i3.sock")
        # No bar block, so no i3bar; the first line spares the conversion of an old format.
        config = self.write(desktop, "i3.config",
                            "# i3 config file (v4)\nfont pango:DejaVu Sans 8\n"
                            f"ipc-socket {self.socket}\nfocus_follows_mouse no\n")
        return ["i3", "-c", config]

    def full_screen_window(self, desktop, colour, geometry):
        # As a user does it, with the window shown tiled first.
        window = desktop.window(colour, geometry)
        self.make_full_screen(desktop, window)
        return window

    def make_full_screen(self, desktop, window):
        desktop.run("i3-msg", "-s", self.socket, f'[id="{int(window.id, 16)}"] fullscreen enable')


OPENBOX_CONFIG = """<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
</openbox_config>
"""


class Openbox(WindowManager):
    name = binary = "openbox"

    def command(self, desktop):
        return ["openbox", "--config-file", self.write(desktop, "openbox.xml", OPENBOX_CONFIG)]


class Xfwm4(WindowManager):
    name = binary = "xfwm4"

    def missing(self):
        return super().missing() or (None if shutil.which("dbus-daemon")
                                     else "dbus-daemon is not installed")

    def env(self, desktop):
        # xfwm4 reads its settings through xfconf over the session bus and ends at once
        # without one: the desktop gets a bus of its own.
        read_end, write_end = os.pipe()
        desktop.start(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                       f"--print-address={write_end}"], "dbus", pass_fds=[write_end])
        os.close(write_end)
        address = read_announcement(read_end)
        if not address:
            raise AssertionError("the session bus did not start")
        desktop.env["DBUS_SESSION_BUS_ADDRESS"] = address
        return desktop.env

    def command(self, desktop):
        return ["xfwm4", "--sm-client-disable"]


FLUXBOX_INIT = """session.screen0.workspaces: 1
session.screen0.focusModel: ClickFocus
session.screen0.focusNewWindows: true
session.screen0.toolbar.visible: true
session.screen0.rootCommand:
session.styleFile: /usr/share/fluxbox/styles/Squared_for_Debian
session.styleOverlay: {folder}/fluxbox.overlay
session.menuFile: {folder}/fluxbox.menu
session.keyFile: {folder}/fluxbox.keys
session.appsFile: {folder}/fluxbox.apps
session.slitlistFile: {folder}/fluxbox.slitlist
session.configVersion: 13
"""


class Fluxbox(WindowManager):
    name = binary = "fluxbox"

    def command(self, desktop):
        folder = desktop.folder
        # A style's wallpaper would paint over the root that the test paints.
        self.write(desktop, "fluxbox.overlay", "background: none\n")
        for empty in ("fluxbox.menu", "fluxbox.keys", "fluxbox.apps", "fluxbox.slitlist"):
            self.write(desktop, empty, "")
        return ["fluxbox", "-rc", self.write(desktop, "fluxbox.init",
                                             FLUXBOX_INIT.format(folder=folder))]


WINDOW_MANAGERS = {manager.name: manager for manager in
                   (NoWindowManager, I3, Openbox, Xfwm4, Fluxbox)}

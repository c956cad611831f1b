"""Wayland desktops for the end-to-end tests: a headless sway of the test's own, with outputs of
a known size, a red background that the rain never shows, the tools that look at it (grim) and
type on it (wtype), and a pointer of the test's own. Nothing here can touch the developer's own
session: sway gets a runtime folder, HOME and configuration of its own in a temp folder, and
takes no X display number.

sway refuses to run as root: when the tests run as root, sway and every client of it run as the
user nobody (uid 65534); otherwise as the user who runs the tests."""

import contextlib
import glob
import json
import os
import shutil
import signal
import socket
import struct
import subprocess
import tempfile
import time

from picture import picture_of
from xsession import log_tail, poll

ARTIFACTS = os.environ.get("TAVREL_ARTIFACTS", tempfile.gettempdir())
# The user that sway and its clients run as when the tests run as root.
NOBODY = 65534
OUTPUT_WIDTH, OUTPUT_HEIGHT = 1024, 768
RED = b"\xff\x00\x00"

SWAY_CONFIG = """xwayland disable
output * bg #ff0000 solid_color
{outputs}
"""


def sway_missing():
    """Why a headless sway cannot run here, or None when it can."""
    for tool in ("sway", "swaymsg", "swaybg", "grim", "wtype"):
        if not shutil.which(tool):
            return f"{tool} is not installed"
    if os.geteuid() == 0 and not shutil.which("setpriv"):
        return "setpriv is not installed, and sway refuses to run as root"
    return None


def as_client(command):
    """The command as sway's user runs it: nobody when the tests run as root."""
    if os.geteuid() != 0:
        return list(command)
    return ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups", *command]


def own_folder(path, mode):
    """A folder that sway's user owns, with the given mode whatever the umask."""
    os.mkdir(path)
    os.chmod(path, mode)
    if os.geteuid() == 0:
        os.chown(path, NOBODY, NOBODY)
    return path


def rows(picture, rectangle):
    """The RGB bytes of each row of the rectangle (left, top, width, height) of a screenshot."""
    width, _, rgb = picture
    left, top, w, h = rectangle
    return [rgb[(y * width + left) * 3:(y * width + left + w) * 3] for y in range(top, top + h)]


def all_red(picture, rectangle):
    """Whether every pixel of the rectangle is the background's pure red."""
    w = rectangle[2]
    # A row of w pixels holds w red triples only when each of its pixels is one.
    return all(row.count(RED) == w for row in rows(picture, rectangle))


class Sway:
    """A headless sway 1.7 with `outputs` outputs of OUTPUT_WIDTH x OUTPUT_HEIGHT side by side,
    left to right, and the red background up on each; close() ends it and all it started."""

    def __init__(self, outputs=1, name="sway"):
        self.name = name
        self.process = None
        self.folder = tempfile.mkdtemp(prefix="tavrel-sway-")
        try:
            self._start(outputs)
        except BaseException:
            self.close()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _start(self, outputs):
        # Sway's user must reach its folders inside the test's temp folder.
        os.chmod(self.folder, 0o755)
        self.runtime = own_folder(os.path.join(self.folder, "runtime"), 0o700)
        home = own_folder(os.path.join(self.folder, "home"), 0o755)
        self.ipc = os.path.join(self.runtime, "sway-ipc.sock")
        layout = "\n".join(
            f"output HEADLESS-{number + 1} mode {OUTPUT_WIDTH}x{OUTPUT_HEIGHT} "
            f"position {number * OUTPUT_WIDTH} 0" for number in range(outputs))
        config = os.path.join(self.folder, "sway.config")
        with open(config, "w") as file:
            file.write(SWAY_CONFIG.format(outputs=layout))
        os.chmod(config, 0o644)

        # Whatever names the developer's own displays, buses and sockets stays out.
        self.env = {key: value for key, value in os.environ.items()
                    if key not in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XAUTHORITY",
                                   "XSCREENSAVER_WINDOW", "SWAYSOCK", "I3SOCK",
                                   "SESSION_MANAGER", "XDG_SESSION_TYPE")}
        self.env.update(HOME=home, XDG_RUNTIME_DIR=self.runtime, SWAYSOCK=self.ipc,
                        DBUS_SESSION_BUS_ADDRESS=f"unix:path={self.folder}/no-bus",
                        XDG_CONFIG_HOME=os.path.join(home, ".config"),
                        XDG_CONFIG_DIRS=os.path.join(self.folder, "xdg"),
                        XDG_CACHE_HOME=os.path.join(home, ".cache"),
                        XDG_DATA_HOME=os.path.join(home, ".local", "share"))
        sway_env = dict(self.env, WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1",
                        WLR_RENDERER="pixman", WLR_HEADLESS_OUTPUTS=str(outputs))
        self.log = os.path.join(self.folder, self.name + ".log")
        with open(self.log, "w") as log:
            # A group of its own, which swaybg joins: close() ends both at once.
            self.process = subprocess.Popen(as_client(["sway", "-c", config]), env=sway_env,
                                            stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                            start_new_session=True)

        def socket():
            self._check_running()
            found = [path for path in glob.glob(os.path.join(self.runtime, "wayland-*"))
                     if not path.endswith(".lock")]
            return found and os.path.exists(self.ipc) and found[0]
        found = poll(socket, 20)
        if not found:
            raise AssertionError(f"sway made no socket: {self.log_tail()}")
        self.display = os.path.basename(found)
        self.env["WAYLAND_DISPLAY"] = self.display
        listed = poll(lambda: len(self.outputs()) == outputs and self.outputs(), 20)
        if not listed:
            raise AssertionError(f"sway has outputs {self.outputs()}, not {outputs}")
        # The background is a client of sway's, which comes a moment after the outputs.
        if not poll(lambda: self.red_everywhere(f"{self.name}-background"), 20):
            raise AssertionError(f"the red background never showed: {self.log_tail()}")

    def _check_running(self):
        if self.process.poll() is not None:
            raise AssertionError(f"sway ended with {self.process.returncode}: {self.log_tail()}")

    def log_tail(self):
        return log_tail(self.log)

    def close(self):
        if self.process is not None:
            # sway and swaybg share a group; SIGKILL when sway takes its time over SIGTERM.
            for sent in (signal.SIGTERM, signal.SIGKILL):
                with contextlib.suppress(ProcessLookupError):
                    os.killpg(self.process.pid, sent)
                with contextlib.suppress(subprocess.TimeoutExpired):
                    self.process.wait(timeout=3)
                    break
            self.process.wait()
            # A client of sway's that outlived it.
            with contextlib.suppress(ProcessLookupError):
                os.killpg(self.process.pid, signal.SIGKILL)
        shutil.rmtree(self.folder, ignore_errors=True)

    def run(self, *command, check=True, timeout=30, text=True):
        """A client run to its end on this desktop, as sway's user."""
        return subprocess.run(as_client(command), env=self.env, stdin=subprocess.DEVNULL,
                              capture_output=True, text=text, check=check, timeout=timeout)

    def start(self, *command):
        """A client started on this desktop, as sway's user, in a group of its own."""
        return subprocess.Popen(as_client(command), env=self.env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                start_new_session=True)

    def swaymsg(self, *arguments, check=True):
        # "--" keeps the command's own options (mode --custom) away from swaymsg's.
        return self.run("swaymsg", "--", *arguments, check=check).stdout

    def outputs(self):
        """Each active output as name -> (left, top, width, height) in the layout."""
        done = self.run("swaymsg", "-r", "-t", "get_outputs", check=False)
        if done.returncode != 0:
            return {}
        return {output["name"]: (output["rect"]["x"], output["rect"]["y"],
                                 output["rect"]["width"], output["rect"]["height"])
                for output in json.loads(done.stdout) if output.get("active")}

    def refresh_rates(self):
        """Each output's refresh rate in mHz, as sway reports its current mode."""
        listed = json.loads(self.run("swaymsg", "-r", "-t", "get_outputs").stdout)
        return {output["name"]: output["current_mode"]["refresh"] for output in listed}

    def set_refresh(self, output, hertz):
        """Puts the output (or "*") into a mode of the same size at the given rate: sway then
        sends its frame callbacks only that often."""
        self.swaymsg("output", output, "mode", "--custom",
                     f"{OUTPUT_WIDTH}x{OUTPUT_HEIGHT}@{hertz}Hz")

    def screenshot(self, name, output=None):
        """What sway shows, on every output (in layout coordinates) or on the one named, as
        (width, height, bytes of RGB triples); the PNG stays among the artifacts."""
        command = ["grim"] + (["-o", output] if output else []) + ["-"]
        png = self.run(*command, text=False).stdout
        path = os.path.join(ARTIFACTS, name + ".png")
        with open(path, "wb") as file:
            file.write(png)
        return picture_of(path)

    def red_everywhere(self, name):
        """Whether every output shows the background alone."""
        picture = self.screenshot(name)
        outputs = self.outputs()
        return bool(outputs) and all(all_red(picture, rectangle) for rectangle in outputs.values())

    def type(self, *arguments):
        """wtype with the arguments; "-s 300" first, since the seat has no keyboard until wtype
        makes a virtual one, and a key typed at once was lost about one time in five."""
        return self.run("wtype", "-s", "300", *arguments, timeout=30)


class VirtualPointer:
    """A pointer of the test's own on the seat, through zwlr_virtual_pointer_v1 spoken on the
    compositor's socket directly (no tool packaged for Debian offers it, and the few messages
    need no file descriptors). The pointer lasts as long as the connection: until close()."""

    DISPLAY, REGISTRY, SYNC, MANAGER, POINTER = 1, 2, 3, 4, 5
    INTERFACE = "zwlr_virtual_pointer_manager_v1"

    def __init__(self, sway):
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.socket.settimeout(10)
        try:
            self.socket.connect(os.path.join(sway.runtime, sway.display))
            self._send(self.DISPLAY, 1, self._uint(self.REGISTRY))  # get_registry
            self._send(self.DISPLAY, 0, self._uint(self.SYNC))  # sync
            name, version = self._find_manager()
            # wl_registry.bind with a new_id of no fixed interface: its name and version first.
            self._send(self.REGISTRY, 0, self._uint(name) + self._string(self.INTERFACE) +
                       self._uint(min(version, 1)) + self._uint(self.MANAGER))
            # create_virtual_pointer on the default seat.
            self._send(self.MANAGER, 0, self._uint(0) + self._uint(self.POINTER))
        except BaseException:
            self.socket.close()
            raise

    @staticmethod
    def _uint(value):
        return struct.pack("=I", value)

    @classmethod
    def _string(cls, text):
        data = text.encode() + b"\0"
        return cls._uint(len(data)) + data + b"\0" * (-len(data) % 4)

    def _send(self, target, opcode, arguments=b""):
        self.socket.sendall(struct.pack("=II", target, (8 + len(arguments)) << 16 | opcode) +
                            arguments)

    def _receive(self, count):
        data = b""
        while len(data) < count:
            chunk = self.socket.recv(count - len(data))
            if not chunk:
                raise AssertionError("the compositor closed the connection")
            data += chunk
        return data

    def _find_manager(self):
        """The manager's global name and version, from the globals listed before the sync's
        callback is done."""
        found = None
        while True:
            target, word = struct.unpack("=II", self._receive(8))
            body = self._receive((word >> 16) - 8)
            opcode = word & 0xFFFF
            if target == self.REGISTRY and opcode == 0:  # global
                name, length = struct.unpack_from("=II", body)
                interface = body[8:8 + length - 1].decode()
                version = struct.unpack_from("=I", body, 8 + length + (-length % 4))[0]
                if interface == self.INTERFACE:
                    found = name, version
            elif target == self.SYNC:  # done
                if found is None:
                    raise AssertionError(f"the compositor offers no {self.INTERFACE}")
                return found
            elif target == self.DISPLAY and opcode == 0:  # error
                raise AssertionError(f"protocol error: {body!r}")

    def move_to(self, x, y, width, height):
        """To (x, y) of a layout of width x height pixels."""
        stamp = int(time.monotonic() * 1000) & 0xFFFFFFFF
        self._send(self.POINTER, 1, b"".join(map(self._uint, (stamp, x, y, width, height))))
        self._send(self.POINTER, 4)  # frame

    def close(self):
        self.socket.close()

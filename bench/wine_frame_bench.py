#!/usr/bin/env python3
"""What a frame of the rain costs on Windows under Wine beside what it costs on Linux's X11, in
one run: for each screen of the frame benchmark, the Linux frame benchmark and the composer's
benchmark, then the Windows build's frame benchmark under Wine on an Xvfb of its own of the same
size, in a throwaway Wine prefix under the Windows build's folder. It prints the figures side by
side with their ratios, Windows under Wine over Linux X11, and judges nothing.

The Windows program writes before and after each block of frames and waits for this script
meanwhile, which reads the CPU clocks of the program's process, of the prefix's wineserver and of
the X server around it (Wine's own CPU clock counts in steps of 10 ms), once both servers rest.

Run: bench/wine_frame_bench.py [build folder] [Windows build folder] [frames per block]
(build and build-win by default, both built; 50 frames.)
"""

import ctypes
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

SCREENS = [
    # (the benchmarks' index of it, Xvfb's screen)
    (0, "1920x1080x24"),
    (1, "3840x2160x24"),
]
BLOCKS = 10
# No single step may take longer: a Wine program that never writes again fails the run.
STEP_TIMEOUT = 300
WINE_ENVIRONMENT = {"WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml="}
LIBC = ctypes.CDLL(None, use_errno=True)


def cpu_clock(pid):
    """The clock of a process's CPU time, all its threads, to the nanosecond."""
    clock = ctypes.c_int()
    if LIBC.clock_getcpuclockid(pid, ctypes.byref(clock)) != 0:
        raise RuntimeError(f"cannot read the CPU time of process {pid}")
    return clock.value


def start_xvfb(screen, log):
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-nolisten", "tcp"],
        pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=log, stderr=log)
    os.close(write_end)
    ready, _, _ = select.select([read_end], [], [], 30)
    number = os.read(read_end, 64).decode().strip() if ready else ""
    os.close(read_end)
    if not number:
        stop(server)
        raise RuntimeError("Xvfb did not start")
    return server, f":{number}"


def stop(process, timeout=30):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(timeout)


class WinePrefix:
    """A prefix of the benchmark's own, with the symbol font that Wine loads only from a prefix
    and unmanaged windows, whose server this script starts and ends for each X server: Wine binds
    a prefix's desktop to the display of the program that starts it."""

    def __init__(self, folder, log):
        self.folder = folder
        self.log = log
        self.env = dict(os.environ, WINEPREFIX=folder, **WINE_ENVIRONMENT)
        self.server = None

    def run(self, display, *command, timeout=180):
        """A Wine program with its output to the log: Wine's first programs start services that
        keep what they inherit open."""
        subprocess.run(["wine", *command], env=dict(self.env, DISPLAY=display),
                       stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log,
                       timeout=timeout, check=True)

    def start(self, display, fresh=False):
        if fresh:
            shutil.rmtree(self.folder, ignore_errors=True)
            os.makedirs(self.folder)
        # In the foreground, so that its process is this one's child and its CPU clock known; it
        # ends by itself two minutes after its last program, should this script be killed.
        self.server = subprocess.Popen(["wineserver", "-f", "-p120"], env=self.env,
                                       stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log)
        if fresh:
            self.run(display, "wineboot", "-i")
            shutil.copy("/usr/share/wine/fonts/symbol.ttf",
                        os.path.join(self.folder, "drive_c/windows/Fonts"))
            # Without a window manager, destroying an unmanaged window stalls about 2 s otherwise.
            self.run(display, "reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "Managed",
                     "/t", "REG_SZ", "/d", "N", "/f", timeout=60)
        else:
            self.run(display, "cmd.exe", "/c", "exit", "0", timeout=60)
        # A program that found no server would have started another one, and this one, which
        # came second, would have ended.
        if self.server.poll() is not None:
            raise RuntimeError("the wineserver ended at once")

    def stop(self):
        """Ends this prefix's server and its programs, and no other."""
        if self.server is None:
            return
        subprocess.run(["wineserver", "-k"], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=self.log, stderr=self.log, timeout=30, check=False)
        try:
            self.server.wait(30)
        except subprocess.TimeoutExpired:
            self.server.kill()
            self.server.wait(30)
        self.server = None


def read_line(program, pending, deadline):
    """The program's next line of output, or None once it has ended. Lines are read from the
    pipe itself, since a Wine service may hold the pipe open after the program's end."""
    while b"\n" not in pending[0]:
        wait = 0.5 if program.poll() is not None else max(0, deadline - time.monotonic())
        ready, _, _ = select.select([program.stdout], [], [], wait)
        if not ready:
            if program.poll() is not None:
                return None
            raise RuntimeError("the Windows benchmark stopped writing")
        chunk = os.read(program.stdout.fileno(), 4096)
        if not chunk:
            return None
        pending[0] += chunk
    line, pending[0] = pending[0].split(b"\n", 1)
    return line.decode(errors="replace").rstrip("\r")


def settle(clocks):
    """Waits until the servers have done what they were sent, and returns when they last worked:
    Wine sends the X server its images without waiting for them to be copied, and a server that
    fell behind would count a block's work in the next one's. Bounded: a server that never rests
    is read as it is."""
    deadline = time.monotonic() + 10
    last = [time.clock_gettime(clock) for clock in clocks]
    busy = time.monotonic()
    while busy < deadline:
        time.sleep(0.002)
        now = [time.clock_gettime(clock) for clock in clocks]
        if all(after - before < 5e-5 for before, after in zip(last, now)):
            break
        last = now
        busy = time.monotonic()
    return busy


class Least:
    """The least per frame of each CPU and wall figure over the blocks of one kind."""

    def __init__(self):
        self.figures = {}

    def keep(self, name, value):
        self.figures[name] = min(self.figures.get(name, value), value)


def run_windows(prefix, exe, index, display, xvfb, frames):
    """The Windows benchmark's report and the CPU figures read around its blocks, in ms a frame;
    the wall time of a block runs until the servers have done its frames too."""
    clocks = {"client": None, "wineserver": cpu_clock(prefix.server.pid),
              "X server": cpu_clock(xvfb.pid)}
    program = subprocess.Popen(["wine", exe, str(index), str(frames), str(BLOCKS), "--handshake"],
                               env=dict(prefix.env, DISPLAY=display), stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=prefix.log)
    report = []
    kinds = {}
    pending = [b""]
    try:
        # `wine` is a script that becomes the program's own process.
        clocks["client"] = cpu_clock(program.pid)
        while True:
            line = read_line(program, pending, time.monotonic() + STEP_TIMEOUT)
            if line is None:
                break
            match = re.fullmatch(r"block (\S+)", line)
            if not match:
                report.append(line)
                continue
            servers = [clocks["wineserver"], clocks["X server"]]
            settle(servers)
            before = {name: time.clock_gettime(clock) for name, clock in clocks.items()}
            start = time.monotonic()
            program.stdin.write(b"go\n")
            program.stdin.flush()
            if read_line(program, pending, time.monotonic() + STEP_TIMEOUT) != "end":
                raise RuntimeError("the Windows benchmark did not end its block")
            # The frames are done when the X server has shown the last one.
            wall = settle(servers) - start
            least = kinds.setdefault(match.group(1), Least())
            for name, clock in clocks.items():
                least.keep(name, (time.clock_gettime(clock) - before[name]) * 1e3 / frames)
            least.keep("wall", wall * 1e3 / frames)
        status = program.wait(STEP_TIMEOUT)
    finally:
        if program.poll() is None:
            program.kill()
            program.wait(30)
    if status != 0:
        raise RuntimeError(f"the Windows benchmark ended with {status}; see {prefix.log.name}")
    return report, {kind: least.figures for kind, least in kinds.items()}


def run_linux(build, index, frames):
    """The Linux benchmarks' reports of one screen."""
    bench = os.path.join(build, "bench", "screen")
    frame = subprocess.run([os.path.join(bench, "screen_frame_bench"), str(frames), "60",
                            str(index)], capture_output=True, text=True, timeout=1800,
                           check=True).stdout
    # 16 band rows, the composer's own.
    compose = subprocess.run([os.path.join(bench, "screen_compose_bench"), str(frames), "16",
                              str(index)], capture_output=True, text=True, timeout=1800,
                             check=True).stdout
    return frame, compose


def figure(pattern, text):
    match = re.search(pattern, text)
    return float(match.group(1)) if match else None


def row(label, linux, windows, unit="ms"):
    def shown(value):
        if value is None:
            return f"{'-':>9s}{' ' * (len(unit) + 1)}"
        return f"{value:9.3f} {unit}" if unit else f"{value:9.0f}"
    ratio = f"{windows / linux:8.2f}" if linux and windows is not None else f"{'-':>8s}"
    print(f"  {label:46s} {shown(linux)}  {shown(windows)}  {ratio}")


def show(frame, compose, report, kinds):
    text = "\n".join(report)
    frames, unput = kinds.get("frames", {}), kinds.get("unput", {})
    title = next((line for line in report if re.match(r"\d+x\d+,", line)), "?")
    print(re.split(r"\s{2,}", title)[0])
    print(f"  {'':46s} {'Linux X11':>12s}  {'Win32, Wine':>12s}  {'Win/Linux':>8s}")
    for what, pattern in (("characters of the rain", r"of (\d+) characters"),
                          ("glyphs drawn (Wine's Symbol has fewer)", r"glyphs (\d+) drawn")):
        row(what, figure(pattern, frame), figure(pattern, text), unit="")
    row("client cpu a frame", figure(r"back to back:.*client cpu ([\d.]+)", frame),
        frames.get("client"))
    row("  the composer (Linux: alone, cpu; Win: wall)",
        figure(r"compose +([\d.]+) ms", compose), figure(r"frames .*compose ([\d.]+) ms", text))
    row("  the put (Win: with it - without it)", None,
        frames["client"] - unput["client"] if frames and unput else None)
    row("X server cpu a frame", figure(r"back to back:.*server cpu ([\d.]+)", frame),
        frames.get("X server"))
    row("wineserver cpu a frame", None, frames.get("wineserver"))
    row("wall a frame", figure(r"back to back:.*wall ([\d.]+)", frame), frames.get("wall"))
    print("  Windows, wall a frame by its parts, with the put and without it:")
    for line in report:
        if "wall per frame" in line or "put a frame" in line:
            print("  " + line)
    if unput:
        print(f"    without the put: client cpu {unput['client']:.3f} ms   X server cpu "
              f"{unput['X server']:.3f} ms   wineserver cpu {unput['wineserver']:.3f} ms")
    sys.stdout.flush()


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    build_win = sys.argv[2] if len(sys.argv) > 2 else "build-win"
    frames = int(sys.argv[3]) if len(sys.argv) > 3 and sys.argv[3].isdigit() else 50
    exe = os.path.abspath(os.path.join(build_win, "bench", "screen", "screen_frame_bench.exe"))
    if len(sys.argv) > 4 or (len(sys.argv) > 3 and not sys.argv[3].isdigit()) or frames <= 0 \
            or not os.path.exists(exe):
        print(__doc__.strip().splitlines()[-2], file=sys.stderr)
        return 2
    folder = os.path.dirname(exe)
    prefix_folder = os.path.join(folder, "wine-prefix")
    print(f"{BLOCKS} blocks of {frames} frames each, least per block, frames back to back; Linux "
          "on an Xvfb of its benchmark's own, Windows under Wine on another, one a screen")
    with tempfile.NamedTemporaryFile("w", dir=folder, prefix="wine-", suffix=".log",
                                     delete=False) as log:
        prefix = WinePrefix(prefix_folder, log)
        try:
            for index, screen in SCREENS:
                frame, compose = run_linux(build, index, frames)
                xvfb, display = start_xvfb(screen, log)
                try:
                    prefix.start(display, fresh=index == SCREENS[0][0])
                    report, kinds = run_windows(prefix, exe, index, display, xvfb, frames)
                finally:
                    prefix.stop()
                    stop(xvfb)
                show(frame, compose, report, kinds)
        except (RuntimeError, subprocess.SubprocessError, OSError) as error:
            print(f"benchmark stopped: {error}", file=sys.stderr)
            return 1
        finally:
            prefix.stop()
            shutil.rmtree(prefix_folder, ignore_errors=True)
    os.unlink(log.name)
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""What the real program costs while it rains: the CPU share of one core that tavrel and its
X server use over a stretch of seconds, read from outside both processes, on an Xvfb of its
own for each screen. It prints figures and judges nothing.

Run: bench/program_share.py build/app/tavrel [seconds]
"""

import os
import subprocess
import sys
import tempfile
import time

SCREENS = [
    # (label, Xvfb screen, tavrel options)
    ("1920x1080, defaults", "1920x1080x24", []),
    ("3840x2160, 255 x 255 cells", "3840x2160x24", ["--columns", "255", "--rows", "255"]),
]
WARM_UP = 3.0


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as file:
        fields = file.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def start_server(screen):
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    if not number:
        server.kill()
        raise RuntimeError("Xvfb did not start")
    return server, f":{number}"


def measure(binary, screen, options, seconds):
    server, display = start_server(screen)
    home = tempfile.mkdtemp(prefix="tavrel-share-")
    env = dict(os.environ, DISPLAY=display, HOME=home, XDG_CONFIG_HOME=home,
               XDG_CONFIG_DIRS=home)
    program = subprocess.Popen([binary, *options], env=env, stdin=subprocess.DEVNULL,
                               stderr=subprocess.PIPE)
    try:
        time.sleep(WARM_UP)
        if program.poll() is not None:
            raise RuntimeError(f"tavrel ended: {program.stderr.read().decode().strip()}")
        pids = (program.pid, server.pid)
        before = [cpu_seconds(pid) for pid in pids]
        start = time.monotonic()
        time.sleep(seconds)
        elapsed = time.monotonic() - start
        return [(cpu_seconds(pid) - used) / elapsed for pid, used in zip(pids, before)]
    finally:
        program.terminate()
        program.wait()
        server.terminate()
        server.wait()


def main():
    if len(sys.argv) < 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    binary = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
    print(f"CPU share of one core over {seconds:g} s, paced flips, own Xvfb per screen")
    for label, screen, options in SCREENS:
        program, server = measure(binary, screen, options, seconds)
        print(f"{label:30s} tavrel {program:6.1%}   X server {server:6.1%}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

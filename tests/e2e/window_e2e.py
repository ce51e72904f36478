#!/usr/bin/env python3
"""The real program on a virtual display: it is staged beside the sample site, serves a page to
curl, is photographed, and is ended as a user's Ctrl+C would end it (settings written).

Usage: window_e2e.py --program PATH --site DIR --artifacts DIR
Leaves the screenshot (window.png) and the program's output in the artifacts folder.
Exits 77 (skipped) when a tool of the virtual display is missing.
"""

import argparse
import os
import shutil
import signal
import socket
import subprocess
import sys
import time

TOOLS = ("Xvfb", "curl", "import", "convert", "xwininfo")
WAIT_SECONDS = 20


def free_port():
    with socket.socket() as s:
        s.bind(("0.0.0.0", 0))
        return s.getsockname()[1]


def wait_until(what, condition, seconds=WAIT_SECONDS, step=0.05):
    """Polls condition until it holds; fails the test after the given time."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(step)
    raise AssertionError("timed out waiting for " + what)


def accepts_connections(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=1):
            return True
    except OSError:
        return False


def start_xvfb():
    """Starts Xvfb on a display number that it picks itself; returns (process, display)."""
    read_end, write_end = os.pipe()
    process = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()  # written once the server is ready
    if not number:
        process.kill()
        raise AssertionError("Xvfb did not start")
    return process, ":" + number


def window_is_mapped(display):
    tree = subprocess.run(["xwininfo", "-root", "-tree"], env=dict(os.environ, DISPLAY=display),
                          capture_output=True, text=True).stdout
    return '"Dovrane"' in tree


def screenshot(display, path):
    """Saves the screen; true once the window has been painted (more than a few colours)."""
    env = dict(os.environ, DISPLAY=display)
    subprocess.run(["import", "-window", "root", path], env=env, check=True)
    colours = subprocess.run(["convert", path, "-format", "%k", "info:"],
                             capture_output=True, text=True, check=True).stdout
    return int(colours.strip() or 0) > 16


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--site", required=True)
    parser.add_argument("--artifacts", required=True)
    args = parser.parse_args()

    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    if missing:
        print("skipped: missing " + ", ".join(missing))
        return 77

    os.makedirs(args.artifacts, exist_ok=True)
    stage = os.path.join(args.artifacts, "stage")
    shutil.rmtree(stage, ignore_errors=True)
    shutil.copytree(args.site, stage)
    program = os.path.join(stage, "taliven")
    shutil.copy2(args.program, program)
    port = free_port()
    settings = os.path.join(stage, "taliven.ini")
    with open(settings, "wb") as f:
        f.write(b"[Data]\r\nPort=%d\r\n" % port)

    xvfb, display = start_xvfb()
    output = open(os.path.join(args.artifacts, "program-output.txt"), "wb")
    taliven = None
    try:
        runtime = os.path.join(args.artifacts, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=runtime)
        taliven = subprocess.Popen([program], cwd=stage, env=env, stdout=output,
                                   stderr=subprocess.STDOUT)
        wait_until("the server to listen", lambda: accepts_connections(port))

        page = subprocess.run(["curl", "-sf", "http://127.0.0.1:%d/" % port],
                              capture_output=True, check=True, timeout=WAIT_SECONDS).stdout
        with open(os.path.join(args.site, "index.htm"), "rb") as f:
            assert page == f.read(), "GET / did not return index.htm"

        wait_until("the window", lambda: window_is_mapped(display))
        shot = os.path.join(args.artifacts, "window.png")
        wait_until("the window to be painted", lambda: screenshot(display, shot), step=0.2)
        print("screenshot: " + shot)

        taliven.send_signal(signal.SIGTERM)
        code = taliven.wait(timeout=WAIT_SECONDS)
        assert code == 0, "the program ended with %d" % code
        with open(settings, "rb") as f:
            written = f.read()
        expected = b"DocDir=%s/\r\n" % os.path.realpath(stage).encode()
        assert expected in written and (b"Port=%d\r\n" % port) in written, written
        print("1 passed, 0 failed")
        return 0
    finally:
        if taliven and taliven.poll() is None:
            taliven.kill()
            taliven.wait()
        output.close()
        xvfb.terminate()
        xvfb.wait(timeout=WAIT_SECONDS)


if __name__ == "__main__":
    sys.exit(main())

"""What the end-to-end tests share: a virtual display of their own, the staged program, bounded
waits, the display's window tree and screenshots."""

import argparse
import contextlib
import json
import os
import re
import shutil
import socket
import subprocess
import time

WAIT_SECONDS = 20
SKIPPED = 77  # the exit code by which CTest counts a test as skipped


def missing_tools(tools):
    return [tool for tool in tools if shutil.which(tool) is None]


def arguments_or_skip(tools, also_missing=()):
    """The test's arguments (--program, --site, --artifacts, the artifacts folder made), or None
    after saying which of the tools, and of what else the caller found missing, are missing."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--site", required=True)
    parser.add_argument("--artifacts", required=True)
    args = parser.parse_args()
    missing = missing_tools(tools) + list(also_missing)
    if missing:
        print("skipped: missing " + ", ".join(missing))
        return None
    os.makedirs(args.artifacts, exist_ok=True)
    return args


def browser_arguments_or_skip(tools, also_missing=()):
    """arguments_or_skip for a test that also drives the browser, whose driver npm installs."""
    here = os.path.dirname(os.path.abspath(__file__))
    playwright = os.path.isdir(os.path.join(here, "node_modules", "playwright-core"))
    return arguments_or_skip(tools, list(also_missing) +
                             ([] if playwright else ["playwright-core (npm ci in tests/e2e)"]))


def free_port():
    with socket.socket() as s:
        s.bind(("0.0.0.0", 0))
        return s.getsockname()[1]


def wait_until(what, condition, seconds=WAIT_SECONDS, step=0.05):
    """Polls condition until it gives something true, and returns that; fails the test after
    the given time."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        time.sleep(step)
    raise AssertionError("timed out waiting for " + what)


def accepts_connections(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=1):
            return True
    except OSError:
        return False


def stage_program(program, site, folder, settings):
    """Copies the sample site and the program into folder/stage with the given settings file;
    returns the paths of the staged program and of its settings file."""
    stage = os.path.join(os.path.abspath(folder), "stage")
    shutil.rmtree(stage, ignore_errors=True)
    shutil.copytree(site, stage)
    staged = os.path.join(stage, "taliven")
    shutil.copy2(program, staged)
    settings_file = os.path.join(stage, "taliven.ini")
    with open(settings_file, "wb") as f:
        f.write(settings)
    return staged, settings_file


def run_browser_script(script, base, artifacts, extra_arguments, timeout):
    """Runs `node SCRIPT BASE PROFILE EXTRA...` from this folder with a fresh browser profile in
    artifacts, keeps what it printed there and returns the JSON it printed."""
    here = os.path.dirname(os.path.abspath(__file__))
    profile = os.path.join(artifacts, "browser-profile")
    shutil.rmtree(profile, ignore_errors=True)
    visit = subprocess.run(["node", os.path.join(here, script), base, profile] +
                           list(extra_arguments), cwd=here, capture_output=True, timeout=timeout)
    with open(os.path.join(artifacts, "browser-output.txt"), "wb") as f:
        f.write(visit.stdout + visit.stderr)
    assert visit.returncode == 0, visit.stderr.decode(errors="replace")
    return json.loads(visit.stdout)


def program_environment(display, folder):
    """The program's environment on the display: the toolkit's X11 platform, a runtime folder of
    its own, and no desktop bus, so that a tray icon goes to the display's tray host."""
    runtime = os.path.join(folder, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    os.chmod(runtime, 0o700)
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=runtime)
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    return env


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
        process.wait()
        raise AssertionError("Xvfb did not start")
    return process, ":" + number


def stop(process):
    """Ends a process that the test started, if it still runs, and reaps it."""
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout=WAIT_SECONDS)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


@contextlib.contextmanager
def serving_program(program, port, artifacts, **environment):
    """The staged program on a display of its own, listening on port; yields (process, display).
    Its output goes to program-output.txt. The body ends it as it must be ended; whatever is
    left runs is stopped afterwards, the display too."""
    xvfb, display = start_xvfb()
    output = open(os.path.join(artifacts, "program-output.txt"), "wb")
    taliven = None
    try:
        env = dict(program_environment(display, artifacts), **environment)
        taliven = subprocess.Popen([program], cwd=os.path.dirname(program), env=env,
                                   stdout=output, stderr=subprocess.STDOUT)
        wait_until("the server to listen", lambda: accepts_connections(port))
        yield taliven, display
    finally:
        stop(taliven)
        output.close()
        stop(xvfb)


def end_as_by_ctrl_c(program):
    """Ends the program as Ctrl+C would: its window closes and it must exit with 0."""
    program.terminate()
    code = program.wait(timeout=WAIT_SECONDS)
    assert code == 0, "the program ended with %d" % code


class Window:
    """One window of the display's tree, as xwininfo lists it."""

    def __init__(self, wid, name, classes, width, height, x, y, parent):
        self.id = wid
        self.name = name  # None for a window without a name
        self.classes = classes  # the WM_CLASS strings
        self.width, self.height = width, height
        self.x, self.y = x, y  # absolute position on the screen
        self.parent = parent  # None for a top-level window

    def ancestors(self):
        window = self.parent
        while window is not None:
            yield window
            window = window.parent


# '     0x400006 "taliven": ("taliven" "taliven")  22x24+0+0  +1001+743'
_TREE_LINE = re.compile(r'^(\s*)(0x[0-9a-f]+) (?:"(.*)"|\(has no name\)): \((.*)\)\s+'
                        r'(\d+)x(\d+)[+-]\d+[+-]\d+\s+([+-]\d+)([+-]\d+)')


def window_tree(display):
    """Every window below the root, each knowing its parent."""
    listing = subprocess.run(["xwininfo", "-root", "-tree"], env=dict(os.environ, DISPLAY=display),
                             capture_output=True, text=True, timeout=WAIT_SECONDS).stdout
    windows = []
    open_parents = []  # (indentation, window) of the windows whose children may follow
    for line in listing.splitlines():
        match = _TREE_LINE.match(line)
        if not match:
            continue
        indent = len(match.group(1))
        while open_parents and open_parents[-1][0] >= indent:
            open_parents.pop()
        parent = open_parents[-1][1] if open_parents else None
        window = Window(match.group(2), match.group(3), re.findall(r'"([^"]*)"', match.group(4)),
                        int(match.group(5)), int(match.group(6)), int(match.group(7)),
                        int(match.group(8)), parent)
        windows.append(window)
        open_parents.append((indent, window))
    return windows


def is_viewable(display, window):
    """True when the window is mapped and all its ancestors are."""
    info = subprocess.run(["xwininfo", "-id", window.id], env=dict(os.environ, DISPLAY=display),
                          capture_output=True, text=True, timeout=WAIT_SECONDS).stdout
    return "Map State: IsViewable" in info


def window_types(display, window):
    """The window's _NET_WM_WINDOW_TYPE names, such as _NET_WM_WINDOW_TYPE_POPUP_MENU."""
    types = subprocess.run(["xprop", "-id", window.id, "_NET_WM_WINDOW_TYPE"],
                           env=dict(os.environ, DISPLAY=display), capture_output=True, text=True,
                           timeout=WAIT_SECONDS).stdout
    return re.findall(r"_NET_WM_WINDOW_TYPE_\w+", types)


def screenshot(display, path, region=None):
    """Saves the screen; returns the number of colours in it, or in region (x, y, width, height):
    a painted window has many, one not yet painted a few."""
    subprocess.run(["import", "-window", "root", path], env=dict(os.environ, DISPLAY=display),
                   check=True, timeout=WAIT_SECONDS)
    crop = ["-crop", "%dx%d+%d+%d" % (region[2], region[3], region[0], region[1])] if region else []
    colours = subprocess.run(["convert", path] + crop + ["-format", "%k", "info:"],
                             capture_output=True, text=True, check=True,
                             timeout=WAIT_SECONDS).stdout
    return int(colours.strip() or 0)


def window_is_mapped(display):
    """True once the program's window is on the screen."""
    return any(w.name == "Dovrane" for w in window_tree(display))


def photograph_window(display, path):
    """Waits for the program's window to be on the screen and painted, and saves the screen."""
    wait_until("the window", lambda: window_is_mapped(display))
    wait_until("the window to be painted", lambda: screenshot(display, path) > 16, step=0.2)
    print("screenshot: " + path)

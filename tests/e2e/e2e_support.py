"""What the end-to-end tests share: a staged program beside the sample site, a virtual display
with the program's window on it, and waits that are bounded in time."""

import os
import shutil
import socket
import subprocess
import time

WAIT_SECONDS = 20
# Exit status that CTest counts as skipped.
SKIPPED = 77


def missing_tools(tools):
    return [tool for tool in tools if shutil.which(tool) is None]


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


def stage(program, site, folder, port):
    """Copies the site and the program into a fresh folder, with the port in its settings file;
    returns the staged program's path."""
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(site, folder)
    staged = os.path.join(folder, "taliven")
    shutil.copy2(program, staged)
    with open(os.path.join(folder, "taliven.ini"), "wb") as f:
        f.write(b"[Data]\r\nPort=%d\r\n" % port)
    return staged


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


def start_program(staged, display, artifacts, output, extra_env=None):
    """Starts the staged program on the display, in its own folder, its output into a file."""
    runtime = os.path.join(artifacts, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=runtime)
    env.update(extra_env or {})
    return subprocess.Popen([staged], cwd=os.path.dirname(staged), env=env, stdout=output,
                            stderr=subprocess.STDOUT)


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


def photograph_window(display, path):
    """Waits for the window to be on the screen and painted, and saves the screen."""
    wait_until("the window", lambda: window_is_mapped(display))
    wait_until("the window to be painted", lambda: screenshot(display, path), step=0.2)
    print("screenshot: " + path)


def end_program(process):
    """Ends the program as Ctrl+C would; it must close its window and exit with 0."""
    process.terminate()
    code = process.wait(timeout=WAIT_SECONDS)
    assert code == 0, "the program ended with %d" % code


def stop(process):
    """Kills a process that is still running (after a failure)."""
    if process and process.poll() is None:
        process.kill()
        process.wait()

#!/usr/bin/env python3
"""The Windows program under wine on a virtual display with a tray host: copied alone into a
folder of the sample site, named with letters that code page 1252 lacks, it serves that folder on
the port of its settings, shows its window and its icon, answers the time page, serves names
beyond ASCII, takes the welcome page's form from Debian's Chromium on Linux (confirmed and
recorded as on Linux), and "Exit" in the icon's menu ends it with its settings written and no
icon left.

Usage: windows_e2e.py --program taliven.exe --site DIR --artifacts DIR --wine-run SCRIPT
                      --prefix DIR
Leaves screenshots (windows-*.png) and wine's output in the artifacts folder. Exits 77 (skipped)
when a tool, the browser or the npm packages (npm ci in tests/e2e) are missing.
"""

import argparse
import os
import shutil
import socket
import subprocess
import sys
import time
import urllib.parse
import urllib.request

import pages_e2e
from xsession import (SKIPPED, accepts_connections, free_port, missing_tools, run_browser_script,
                      screenshot, start_xvfb, stop, wait_until, window_tree)

TOOLS = ("Xvfb", "trayer", "xdotool", "xwininfo", "import", "convert", "wine", "node",
         "/usr/bin/chromium")
# A new wine prefix is made at the first start, which takes a while on a busy machine.
START_SECONDS = 180
# The folder the program runs in: letters beyond ASCII, some of them outside code page 1252.
STAGE = "stage-Łódź-文書"
# café.txt, a Japanese name, and a name with letters outside code page 1252.
NAMES = ("café.txt", "日本語のメモ.txt", "Łódź.txt")
# A folder without index.htm, listed: its entries as the listing links them, in its order, then
# what it must leave out (a dot file, a device name Windows refuses, a hard link to the settings).
LISTED = {"sub": "sub/", "café.txt": "caf%C3%A9.txt", "R&D 100%#.txt": "R%26D%20100%25%23.txt",
          "Łódź.txt": "%C5%81%C3%B3d%C5%BA.txt"}
NOT_LISTED = (".hidden.txt", "nul.txt", "settings copy.ini")


def arguments():
    parser = argparse.ArgumentParser()
    for name in ("--program", "--site", "--artifacts", "--wine-run", "--prefix"):
        parser.add_argument(name, required=True)
    return parser.parse_args()


def stage(args, port):
    """The sample site with the program beside it and a settings file naming the port."""
    folder = os.path.join(os.path.abspath(args.artifacts), STAGE)
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(args.site, folder)
    for name in NAMES:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(name.encode())
    shutil.copy2(args.program, os.path.join(folder, "taliven.exe"))
    with open(os.path.join(folder, "taliven.ini"), "wb") as f:
        f.write(b"[Data]\r\nPort=%d\r\nListFolders=1\r\n" % port)
    videos = os.path.join(folder, "videos")
    os.makedirs(os.path.join(videos, "sub"))
    for name in [n for n in LISTED if n != "sub"] + list(NOT_LISTED[:-1]):
        with open(os.path.join(videos, name), "wb") as f:
            f.write(name.encode())
    os.link(os.path.join(folder, "taliven.ini"), os.path.join(videos, NOT_LISTED[-1]))
    return folder


def fetch(port, path):
    with urllib.request.urlopen("http://127.0.0.1:%d%s" % (port, path), timeout=10) as answer:
        return answer.read()


def raw_get(port, path):
    """The whole answer to a GET of path, bytes sent as they are."""
    with socket.create_connection(("127.0.0.1", port), timeout=10) as connection:
        connection.sendall(b"GET " + path + b" HTTP/1.0\r\n\r\n")
        answer = b""
        while chunk := connection.recv(65536):
            answer += chunk
    return answer


def check_names(port):
    """Each name asked for percent-encoded, as browsers send it, and raw, its UTF-8 bytes in the
    request line; bytes that are not UTF-8 name nothing, not even café.txt, which code page 1252
    reads them as; the own files stay refused in this folder too."""
    for name in NAMES:
        body = name.encode()
        for path in (urllib.parse.quote("/" + name).encode(), b"/" + body):
            answer = raw_get(port, path)
            assert answer.startswith(b"HTTP/1.0 200 OK\r\n"), (path, answer[:300])
            assert answer.endswith(b"\r\n\r\n" + body), (path, answer[-300:])
    for path in (b"/caf%E9.txt", b"/caf\xe9.txt", b"/CgiFrm1.txt", b"/taliven.ini"):
        answer = raw_get(port, path)
        assert answer.startswith(b"HTTP/1.0 404 Not Found\r\n"), (path, answer[:300])


def check_pages(port, folder, artifacts):
    """The folder's documents, the time page, and the form sent from the browser."""
    for name in ("index.htm", "picture.gif"):
        with open(os.path.join(folder, name), "rb") as f:
            assert fetch(port, "/" + name) == f.read(), name
    assert b"Time at server side" in fetch(port, "/time.htm")
    start = pages_e2e.datetime.datetime.now()
    seen = run_browser_script("browser_pages.mjs", "http://127.0.0.1:%d" % port, artifacts,
                              [pages_e2e.FIRST_NAME, pages_e2e.LAST_NAME], 120)
    end = pages_e2e.datetime.datetime.now()
    assert seen["welcomeTitle"] == "Welcome to Taliven", seen
    pages_e2e.check_confirmation(seen)
    pages_e2e.check_record(os.path.join(folder, "CgiFrm1.txt"), start, end)
    check_names(port)
    check_listing(port)


def check_listing(port):
    """The folder without index.htm listed, its address without the final slash redirected."""
    answer = raw_get(port, b"/videos")
    assert answer.startswith(b"HTTP/1.0 301 Moved Permanently\r\nLocation: /videos/\r\n"), answer
    answer = raw_get(port, b"/videos/")
    assert answer.startswith(b"HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"), \
        answer[:300]
    page = answer.decode()
    links = [page.index('<a href="%s">' % link) for link in ["../"] + list(LISTED.values())]
    assert links == sorted(links), page
    assert ">R&amp;D 100%#.txt</a></td><td class=\"i\">13 B<br>20" in page, page
    for shown in ("hidden", "nul.txt", "settings copy"):
        assert shown not in page, (shown, page)


def top_level(display, name):
    return next((w for w in window_tree(display) if w.parent is None and w.name == name), None)


def tray_icons(display):
    """The windows that the tray host holds: the icons docked in it."""
    return [w for w in window_tree(display) if any("trayer" in a.classes for a in w.ancestors())
            and "trayer" not in w.classes and w.width <= 64]


def check(display, port, folder, artifacts, env):
    window = wait_until("the window", lambda: top_level(display, "Dovrane"), START_SECONDS)
    assert (window.width, window.height) == (789, 481), (window.width, window.height)
    region = (window.x, window.y, window.width, window.height)

    def colours_when_painted():
        colours = screenshot(display, os.path.join(artifacts, "windows-window.png"), region)
        return colours if colours > 50 else 0

    colours = wait_until("the window painted", colours_when_painted)
    print("window painted in %d colours" % colours)
    icon = wait_until("the icon in the tray host", lambda: tray_icons(display))[0]
    screenshot(display, os.path.join(artifacts, "windows-tray.png"))

    check_pages(port, folder, artifacts)

    # "Exit" is the menu's last item; the menu opens below the pointer, to its left.
    x, y = icon.x + icon.width // 2, icon.y + icon.height // 2
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "3"], env=env, check=True)
    menu = wait_until("the icon's menu", lambda: menu_below(display, x, y))
    # The pointer onto "Exit" first: the icon's tooltip, which may cover it, goes meanwhile.
    exit_item = (str(menu.x + menu.width // 2), str(menu.y + menu.height - 8))
    subprocess.run(["xdotool", "mousemove"] + list(exit_item), env=env, check=True)
    time.sleep(1)
    screenshot(display, os.path.join(artifacts, "windows-menu.png"))
    subprocess.run(["xdotool", "mousemove"] + list(exit_item) + ["click", "1"], env=env,
                   check=True)


def menu_below(display, x, y):
    """The popup menu opened at the pointer (x, y): a top-level window to its left and below
    it, higher than the one line of the icon's tooltip, which may appear there first."""
    return next((w for w in window_tree(display) if w.parent is None and w.x + w.width <= x + 2
                 and w.width < 300 and w.y >= y - 2 and 30 < w.height < 200), None)


def wait_for_end(program, args, env):
    """Waits for the program to end after Exit; when it does not, what was still running under
    wine and where each of the program's threads stands are kept beside the screenshots before
    the test fails."""
    try:
        program.wait(timeout=60)
    except subprocess.TimeoutExpired:
        with open(os.path.join(args.artifacts, "processes-after-exit.txt"), "wb") as f:
            for pid in filter(str.isdigit, os.listdir("/proc")):
                try:
                    with open("/proc/%s/cmdline" % pid, "rb") as cmdline:
                        f.write(pid.encode() + b" " + cmdline.read().replace(b"\0", b" ") + b"\n")
                except OSError:
                    pass  # ended meanwhile
        with open(os.path.join(args.artifacts, "threads-after-exit.txt"), "wb") as f:
            subprocess.run(["winedbg", "--command", "bt all"], stdout=f, stderr=subprocess.STDOUT,
                           env=dict(env, WINEPREFIX=args.prefix), timeout=60, check=False)
        raise


def main():
    args = arguments()
    here = os.path.dirname(os.path.abspath(__file__))
    missing = missing_tools(TOOLS)
    if not os.path.isdir(os.path.join(here, "node_modules", "playwright-core")):
        missing.append("playwright-core (npm ci in tests/e2e)")
    if missing:
        print("skipped: missing " + ", ".join(missing))
        return SKIPPED
    os.makedirs(args.artifacts, exist_ok=True)
    port = free_port()
    folder = stage(args, port)
    xvfb, display = start_xvfb()
    env = dict(os.environ, DISPLAY=display)
    tray = program = None
    try:
        tray = subprocess.Popen(["trayer", "--edge", "top", "--align", "right"], env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(os.path.join(args.artifacts, "wine-output.txt"), "wb") as output:
            program = subprocess.Popen([args.wine_run, args.prefix,
                                        os.path.join(folder, "taliven.exe")],
                                       env=env, stdout=output, stderr=subprocess.STDOUT)
            wait_until("the server", lambda: accepts_connections(port), START_SECONDS)
            check(display, port, folder, args.artifacts, env)
            wait_for_end(program, args, env)
        with open(os.path.join(folder, "taliven.ini"), "rb") as f:
            assert b"Port=%d" % port in f.read()
        wait_until("no icon left", lambda: not tray_icons(display))
        print("served, shown, recorded and ended by Exit")
        return 0
    finally:
        stop(program)
        stop(tray)
        stop(xvfb)


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""taliven.exe under wine, end to end: the program copied alone into a folder of the sample site
runs on a virtual display with a tray host; its window is shown and photographed, its icon sits
in the notification area, the time page answers, and Debian's Chromium on Linux sends the welcome
page's form to it, which is confirmed and recorded in CgiFrm1.txt.

Usage: windows_e2e.py --program PATH/taliven.exe --site DIR --artifacts DIR
Leaves window.png, the browser's report and wine's output in the artifacts folder.
Exits 77 (skipped) when wine, a tool of the virtual display, the browser or the npm packages are
missing.
"""

import os
import re
import subprocess
import sys
import urllib.request

import pages_e2e
import xsession as e2e

TOOLS = ("wine", "wineboot", "wineserver", "Xvfb", "trayer", "xwininfo", "import", "convert",
         "node", "/usr/bin/chromium")
TRAY_HOST = ["trayer", "--edge", "bottom", "--align", "right", "--SetDockType", "true",
             "--transparent", "false"]
# A new prefix boots first: that takes wine most of a minute on a busy machine.
START_SECONDS = 180


def wine_environment(display, prefix):
    env = dict(os.environ, DISPLAY=display, WINEPREFIX=prefix, WINEDEBUG="-all",
               # Without these a new prefix waits for downloads it does not need.
               WINEDLLOVERRIDES="mscoree,mshtml=")
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    return env


def main_window(display):
    for window in e2e.window_tree(display):
        if window.parent is None and window.name == "Dovrane" and "taliven.exe" in window.classes:
            return window if e2e.is_viewable(display, window) else None
    return None


def tray_icon(display):
    """The shown icon window that the tray host holds (wine's shell owns it)."""
    for window in e2e.window_tree(display):
        if any("trayer" in a.classes for a in window.ancestors()) and window.width > 1 \
                and "explorer.exe" in window.classes and e2e.is_viewable(display, window):
            return window
    return None


def check_time_page(port):
    with urllib.request.urlopen("http://127.0.0.1:%d/time.htm" % port, timeout=30) as answer:
        assert answer.status == 200, answer.status
        body = answer.read()
        assert answer.headers["Content-Length"] == str(len(body)), answer.headers
    # The clock in the system's regional format, which is wine's own.
    assert re.fullmatch(rb"<HTML><HEAD><TITLE>Corvalis</TITLE></HEAD>\r\n"
                        rb"<BODY><H2>Time at server side:</H2>\r\n<P>[^<]*\d+:\d\d:\d\d[^<]*</P>"
                        rb"\r\n</BODY></HTML>\r\n", body), body


def run(args, display, stage, port):
    env = wine_environment(display, os.path.join(os.path.abspath(args.artifacts), "wineprefix"))
    with open(os.path.join(args.artifacts, "wine-output.txt"), "wb") as output:
        subprocess.run(["wineboot", "-i"], env=env, stdout=output, stderr=subprocess.STDOUT,
                       timeout=START_SECONDS, check=True)
        program = subprocess.Popen(["wine", "taliven.exe"], cwd=stage, env=env, stdout=output,
                                   stderr=subprocess.STDOUT)
    try:
        e2e.wait_until("the server to listen", lambda: e2e.accepts_connections(port),
                       START_SECONDS)
        window = e2e.wait_until("the window", lambda: main_window(display))
        icon = e2e.wait_until("the icon in the notification area", lambda: tray_icon(display))
        check_time_page(port)

        start = pages_e2e.datetime.datetime.now()
        seen = e2e.run_browser_script("browser_pages.mjs", "http://127.0.0.1:%d" % port,
                                      args.artifacts,
                                      [pages_e2e.FIRST_NAME, pages_e2e.LAST_NAME], 120)
        end = pages_e2e.datetime.datetime.now()
        assert seen["welcomeTitle"] == "Welcome to Taliven", seen
        pages_e2e.check_confirmation(seen)
        pages_e2e.check_record(os.path.join(stage, "CgiFrm1.txt"), start, end)

        # The screen with the window's numbered request lines and the icon in the tray host's
        # panel; both painted.
        shot = os.path.join(args.artifacts, "window.png")
        window_colours = e2e.screenshot(display, shot, (window.x, window.y, window.width,
                                                        window.height))
        assert window_colours > 50, "the window looks unpainted (%d colours)" % window_colours
        icon_colours = e2e.screenshot(display, shot, (icon.x, icon.y, icon.width, icon.height))
        assert icon_colours > 4, "the icon looks unpainted (%d colours)" % icon_colours
        print("screenshot: " + shot)
    finally:
        e2e.stop(program)
        subprocess.run(["wineserver", "-k"], env=env, timeout=e2e.WAIT_SECONDS)


def main():
    args = e2e.browser_arguments_or_skip(TOOLS)
    if args is None:
        return e2e.SKIPPED
    port = e2e.free_port()
    stage = os.path.join(os.path.abspath(args.artifacts), "stage")
    e2e.stage_program(args.program, args.site, args.artifacts, b"[Data]\r\nPort=%d\r\n" % port)
    # One file to copy into a folder: the staged copy under its own name, nothing beside it.
    os.replace(os.path.join(stage, "taliven"), os.path.join(stage, "taliven.exe"))

    xvfb, display = e2e.start_xvfb()
    tray = None
    try:
        tray = subprocess.Popen(TRAY_HOST, env=dict(os.environ, DISPLAY=display),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        run(args, display, stage, port)
        print("1 passed, 0 failed")
        return 0
    finally:
        e2e.stop(tray)
        e2e.stop(xvfb)


if __name__ == "__main__":
    sys.exit(main())

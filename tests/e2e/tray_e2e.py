#!/usr/bin/env python3
"""The real program behind its notification-area icon, on a virtual display with a tray host:
the icon appears beside the window, with its tooltip; HIDE hides the window; a right click on the icon opens the
menu, whose first item "Show" brings the window back; a double click shows a hidden window; and
the menu's last item "Exit", chosen while the window is hidden, ends the program, which writes
its settings and leaves no icon behind.

Usage: tray_e2e.py --program PATH --site DIR --artifacts DIR
Leaves screenshots of each step (tray-*.png) and the program's output in the artifacts folder.
Exits 77 (skipped) when a tool of the virtual display or the tray host is missing.
"""

import os
import subprocess
import sys

from xsession import (SKIPPED, WAIT_SECONDS, accepts_connections, arguments_or_skip, free_port,
                      is_viewable, program_environment, screenshot, start_xvfb, stage_program,
                      stop, wait_until, window_tree, window_types)

TOOLS = ("Xvfb", "trayer", "xdotool", "xwininfo", "xprop", "import", "convert")
TRAY_HOST = ["trayer", "--edge", "bottom", "--align", "right", "--SetDockType", "true",
             "--transparent", "false"]
# Button_Hide's centre in the window.
HIDE_BUTTON = (278 + 40, 12 + 15)


class Session:
    """The display with the tray host and the program, and what a user does on it."""

    def __init__(self, display, artifacts):
        self.display = display
        self.artifacts = artifacts
        self.env = dict(os.environ, DISPLAY=display)
        self.shots = 0

    def xdotool(self, *arguments):
        subprocess.run(["xdotool"] + [str(a) for a in arguments], env=self.env, check=True,
                       timeout=WAIT_SECONDS)

    def tray_host(self):
        """The tray host's top-level window that holds the icons, once it is shown."""
        for window in window_tree(self.display):
            if window.parent is None and "trayer" in window.classes and window.width > 100 \
                    and is_viewable(self.display, window):
                return window
        return None

    def main_window(self):
        for window in window_tree(self.display):
            if window.parent is None and window.name == "Dovrane":
                return window
        return None

    def icons(self):
        """The program's windows that the tray host holds."""
        return [w for w in window_tree(self.display)
                if "taliven" in w.classes and any("trayer" in a.classes for a in w.ancestors())]

    def shown_icon(self):
        icons = [w for w in self.icons() if is_viewable(self.display, w)]
        return icons[0] if len(icons) == 1 else None

    def shown_popup(self, tooltip):
        """The program's shown tooltip, or else its shown popup menu: its top-level windows
        besides the main window."""
        for window in window_tree(self.display):
            if window.parent is None and "taliven" in window.classes \
                    and window.name != "Dovrane" and window.width > 10 \
                    and tooltip == ("_NET_WM_WINDOW_TYPE_TOOLTIP" in
                                    window_types(self.display, window)) \
                    and is_viewable(self.display, window):
                return window
        return None

    def open_menu(self):
        return self.shown_popup(tooltip=False)

    def hover(self, icon):
        """Rests the pointer on the icon until its tooltip shows; returns the tooltip."""
        self.xdotool("mousemove", "--window", icon.id, icon.width // 2 - 1, icon.height // 2)
        self.xdotool("mousemove", "--window", icon.id, icon.width // 2, icon.height // 2)
        return wait_until("the icon's tooltip", lambda: self.shown_popup(tooltip=True))

    def window_shown(self, window):
        return is_viewable(self.display, window)

    def click_window(self, window, x, y, button=1, times=1):
        self.xdotool("mousemove", "--window", window.id, x, y,
                     "click", "--repeat", times, "--delay", 80, button)

    def click_at(self, x, y):
        self.xdotool("mousemove", x, y, "click", 1)

    def choose_from_menu(self, icon, item):
        """Right-clicks the icon, waits for the menu, photographs it, and clicks its first
        ("first") or last ("last") item."""
        self.click_window(icon, icon.width // 2, icon.height // 2, button=3)
        menu = wait_until("the icon's menu", self.open_menu)
        # The menu opens to the left of the pointer, its right edge at the pointer.
        pointer_x = icon.x + icon.width // 2
        assert menu.x + menu.width - 2 <= pointer_x <= menu.x + menu.width + 2, \
            "menu at %d..%d, pointer at %d" % (menu.x, menu.x + menu.width, pointer_x)
        self.shot("menu-" + item, (menu.x, menu.y, menu.width, menu.height))
        offset = menu.height // 4
        y = menu.y + offset if item == "first" else menu.y + menu.height - offset
        self.click_at(menu.x + menu.width // 2, y)
        wait_until("the menu to close", lambda: not self.open_menu())

    def shot(self, name, painted_region=None):
        """Saves a screenshot, waiting for the region (x, y, width, height) to be painted."""
        self.shots += 1
        path = os.path.join(self.artifacts, "tray-%d-%s.png" % (self.shots, name))
        if painted_region:
            wait_until(name + " to be painted",
                       lambda: screenshot(self.display, path, painted_region) > 8, step=0.2)
        else:
            screenshot(self.display, path)
        print("screenshot: " + path)


def main():
    args = arguments_or_skip(TOOLS)
    if args is None:
        return SKIPPED

    for old in os.listdir(args.artifacts):
        if old.startswith("tray-") and old.endswith(".png"):
            os.remove(os.path.join(args.artifacts, old))
    port = free_port()
    program, settings = stage_program(args.program, args.site, args.artifacts,
                                      b"[Data]\r\nPort=%d\r\n" % port)
    stage = os.path.dirname(program)

    xvfb, display = start_xvfb()
    output = open(os.path.join(args.artifacts, "program-output.txt"), "wb")
    tray_host = taliven = None
    try:
        session = Session(display, args.artifacts)
        tray_host = subprocess.Popen(TRAY_HOST, env=session.env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        wait_until("the tray host", session.tray_host)

        taliven = subprocess.Popen([program], cwd=stage,
                                   env=program_environment(display, args.artifacts),
                                   stdout=output, stderr=subprocess.STDOUT)
        wait_until("the server to listen", lambda: accepts_connections(port))
        window = wait_until("the window", session.main_window)
        wait_until("the window to be shown", lambda: session.window_shown(window))
        icon = wait_until("the icon in the tray", session.shown_icon)
        session.shot("icon", (icon.x, icon.y, icon.width, icon.height))
        tip = session.hover(icon)
        session.shot("tooltip", (tip.x, tip.y, tip.width, tip.height))
        session.shot("window", (window.x, window.y, window.width, window.height))

        session.click_window(window, *HIDE_BUTTON)
        wait_until("HIDE to hide the window", lambda: not session.window_shown(window))
        assert session.shown_icon(), "the icon went with the window"
        assert accepts_connections(port), "the hidden window's server stopped"
        session.shot("hidden")

        session.choose_from_menu(icon, "first")
        wait_until("Show to show the window", lambda: session.window_shown(window))

        session.click_window(window, *HIDE_BUTTON)
        wait_until("HIDE to hide the window", lambda: not session.window_shown(window))
        session.click_window(icon, icon.width // 2, icon.height // 2, times=2)
        wait_until("a double click to show the window", lambda: session.window_shown(window))
        session.shot("double-clicked", (window.x, window.y, window.width, window.height))

        session.click_window(window, *HIDE_BUTTON)
        wait_until("HIDE to hide the window", lambda: not session.window_shown(window))
        session.choose_from_menu(icon, "last")
        code = taliven.wait(timeout=WAIT_SECONDS)
        assert code == 0, "the program ended with %d" % code
        assert tray_host.poll() is None, "the tray host has gone"
        assert not session.icons(), "an icon was left in the tray"
        session.shot("exited")

        with open(settings, "rb") as f:
            written = f.read()
        expected = b"DocDir=%s/\r\n" % os.path.realpath(stage).encode()
        assert expected in written and (b"Port=%d\r\n" % port) in written, written
        print("1 passed, 0 failed")
        return 0
    finally:
        stop(taliven)
        output.close()
        stop(tray_host)
        stop(xvfb)


if __name__ == "__main__":
    sys.exit(main())

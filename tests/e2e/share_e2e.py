#!/usr/bin/env python3
"""The share window of the real program on a virtual display: the share glyph opens it, its QR
code, read back from a screenshot, is the address of this machine's default-route interface with
the port listened on, and after STOP the window shows no code. Nothing is sent to that address.

Usage: share_e2e.py --program PATH --site DIR --artifacts DIR
Leaves the screenshots (share.png, share-stopped.png) and the program's output in the artifacts
folder. Exits 77 (skipped) when a tool of the virtual display or zbarimg is missing.
"""

import fcntl
import os
import signal
import socket
import struct
import subprocess
import sys

from xsession import (SKIPPED, WAIT_SECONDS, accepts_connections, arguments_or_skip, free_port,
                      is_viewable, program_environment, screenshot, stage_program, start_xvfb,
                      stop, wait_until, window_tree)

TOOLS = ("Xvfb", "xdotool", "xwininfo", "import", "convert", "zbarimg")
SHARE_TITLE = "Open on another device"
# The centres of the share glyph (in Panel1, at the window's right edge) and of STOP.
SHARE_GLYPH = (656 + 16 + 49, 16 + 11)
STOP_BUTTON = (102 + 40, 12 + 15)
SIOCGIFADDR = 0x8915


def default_route_address():
    """The IPv4 address of the interface of the default route with the lowest metric, or None;
    read from the kernel, without sending anything."""
    best = None
    with open("/proc/net/route") as table:
        for line in table.readlines()[1:]:
            fields = line.split()
            if len(fields) < 8 or fields[1] != "00000000" or fields[7] != "00000000":
                continue
            if int(fields[3], 16) & 1 and (best is None or int(fields[6]) < best[1]):
                best = (fields[0], int(fields[6]))
    if best is None:
        return None
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        try:
            request = struct.pack("256s", best[0].encode()[:15])
            return socket.inet_ntoa(fcntl.ioctl(s.fileno(), SIOCGIFADDR, request)[20:24])
        except OSError:
            return None


class Session:
    def __init__(self, display, artifacts):
        self.display = display
        self.artifacts = artifacts
        self.env = dict(os.environ, DISPLAY=display)

    def top_window(self, name):
        for window in window_tree(self.display):
            if window.parent is None and window.name == name and is_viewable(self.display,
                                                                             window):
                return window
        return None

    def click(self, window, x, y):
        subprocess.run(["xdotool", "mousemove", "--window", window.id, str(x), str(y),
                        "click", "1"], env=self.env, check=True, timeout=WAIT_SECONDS)

    def codes_in(self, window, name):
        """Photographs the screen into name and returns the codes that zbarimg reads in the
        window's part of it."""
        path = os.path.join(self.artifacts, name)
        region = (window.x, window.y, window.width, window.height)
        wait_until("the share window to be painted", lambda: screenshot(self.display, path,
                                                                        region) > 2, step=0.2)
        crop = os.path.join(self.artifacts, "crop-" + name)
        subprocess.run(["convert", path, "-crop", "%dx%d+%d+%d" % (region[2], region[3],
                                                                   region[0], region[1]),
                        "+repage", crop], check=True, timeout=WAIT_SECONDS)
        result = subprocess.run(["zbarimg", "--quiet", "--raw", crop], capture_output=True,
                                text=True, timeout=WAIT_SECONDS)
        os.remove(crop)
        # 4: the picture holds no code.
        assert result.returncode in (0, 4), result.stderr
        return result.stdout.split()


def main():
    args = arguments_or_skip(TOOLS)
    if args is None:
        return SKIPPED

    port = free_port()
    program, _ = stage_program(args.program, args.site, args.artifacts,
                               b"[Data]\r\nPort=%d\r\n" % port)
    xvfb, display = start_xvfb()
    session = Session(display, args.artifacts)
    output = open(os.path.join(args.artifacts, "program-output.txt"), "wb")
    taliven = None
    try:
        taliven = subprocess.Popen([program], cwd=os.path.dirname(program),
                                   env=program_environment(display, args.artifacts),
                                   stdout=output, stderr=subprocess.STDOUT)
        wait_until("the server to listen", lambda: accepts_connections(port))
        main_window = wait_until("the window", lambda: session.top_window("Dovrane"))

        session.click(main_window, *SHARE_GLYPH)
        share = wait_until("the share window", lambda: session.top_window(SHARE_TITLE))
        address = default_route_address()
        expected = ["http://%s:%d/" % (address, port)] if address else []
        # The code may be drawn a moment after the window is.
        codes = wait_until("the QR code of %s" % expected,
                           lambda: (c := session.codes_in(share, "share.png")) == expected
                           and [c], step=0.2)[0]
        print("decoded: %s" % codes)

        session.click(main_window, *STOP_BUTTON)
        wait_until("the code to go after STOP",
                   lambda: session.codes_in(share, "share-stopped.png") == [], step=0.2)

        taliven.send_signal(signal.SIGTERM)
        code = taliven.wait(timeout=WAIT_SECONDS)
        assert code == 0, "the program ended with %d" % code
        print("1 passed, 0 failed")
        return 0
    finally:
        if taliven and taliven.poll() is None:
            taliven.kill()
            taliven.wait()
        output.close()
        stop(xvfb)


if __name__ == "__main__":
    sys.exit(main())

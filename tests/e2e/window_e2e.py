#!/usr/bin/env python3
"""The real program on a virtual display: it is staged beside the sample site, serves a page to
curl, is photographed, and is ended as a user's Ctrl+C would end it (settings written).

Usage: window_e2e.py --program PATH --site DIR --artifacts DIR
Leaves the screenshot (window.png) and the program's output in the artifacts folder.
Exits 77 (skipped) when a tool of the virtual display is missing.
"""

import os
import signal
import subprocess
import sys

from xsession import (SKIPPED, WAIT_SECONDS, accepts_connections, arguments_or_skip, free_port,
                      photograph_window, program_environment, start_xvfb, stage_program, stop,
                      wait_until)

TOOLS = ("Xvfb", "curl", "import", "convert", "xwininfo")


def main():
    args = arguments_or_skip(TOOLS)
    if args is None:
        return SKIPPED

    port = free_port()
    program, settings = stage_program(args.program, args.site, args.artifacts,
                                      b"[Data]\r\nPort=%d\r\n" % port)
    stage = os.path.dirname(program)

    xvfb, display = start_xvfb()
    output = open(os.path.join(args.artifacts, "program-output.txt"), "wb")
    taliven = None
    try:
        taliven = subprocess.Popen([program], cwd=stage,
                                   env=program_environment(display, args.artifacts),
                                   stdout=output, stderr=subprocess.STDOUT)
        wait_until("the server to listen", lambda: accepts_connections(port))

        page = subprocess.run(["curl", "-sf", "http://127.0.0.1:%d/" % port],
                              capture_output=True, check=True, timeout=WAIT_SECONDS).stdout
        with open(os.path.join(args.site, "index.htm"), "rb") as f:
            assert page == f.read(), "GET / did not return index.htm"

        photograph_window(display, os.path.join(args.artifacts, "window.png"))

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
        stop(xvfb)


if __name__ == "__main__":
    sys.exit(main())

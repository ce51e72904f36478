#!/usr/bin/env python3
"""The real program on a virtual display: it is staged beside the sample site, serves a page to
curl, is photographed, and is ended as a user's Ctrl+C would end it (settings written).

Usage: window_e2e.py --program PATH --site DIR --artifacts DIR
Leaves the screenshot (window.png) and the program's output in the artifacts folder.
Exits 77 (skipped) when a tool of the virtual display is missing.
"""

import argparse
import os
import subprocess
import sys

import e2e_support as e2e

TOOLS = ("Xvfb", "curl", "import", "convert", "xwininfo")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--site", required=True)
    parser.add_argument("--artifacts", required=True)
    args = parser.parse_args()

    missing = e2e.missing_tools(TOOLS)
    if missing:
        print("skipped: missing " + ", ".join(missing))
        return e2e.SKIPPED

    os.makedirs(args.artifacts, exist_ok=True)
    port = e2e.free_port()
    stage = os.path.join(args.artifacts, "stage")
    program = e2e.stage(args.program, args.site, stage, port)

    xvfb, display = e2e.start_xvfb()
    output = open(os.path.join(args.artifacts, "program-output.txt"), "wb")
    taliven = None
    try:
        taliven = e2e.start_program(program, display, args.artifacts, output)
        e2e.wait_until("the server to listen", lambda: e2e.accepts_connections(port))

        page = subprocess.run(["curl", "-sf", "http://127.0.0.1:%d/" % port],
                              capture_output=True, check=True, timeout=e2e.WAIT_SECONDS).stdout
        with open(os.path.join(args.site, "index.htm"), "rb") as f:
            assert page == f.read(), "GET / did not return index.htm"

        e2e.photograph_window(display, os.path.join(args.artifacts, "window.png"))

        e2e.end_program(taliven)
        with open(os.path.join(stage, "taliven.ini"), "rb") as f:
            written = f.read()
        expected = b"DocDir=%s/\r\n" % os.path.realpath(stage).encode()
        assert expected in written and (b"Port=%d\r\n" % port) in written, written
        print("1 passed, 0 failed")
        return 0
    finally:
        e2e.stop(taliven)
        output.close()
        xvfb.terminate()
        xvfb.wait(timeout=e2e.WAIT_SECONDS)


if __name__ == "__main__":
    sys.exit(main())

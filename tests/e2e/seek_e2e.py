#!/usr/bin/env python3
"""A video served in byte ranges: the engine alone (docserve) serves a copy of the sample site in
a temporary folder; Debian's Chromium (driven by browser_seek.mjs) makes a WebM video of several
MiB there, plays it muted, seeks near its end and plays on. The test checks that a range request
that does not start at 0 arrived and was answered with that part, and that playback went on from
the new position.

Usage: seek_e2e.py --program PATH-TO-DOCSERVE --site DIR --artifacts DIR
Leaves the browser's report and the server's output in the artifacts folder.
Exits 77 (skipped) when a tool, the browser or the npm packages (npm ci) are missing.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

import xsession as e2e

TOOLS = ("node", "/usr/bin/chromium")


def start_docserve(program, folder, output):
    """Starts docserve on a free port of 127.0.0.1; returns (process, port)."""
    process = subprocess.Popen([program, folder, "0", "127.0.0.1"], stdout=subprocess.PIPE,
                               stderr=output)
    line = process.stdout.readline().decode(errors="replace")
    output.write(line.encode())
    match = re.search(r"on port (\d+)$", line.strip())
    if not match:
        e2e.stop(process)
        raise AssertionError("docserve did not start: " + line)
    return process, int(match.group(1))



def check_ranges(seen):
    """Every answer for the video is the part its request asked for; one starts after 0."""
    size = seen["fileSize"]
    assert size > 4 << 20, seen  # more than the browser reads ahead at once
    later_starts = []
    for request in seen["requests"]:
        # Open to the end, or closed: a player that is told ranges are taken may ask either.
        match = re.fullmatch(r"bytes=(\d+)-(\d*)", request["range"] or "")
        assert match, request
        first = int(match.group(1))
        last = min(int(match.group(2)), size - 1) if match.group(2) else size - 1
        assert first <= last, request
        assert request["status"] == 206, request
        assert request["contentRange"] == "bytes %d-%d/%d" % (first, last, size), request
        if first > 0:
            later_starts.append(first)
    assert later_starts, seen["requests"]
    return later_starts


def main():
    args = e2e.browser_arguments_or_skip(TOOLS)
    if args is None:
        return e2e.SKIPPED
    with tempfile.TemporaryDirectory() as work, \
            open(os.path.join(args.artifacts, "docserve-output.txt"), "wb") as output:
        folder = os.path.join(work, "site")
        shutil.copytree(args.site, folder)
        docserve, port = start_docserve(args.program, folder, output)
        try:
            seen = e2e.run_browser_script("browser_seek.mjs", "http://127.0.0.1:%d" % port,
                                          args.artifacts, [folder], 280)
        finally:
            e2e.stop(docserve)
    later_starts = check_ranges(seen)
    assert abs(seen["duration"] - seen["video"]["seconds"]) < 0.5, seen
    assert seen["timeAfterSeek"] >= seen["seekTo"] - 0.1, seen
    assert seen["timeLater"] > seen["seekTo"] + 1, seen
    assert seen["error"] is None, seen
    print("range requests from byte %s; played on from %.1f s to %.1f s"
          % (", ".join(map(str, later_starts)), seen["timeAfterSeek"], seen["timeLater"]))
    print("1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""A shared folder of videos seen from a phone: the staged program runs on a virtual display with
folder listings on; Debian's Chromium at a phone's size (390 x 844, driven by browser_listing.mjs)
opens a folder without index.htm by its address without the final slash, follows a subfolder's
link and the way back, then a video's link and plays it. The pages' links, sizes and heads are
checked, and so is what the listing hides (a dot file, a hard link to the settings file).

Usage: listing_e2e.py --program PATH --site DIR --artifacts DIR
Leaves listing-1-folder.png, listing-2-subfolder.png and listing-3-video.png (the browser's
pages), window.png, the browser's report and the program's output in the artifacts folder.
Exits 77 (skipped) when a tool, the browser or the npm packages (npm ci) are missing.
"""

import os
import re
import sys

import xsession as e2e

TOOLS = ("Xvfb", "import", "convert", "xwininfo", "node", "/usr/bin/chromium")
VIDEO = "clip #1 & 100%.webm"
SUBFOLDER = "Holiday & friends"


def make_folder(stage):
    """The folder to list, beside the program: a subfolder, files, and what must stay hidden."""
    videos = os.path.join(stage, "videos")
    os.makedirs(os.path.join(videos, SUBFOLDER))
    for name, content in ((os.path.join(SUBFOLDER, "beach <day 1>.txt"), b"sand\n"),
                          ("caf\u00e9 menu.txt", b"x" * 2048), (".hidden.txt", b"x")):
        with open(os.path.join(videos, name), "wb") as f:
            f.write(content)
    os.link(os.path.join(stage, "taliven.ini"), os.path.join(videos, "copy.ini"))
    return videos


def check_listing(listing, links):
    assert listing["viewport"] == "width=device-width, initial-scale=1", listing
    assert [link["href"] for link in listing["links"]] == links, listing["links"]
    assert listing["smallestFont"] >= 16, listing
    assert listing["lowestRow"] >= 44 and listing["lowestLink"] >= 44, listing
    assert listing["pageWidth"] <= 390, listing
    assert listing["scripts"] == 0, listing
    for hidden in ("hidden", "copy.ini", "taliven"):
        assert hidden not in listing["text"], listing["text"]


def check_visit(seen, base):
    assert seen["firstUrl"] == base + "/videos/", seen
    assert seen["firstStatus"] == 200, seen
    assert seen["firstHeaders"]["content-type"] == "text/html; charset=utf-8", seen
    assert seen["firstHeaders"]["cache-control"] == "no-cache", seen
    check_listing(seen["folder"], ["../", "Holiday%20%26%20friends/", "caf%C3%A9%20menu.txt",
                                   "clip%20%231%20%26%20100%25.webm"])
    words = " ".join(seen["folder"]["text"].split())
    assert re.search(r"caf\u00e9 menu\.txt 2\.0 KB \d{4}-\d\d-\d\d \d\d:\d\d ", words), words
    assert seen["subfolderUrl"] == base + "/videos/Holiday%20%26%20friends/", seen
    check_listing(seen["subfolder"], ["../", "beach%20%3Cday%201%3E.txt"])
    assert "beach <day 1>.txt" in seen["subfolder"]["text"], seen["subfolder"]["text"]
    assert seen["backUrl"] == base + "/videos/", seen
    assert seen["videoUrl"] == base + "/videos/clip%20%231%20%26%20100%25.webm", seen
    assert abs(seen["video"]["duration"] - 4) < 0.5, seen["video"]
    assert seen["video"]["width"] == 320 and seen["video"]["error"] is None, seen["video"]
    # No page asked for anything but the server's own addresses.
    assert all(url.startswith(base + "/") for url in seen["requests"]), seen["requests"]


def main():
    args = e2e.browser_arguments_or_skip(TOOLS)
    if args is None:
        return e2e.SKIPPED
    port = e2e.free_port()
    program, _ = e2e.stage_program(args.program, args.site, args.artifacts,
                                   b"[Data]\r\nPort=%d\r\nListFolders=1\r\n" % port)
    stage = os.path.dirname(program)
    videos = make_folder(stage)

    with e2e.serving_program(program, port, args.artifacts) as (taliven, display):
        base = "http://127.0.0.1:%d" % port
        seen = e2e.run_browser_script("browser_listing.mjs", base, args.artifacts,
                                      [videos, VIDEO, os.path.abspath(args.artifacts)], 170)
        check_visit(seen, base)
        e2e.photograph_window(display, os.path.join(args.artifacts, "window.png"))
        e2e.end_as_by_ctrl_c(taliven)
    print("1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The program's own pages in a real browser: the staged program runs on a virtual display,
Debian's Chromium (driven by browser_pages.mjs) sends the welcome page's form with a name that
holds markup and a non-ASCII letter, and opens the time page. The confirmation page, the new
line of CgiFrm1.txt and the clock are checked, and the window is photographed with its
numbered request lines and "Data: '" lines.

Usage: pages_e2e.py --program PATH --site DIR --artifacts DIR
Leaves window.png, the browser's report and the program's output in the artifacts folder.
Exits 77 (skipped) when a tool, the browser or the npm packages (npm ci) are missing.
"""

import base64
import datetime
import locale
import os
import re
import sys

import xsession as e2e

TOOLS = ("Xvfb", "import", "convert", "xwininfo", "node", "/usr/bin/chromium")
# The program's regional settings, and so its date and time texts, for this test.
LOCALE = "C.UTF-8"
FIRST_NAME = "Zo\u00eb <b>"
LAST_NAME = "Smith & Co"
PAGE_HEAD = b"<HTML><HEAD><TITLE>Corvalis</TITLE></HEAD>\r\n"


def regional_date_time(moment):
    """The time page's text for a moment: short date, and long time unless it is midnight."""
    text = moment.strftime("%x")
    if (moment.hour, moment.minute, moment.second) != (0, 0, 0):
        text += " " + moment.strftime("%X")
    return text


def seconds_between(start, end):
    """Every whole second from start to end, both included."""
    moment = start.replace(microsecond=0)
    while moment <= end:
        yield moment
        moment += datetime.timedelta(seconds=1)



def check_confirmation(seen):
    name = (FIRST_NAME.replace("<", "&lt;").replace(">", "&gt;") + "." +
            LAST_NAME.replace("&", "&amp;") + "@127.0.0.1").encode()
    body = (PAGE_HEAD + b"<BODY><H2>Your data has been recorded:</H2>\r\n<P>" + name +
            b"</P></BODY></HTML>\r\n")
    answer = seen["confirmation"]
    assert answer["status"] == 200, answer
    # The browser speaks HTTP/1.1 and keeps its connection: the head has no connection line.
    assert answer["headers"] == {"content-type": "text/html", "content-length": str(len(body))}, \
        answer["headers"]
    assert base64.b64decode(answer["body"]) == body, answer["body"]
    # The name's markup is shown as text: the page holds its heading and paragraph only.
    assert seen["confirmationElements"] == 2, seen
    assert " <b>.Smith & Co@127.0.0.1" in seen["confirmationText"], seen["confirmationText"]


def check_record(path, start, end):
    with open(path, "rb") as f:
        lines = f.read().split(b"\r\n")
    assert len(lines) == 2 and lines[1] == b"", lines
    match = re.fullmatch(rb"(\d{8} \d{6}) (.*)", lines[0])
    assert match, lines[0]
    assert match.group(2) == (FIRST_NAME + "." + LAST_NAME + "@127.0.0.1").encode(), lines[0]
    recorded = datetime.datetime.strptime(match.group(1).decode(), "%Y%m%d %H%M%S")
    assert start.replace(microsecond=0) <= recorded <= end, (recorded, start, end)


def check_time_page(seen, start, end):
    answer = seen["time"]
    assert answer["status"] == 200, answer
    body = base64.b64decode(answer["body"])
    match = re.fullmatch(rb"<HTML><HEAD><TITLE>Corvalis</TITLE></HEAD>\r\n"
                         rb"<BODY><H2>Time at server side:</H2>\r\n<P>(.*)</P>\r\n"
                         rb"</BODY></HTML>\r\n", body)
    assert match, body
    assert answer["headers"]["content-length"] == str(len(body)), answer["headers"]
    shown = match.group(1).decode()
    assert shown == seen["timeText"], seen
    assert shown in {regional_date_time(t) for t in seconds_between(start, end)}, (shown, start)


def main():
    args = e2e.browser_arguments_or_skip(TOOLS)
    if args is None:
        return e2e.SKIPPED
    locale.setlocale(locale.LC_TIME, LOCALE)

    port = e2e.free_port()
    program, _ = e2e.stage_program(args.program, args.site, args.artifacts,
                                   b"[Data]\r\nPort=%d\r\n" % port)
    stage = os.path.dirname(program)

    with e2e.serving_program(program, port, args.artifacts, LC_ALL=LOCALE) as (taliven, display):
        start = datetime.datetime.now()
        seen = e2e.run_browser_script("browser_pages.mjs", "http://127.0.0.1:%d" % port,
                                      args.artifacts, [FIRST_NAME, LAST_NAME], 120)
        end = datetime.datetime.now()
        assert seen["welcomeTitle"] == "Welcome to Taliven", seen
        check_confirmation(seen)
        check_record(os.path.join(stage, "CgiFrm1.txt"), start, end)
        check_time_page(seen, start, end)

        e2e.photograph_window(display, os.path.join(args.artifacts, "window.png"))
        e2e.end_as_by_ctrl_c(taliven)
    print("1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())

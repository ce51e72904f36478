#!/usr/bin/env python3
"""Real clients keep their connection to the real program: the staged program runs on a virtual
display and serves, one client after another, Python's requests.Session, Node's keep-alive
agent, curl with several URLs, ab -k, Debian's Chromium loading a page of 20 pictures, a
pipelined run of requests sent in one write, and a form posted to the recorder followed by a GET.
Every answer's bytes are checked, and the connections each client opened are counted on the
server's side (see ServerConnections).

Usage: keepalive_e2e.py --program PATH --site DIR --artifacts DIR
Leaves the program's output, the browser's report and the clients' outputs in the artifacts
folder. Exits 77 (skipped) when a tool, python3-requests, the browser or the npm packages
(npm ci) are missing.
"""

import hashlib
import json
import os
import re
import socket
import subprocess
import sys
import threading
import time
import zlib

import xsession as e2e

try:
    import requests
except ImportError:
    requests = None

TOOLS = ("Xvfb", "ss", "curl", "ab", "node", "/usr/bin/chromium")
PICTURES = 20
# What the clients fetch: documents of several sizes (blob.bin takes many pieces to send) and
# the default document.
DOCUMENTS = ("/readme.txt", "/picture.gif", "/blob.bin", "/")
FORM = b"FirstName=Ann&LastName=Lee"


class ServerConnections:
    """The TCP connections to the server's port, from the kernel's socket table (`ss -tan`): each
    socket of the port, at either end, stands for one connection named by its client port.
    Whichever end closes first keeps its socket in TIME-WAIT for 60 s, so a connection ended
    with a FIN is still listed after its client; a connection that is open is listed while it
    lives, and the table is read every 10 ms while a client runs. The port is a fresh one of
    this test, and only sockets of 127.0.0.1 at both ends are read, so no other program's
    connections are counted."""

    def __init__(self, port):
        self.port = port

    def client_ports(self):
        where = "( sport = :%d or dport = :%d )" % (self.port, self.port)
        listing = subprocess.run(["ss", "-tanH", where], capture_output=True, text=True,
                                 check=True, timeout=e2e.WAIT_SECONDS).stdout
        ports = set()
        for line in listing.splitlines():
            fields = line.split()
            if len(fields) < 5 or fields[0] == "LISTEN":
                continue
            ends = [end.rsplit(":", 1) for end in fields[3:5]]
            if any(address != "127.0.0.1" for address, _ in ends):
                continue
            local, peer = (int(port) for _, port in ends)
            if local == self.port:
                ports.add(peer)
            elif peer == self.port:
                ports.add(local)
        return ports

    def opened_by(self, client):
        """Runs client(); returns what it returned and the number of connections it opened."""
        before = self.client_ports()
        seen = set()
        done = threading.Event()

        def watch():
            while not done.wait(0.01):
                seen.update(self.client_ports())

        watcher = threading.Thread(target=watch)
        watcher.start()
        try:
            result = client()
        finally:
            done.set()
            watcher.join()
        seen.update(self.client_ports())
        opened = len(seen - before)
        print("  connections opened: %d" % opened)
        return result, opened


def png(seed, side=64):
    """A valid PNG of side x side pixels of noise, different for each seed (about 12 KiB)."""
    noise = hashlib.shake_256(b"picture %d" % seed).digest(side * side * 3)
    rows = b"".join(b"\0" + noise[y * side * 3:(y + 1) * side * 3] for y in range(side))

    def chunk(kind, data):
        return (len(data).to_bytes(4, "big") + kind + data +
                zlib.crc32(kind + data).to_bytes(4, "big"))

    header = side.to_bytes(4, "big") * 2 + bytes([8, 2, 0, 0, 0])
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) +
            chunk(b"IEND", b""))


def stage_documents(stage):
    """Adds the pictures' page, its pictures and a binary document of 100 KiB to the stage."""
    os.makedirs(os.path.join(stage, "pictures"))
    images = []
    for n in range(1, PICTURES + 1):
        with open(os.path.join(stage, "pictures", "p%02d.png" % n), "wb") as f:
            f.write(png(n))
        images.append('<img src="pictures/p%02d.png" width="64" height="64">' % n)
    with open(os.path.join(stage, "pictures.htm"), "w") as f:
        f.write("<!DOCTYPE html><html><head><title>Pictures</title></head><body>\n%s\n"
                "</body></html>\n" % "\n".join(images))
    with open(os.path.join(stage, "blob.bin"), "wb") as f:
        f.write(hashlib.shake_256(b"blob").digest(100 * 1024))


def document(stage, path):
    with open(os.path.join(stage, path.lstrip("/") or "index.htm"), "rb") as f:
        return f.read()


class Answer:
    """One answer read from a raw connection: status, head lines (names in lower case), body."""

    def __init__(self, stream):
        status_line = stream.readline()
        assert status_line, "end of stream"
        self.status = int(status_line.split()[1])
        self.headers = {}
        while (line := stream.readline()) not in (b"\r\n", b""):
            name, _, value = line.decode("latin-1").partition(":")
            self.headers[name.strip().lower()] = value.strip()
        self.body = stream.read(int(self.headers.get("content-length", "0")))


def raw_exchange(port, writes):
    """Sends each of writes on one connection, reading the given number of answers after each
    one; returns the answers, and whether the server ended the connection after the last."""
    answers = []
    with socket.create_connection(("127.0.0.1", port), timeout=e2e.WAIT_SECONDS) as s, \
            s.makefile("rb") as stream:
        try:
            for data, count in writes:
                s.sendall(data)
                for _ in range(count):
                    answers.append(Answer(stream))
        except (AssertionError, ConnectionError) as error:
            raise AssertionError("%d of %d answers, then the connection ended (%s)" %
                                 (len(answers), sum(n for _, n in writes), error)) from error
        return answers, stream.read(1) == b""


def request(path, *lines):
    return ("GET %s HTTP/1.1\r\nHost: 127.0.0.1\r\n%s\r\n" %
            (path, "".join(line + "\r\n" for line in lines))).encode()


def check_requests_session(stage, base, count):
    def client():
        with requests.Session() as session:
            return [(path, session.get(base + path, timeout=e2e.WAIT_SECONDS))
                    for path in (DOCUMENTS + ("/time.htm",)) * 20]

    answers, opened = count(client)
    assert opened == 1, "%d connections for %d GETs" % (opened, len(answers))
    for path, answer in answers:
        assert answer.status_code == 200, (path, answer.status_code)
        if path == "/time.htm":
            assert b"Time at server side:" in answer.content, answer.content
        else:
            assert answer.content == document(stage, path), path


def check_node_agent(stage, base, count):
    here = os.path.dirname(os.path.abspath(__file__))
    run, opened = count(lambda: subprocess.run(
        ["node", os.path.join(here, "agent_requests.mjs"), base, "100"] + list(DOCUMENTS),
        capture_output=True, text=True, timeout=60))
    assert run.returncode == 0, run.stderr
    assert opened == 1, "%d connections for 100 GETs" % opened
    answers = json.loads(run.stdout)
    assert len(answers) == 100, answers
    for answer in answers:
        body = document(stage, answer["path"])
        assert answer["status"] == 200, answer
        assert answer["sha256"] == hashlib.sha256(body).hexdigest(), answer


def check_curl(stage, base, count, artifacts):
    command = ["curl", "-sv", "--max-time", "20"]
    for n, path in enumerate(DOCUMENTS):
        command += [base + path, "-o", os.path.join(artifacts, "curl-%d" % n)]
    run, opened = count(lambda: subprocess.run(command, capture_output=True, text=True,
                                               timeout=e2e.WAIT_SECONDS))
    assert run.returncode == 0, run.stderr
    for n, path in enumerate(DOCUMENTS):
        with open(os.path.join(artifacts, "curl-%d" % n), "rb") as f:
            assert f.read() == document(stage, path), path
    reused = run.stderr.count("Re-using existing connection")
    assert reused == len(DOCUMENTS) - 1 and opened == 1, \
        "curl re-used its connection %d times; %d connections" % (reused, opened)


def check_ab(stage, base, count):
    run, opened = count(lambda: subprocess.run(
        ["ab", "-k", "-n", "200", "-c", "4", "-s", "20", base + "/readme.txt"],
        capture_output=True, text=True, timeout=60))
    assert run.returncode == 0, run.stdout + run.stderr

    def figure(name):
        match = re.search(r"^%s:\s+(\d+)" % name, run.stdout, re.MULTILINE)
        return int(match.group(1)) if match else None

    assert figure("Complete requests") == 200 and figure("Failed requests") == 0, run.stdout
    assert figure("Document Length") == len(document(stage, "/readme.txt")), run.stdout
    assert figure("Keep-Alive requests") == 200 and opened <= 4, \
        "Keep-Alive requests: %s; %d connections" % (figure("Keep-Alive requests"), opened)


def check_chromium(base, count, artifacts):
    seen, opened = count(lambda: e2e.run_browser_script(
        "browser_pictures.mjs", base, artifacts, ["/pictures.htm"], 120))
    assert seen == {"status": 200, "pictures": PICTURES, "decoded": PICTURES}, seen
    assert opened <= 6, "%d connections for a page of %d pictures" % (opened, PICTURES)


def check_pipelined(stage, port, count):
    """Three requests in one write, the last one closing: answered in order, then the end."""
    sent = (request("/readme.txt") + request("/missing.htm") +
            request("/picture.gif", "Connection: close"))
    (answers, ended), opened = count(lambda: raw_exchange(port, [(sent, 3)]))
    readme, missing, picture = answers
    assert (readme.status, readme.body) == (200, document(stage, "/readme.txt")), readme.status
    assert "connection" not in readme.headers, readme.headers
    assert missing.status == 404 and "connection" not in missing.headers, missing.headers
    assert (picture.status, picture.body) == (200, document(stage, "/picture.gif"))
    assert picture.headers.get("connection") == "close", picture.headers
    assert ended and opened == 1, (ended, opened)


def check_recorder_then_get(stage, port, count):
    """A form posted to the recorder, then a GET on the same connection: sent after the
    confirmation, and sent in the same write right behind the form's body."""
    post = (b"POST /cgi-bin/cgifrm1.exe HTTP/1.1\r\nHost: 127.0.0.1\r\n"
            b"Content-Type: application/x-www-form-urlencoded\r\nContent-Length: %d\r\n\r\n%s"
            % (len(FORM), FORM))
    get = request("/readme.txt", "Connection: close")
    for name, writes in (("after the confirmation", [(post, 1), (get, 1)]),
                         ("in one write", [(post + get, 2)])):
        (answers, ended), opened = count(lambda: raw_exchange(port, writes))
        confirmation, readme = answers
        assert confirmation.status == 200 and b"Ann.Lee@127.0.0.1" in confirmation.body, name
        assert "connection" not in confirmation.headers, (name, confirmation.headers)
        assert (readme.status, readme.body) == (200, document(stage, "/readme.txt")), name
        assert ended and opened == 1, (name, ended, opened)
    with open(os.path.join(stage, "CgiFrm1.txt"), "rb") as f:
        records = f.read().split(b"\r\n")
    assert len(records) == 3 and all(r.endswith(b" Ann.Lee@127.0.0.1") for r in records[:2]), \
        records


def run_checks(checks):
    """Runs every check, even after one fails, so that a run shows each client's figures."""
    failed = 0
    for name, check in checks:
        started = time.monotonic()
        try:
            check()
            print("passed: %s (%.1f s)" % (name, time.monotonic() - started))
        except (AssertionError, OSError, subprocess.SubprocessError, ValueError) as error:
            failed += 1
            print("FAILED: %s: %s" % (name, error))
    print("%d passed, %d failed" % (len(checks) - failed, failed))
    return failed


def main():
    args = e2e.browser_arguments_or_skip(TOOLS, [] if requests else ["python3-requests"])
    if args is None:
        return e2e.SKIPPED
    port = e2e.free_port()
    program, _ = e2e.stage_program(args.program, args.site, args.artifacts,
                                   b"[Data]\r\nPort=%d\r\n" % port)
    stage = os.path.dirname(program)
    stage_documents(stage)

    with e2e.serving_program(program, port, args.artifacts) as (taliven, _):
        base = "http://127.0.0.1:%d" % port
        count = ServerConnections(port).opened_by
        failed = run_checks([
            ("requests.Session, 100 GETs", lambda: check_requests_session(stage, base, count)),
            ("Node keep-alive agent, 100 GETs", lambda: check_node_agent(stage, base, count)),
            ("curl, several URLs", lambda: check_curl(stage, base, count, args.artifacts)),
            ("ab -k -n 200 -c 4", lambda: check_ab(stage, base, count)),
            ("Chromium, %d pictures" % PICTURES, lambda: check_chromium(base, count,
                                                                       args.artifacts)),
            ("pipelined requests", lambda: check_pipelined(stage, port, count)),
            ("recorder post, then GET", lambda: check_recorder_then_get(stage, port, count)),
        ])
        e2e.end_as_by_ctrl_c(taliven)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

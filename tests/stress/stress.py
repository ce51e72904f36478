#!/usr/bin/env python3
"""Fault and load tests of the HTTP server, against docserve (the engine alone) or the program.

Each scenario starts its own server in a fresh folder on 127.0.0.1, drives it with many clients
from this one thread (non-blocking sockets), checks that it neither crashed nor kept a descriptor,
prints its figures and stops the server by its process id. Every wait is bounded.

  stress.py churn      many requests; a random share closes mid-answer or resets
  stress.py idle       thousands of idle connections and clients sending one byte a second
  stress.py exhaust    a storm of connections against a server with 64 descriptors
  stress.py stall      a client stops reading a 100 MiB answer while others are served
  stress.py bad-input  malformed requests of every kind
  stress.py forms      form posts from concurrent clients, counted in the record file (the
                       program; skipped while it has no form recorder)
  stress.py settings-kill  the settings file written by a process killed with SIGKILL

The server is --server DOCSERVE or --program TALIVEN; a --program that does not exist skips the
scenario (exit status 77).
"""

import argparse
import os
import random
import re
import resource
import selectors
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time

SKIP = 77
HOST = "127.0.0.1"
TICKS = os.sysconf("SC_CLK_TCK")
BIG_SIZE = 100 * 1024 * 1024


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


# ---- The server under test ----------------------------------------------------------------

DOCUMENTS = {
    "index.htm": b"<html><body>home</body></html>",
    "page.txt": bytes(random.Random(1).randrange(32, 127) for _ in range(3000)),
    "mid.bin": random.Random(2).randbytes(64 * 1024),
}


class Server:
    """docserve or the program, started in a folder of its own and stopped by its process id."""

    def __init__(self, args, folder, max_files=None):
        self.folder = folder
        self.program = args.program is not None
        for name, content in DOCUMENTS.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(content)
        limit = None
        if max_files:
            limit = lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (max_files, max_files))
        if self.program:
            self.port = free_port()
            binary = os.path.join(folder, "taliven")
            shutil.copy(args.program, binary)
            with open(os.path.join(folder, "taliven.ini"), "w") as f:
                f.write("[Data]\r\nPort=%d\r\n" % self.port)
            env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
            self.process = subprocess.Popen([binary], cwd=folder, env=env, preexec_fn=limit,
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            deadline = time.monotonic() + 20
            while not can_connect(self.port):
                check(self.process.poll() is None, "the program ended at start")
                check(time.monotonic() < deadline, "the program never listened")
                time.sleep(0.05)
        else:
            self.process = subprocess.Popen([args.server, folder, "0", HOST], preexec_fn=limit,
                                            stdout=subprocess.PIPE)
            line = read_line(self.process.stdout, 10)
            match = re.search(rb"port (\d+)", line)
            check(match, "docserve did not start: %r" % line)
            self.port = int(match.group(1))
        self.pid = self.process.pid

    def descriptors(self):
        """The descriptors a connection or a file could leak. Wake-up eventfds are left out: the
        toolkit's pooled worker threads make and drop theirs on a schedule of their own."""
        return sum(1 for name in self.descriptor_names() if not name.endswith("[eventfd]"))

    def descriptor_names(self):
        """What the server's descriptors refer to, as "number=target"."""
        folder = "/proc/%d/fd" % self.pid
        names = []
        for fd in sorted(os.listdir(folder), key=int):
            try:
                names.append("%s=%s" % (fd, os.readlink(os.path.join(folder, fd))))
            except OSError:
                pass  # closed meanwhile
        return names

    def rss_kib(self):
        with open("/proc/%d/status" % self.pid) as f:
            return int(re.search(r"VmRSS:\s+(\d+)", f.read()).group(1))

    def cpu_ticks(self):
        with open("/proc/%d/stat" % self.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])  # utime + stime

    def check_alive(self):
        check(self.process.poll() is None, "the server ended (status %s)" % self.process.poll())

    def wait_for_descriptors(self, count, seconds=15):
        """Waits until the server holds at most count descriptors; lingering sockets take a
        second to go."""
        deadline = time.monotonic() + seconds
        while self.descriptors() > count and time.monotonic() < deadline:
            self.check_alive()
            time.sleep(0.05)
        now = self.descriptors()
        check(now <= count, "the server holds %d descriptors, %d at the start: %s"
              % (now, count, ", ".join(self.descriptor_names())))

    def stop(self):
        """SIGTERM, then a bounded wait: docserve must end with status 0, the program by the
        signal; anything else (a crash, a sanitizer report) fails."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
        try:
            status = self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise Failure("the server did not end on SIGTERM")
        if self.process.stdout:
            self.process.stdout.close()
        allowed = (0, -signal.SIGTERM) if self.program else (0,)
        check(status in allowed, "the server ended with status %d" % status)


def read_line(stream, seconds):
    selector = selectors.DefaultSelector()
    selector.register(stream, selectors.EVENT_READ)
    ready = selector.select(seconds)
    selector.close()
    return stream.readline() if ready else b""


def free_port():
    with socket.socket() as s:
        s.bind((HOST, 0))
        return s.getsockname()[1]


def can_connect(port):
    try:
        with socket.create_connection((HOST, port), timeout=1):
            return True
    except OSError:
        return False


def raise_own_descriptor_limit():
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    return hard


# ---- Answers ------------------------------------------------------------------------------

def parse_answer(data, head=False):
    """Returns the status code of one well-formed answer, or raises Failure: a status line,
    header lines, one decimal Content-Length and exactly that many bytes of body (none for a
    successful HEAD)."""
    end = data.find(b"\r\n\r\n")
    check(end >= 0, "an answer without an empty line: %r" % data[:200])
    lines = data[:end].split(b"\r\n")
    match = re.fullmatch(rb"HTTP/1\.[01] (\d{3}) [A-Za-z ]+", lines[0])
    check(match, "a malformed status line: %r" % lines[0])
    # A head ends with what becomes of its connection: a kept HTTP/1.0 one says keep-alive, any
    # other HTTP/1.0 one nothing (it closes); a closing HTTP/1.1 one says close, a kept one nothing.
    fate = lines[-1] if lines[-1].startswith(b"Connection: ") else None
    told = b"Connection: keep-alive" if lines[0].startswith(b"HTTP/1.0 ") else b"Connection: close"
    check(fate in (None, told), "a misplaced connection line: %r" % lines)
    lengths = [l[16:] for l in lines[1:] if l.lower().startswith(b"content-length: ")]
    check(len(lengths) == 1 and lengths[0].isdigit(), "Content-Length: %r" % lengths)
    body = data[end + 4:]
    status = int(match.group(1))
    expected = 0 if head and status == 200 else int(lengths[0])
    check(len(body) == expected, "Content-Length %s but %d bytes follow" % (lengths[0], len(body)))
    return status, body


def fetch(port, request=b"GET /index.htm HTTP/1.0\r\n\r\n", seconds=10):
    """One request on its own connection; returns the status and body, once the server closed."""
    with socket.create_connection((HOST, port), timeout=seconds) as s:
        s.sendall(request)
        return parse_answer(read_to_end(s), head=request.startswith(b"HEAD"))


def read_to_end(s):
    """What a blocking socket receives until the server closes."""
    data = b""
    while True:
        chunk = s.recv(65536)
        if not chunk:
            return data
        data += chunk


def check_serves(port, count=5):
    for _ in range(count):
        status, body = fetch(port)
        check(status == 200 and body == DOCUMENTS["index.htm"], "not served: %d" % status)


# ---- Many clients at once -----------------------------------------------------------------

class Job:
    """One client: connects, sends its request and then reads the whole answer, closes after
    the first bytes of it, or resets the connection at some point."""

    # What a client asks for: (request, expected status, expected body or None).
    REQUESTS = [
        (b"GET /index.htm HTTP/1.0\r\n\r\n", 200, DOCUMENTS["index.htm"]),
        (b"GET /page.txt HTTP/1.1\r\nHost: x\r\n\r\n", 200, DOCUMENTS["page.txt"]),
        (b"GET /mid.bin HTTP/1.0\r\n\r\n", 200, DOCUMENTS["mid.bin"]),
        (b"HEAD /page.txt HTTP/1.0\r\n\r\n", 200, b""),
        (b"GET /missing.htm HTTP/1.0\r\n\r\n", 404, None),
        (b"GET /page.txt HTTP/1.1\r\nConnection: Keep-Alive\r\n\r\n", 200, DOCUMENTS["page.txt"]),
    ]

    def __init__(self, port, rng, abort_share, seconds=20):
        self.request, self.status, self.body = rng.choice(self.REQUESTS)
        roll = rng.random()
        self.mode = "full"
        if roll < abort_share / 2:
            self.mode = "close"
            self.request = b"GET /mid.bin HTTP/1.0\r\n\r\n"
        elif roll < abort_share:
            self.mode = "reset"
            self.reset_at = rng.choice(["connect", "sent", "reading"])
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.setblocking(False)
        self.sock.connect_ex((HOST, port))
        self.data = bytearray()
        self.sent = 0
        self.deadline = time.monotonic() + seconds
        self.started = time.monotonic()

    def reset(self):
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.sock.close()

    def on_ready(self, events):
        """Advances the client; returns None while it goes on, else "ok" or a failure text."""
        if self.sent < len(self.request):
            error = self.sock.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR)
            if error:
                return "connect failed: %s" % os.strerror(error)
            if self.mode == "reset" and self.reset_at == "connect":
                self.reset()
                return "ok"
            try:
                self.sent += self.sock.send(self.request[self.sent:])
            except BlockingIOError:
                return None
            if self.sent == len(self.request) and self.mode == "reset" and self.reset_at == "sent":
                self.reset()
                return "ok"
            if self.sent == len(self.request):
                # A kept connection ends once its client has ended its sending and been answered.
                self.sock.shutdown(socket.SHUT_WR)
            return None
        try:
            chunk = self.sock.recv(65536)
        except BlockingIOError:
            return None
        except ConnectionResetError:
            self.sock.close()
            return "reset by the server"
        if chunk:
            self.data += chunk
            if self.mode == "close":
                self.sock.close()
                return "ok"
            if self.mode == "reset":
                self.reset()
                return "ok"
            return None
        self.sock.close()
        try:
            status, body = parse_answer(bytes(self.data), self.request.startswith(b"HEAD"))
        except Failure as failure:
            return str(failure)
        if status != self.status or (self.body is not None and body != self.body):
            return "%r answered %d with %d bytes" % (self.request[:30], status, len(body))
        return "ok"

    def wants_write(self):
        return self.sent < len(self.request)


def run_jobs(make_job, total, concurrency, on_progress=None):
    """Runs total clients, concurrency at a time; returns the outcomes counted and the longest
    time a client took. A client that takes longer than its deadline is a failure."""
    selector = selectors.DefaultSelector()
    outcomes = {}
    started = done = 0
    longest = 0.0
    active = {}

    def start_one():
        nonlocal started
        job = make_job()
        started += 1
        active[job.sock.fileno()] = job
        selector.register(job.sock, selectors.EVENT_WRITE, job)

    while done < total:
        while started < total and len(active) < concurrency:
            start_one()
        for key, events in selector.select(1.0):
            job = key.data
            result = job.on_ready(events)
            if result is None:
                if not job.wants_write():
                    selector.modify(job.sock, selectors.EVENT_READ, job)
                continue
            selector.unregister(key.fileobj)
            del active[key.fd]
            outcomes[(job.mode, result)] = outcomes.get((job.mode, result), 0) + 1
            longest = max(longest, time.monotonic() - job.started)
            done += 1
            if on_progress:
                on_progress(done)
        now = time.monotonic()
        for fd, job in list(active.items()):
            if now > job.deadline:
                selector.unregister(job.sock)
                job.sock.close()
                del active[fd]
                outcomes[(job.mode, "no answer in time")] = outcomes.get(
                    (job.mode, "no answer in time"), 0) + 1
                done += 1
    selector.close()
    return outcomes, longest


def check_outcomes(outcomes):
    failures = {k: v for k, v in outcomes.items() if k[1] != "ok"}
    check(not failures, "failed clients: %s" % failures)


# ---- Scenarios ----------------------------------------------------------------------------

def churn(args, folder):
    server = Server(args, folder)
    try:
        check_serves(server.port, 1)  # the first answers allocate what every later one reuses
        descriptors = server.descriptors()
        rng = random.Random(args.seed)
        warm = max(1, args.requests // 5)
        rss = {}

        def progress(done):
            if done in (warm, args.requests):
                rss[done] = server.rss_kib()

        begin = time.monotonic()
        outcomes, longest = run_jobs(lambda: Job(server.port, rng, args.abort_share),
                                     args.requests, args.clients, progress)
        seconds = time.monotonic() - begin
        server.check_alive()
        check_outcomes(outcomes)
        counts = {}
        for (mode, _), n in outcomes.items():
            counts[mode] = counts.get(mode, 0) + n
        server.wait_for_descriptors(descriptors)
        growth = rss[args.requests] - rss[warm]
        print("churn: %d requests from %d concurrent clients in %.1f s (%.0f/s), longest %.2f s; "
              "%s; descriptors back to %d; RSS %d KiB after warm-up, %d KiB at the end (%+d KiB)"
              % (args.requests, args.clients, seconds, args.requests / seconds, longest,
                 ", ".join("%s %d" % kv for kv in sorted(counts.items())), descriptors,
                 rss[warm], rss[args.requests], growth))
        if args.rss_growth_kib is not None:
            check(growth <= args.rss_growth_kib, "RSS grew by %d KiB after warm-up" % growth)
        check_serves(server.port)
    finally:
        server.stop()


def idle(args, folder):
    hard = raise_own_descriptor_limit()
    check(hard > args.idle + 200, "this process may open only %d descriptors" % hard)
    server = Server(args, folder)
    held = []
    try:
        descriptors = server.descriptors()
        # The idle connections, a batch at a time; every tenth has sent half a request line.
        selector = selectors.DefaultSelector()
        deadline = time.monotonic() + 60
        for start in range(0, args.idle, 500):
            batch = []
            for _ in range(start, min(args.idle, start + 500)):
                s = socket.socket()
                s.setblocking(False)
                s.connect_ex((HOST, server.port))
                selector.register(s, selectors.EVENT_WRITE)
                batch.append(s)
            pending = len(batch)
            while pending:
                check(time.monotonic() < deadline, "idle connections not established")
                for key, _ in selector.select(1.0):
                    selector.unregister(key.fileobj)
                    pending -= 1
            for i, s in enumerate(batch):
                check(s.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR) == 0, "connect failed")
                if i % 10 == 0:
                    s.send(b"GET /ind")
            held += batch
        selector.close()

        # Slow clients send one byte a second while others are served.
        slow = [socket.create_connection((HOST, server.port)) for _ in range(args.slow)]
        slow_request = b"GET /index.htm HTTP/1.0\r\n\r\n"
        rng = random.Random(args.seed)
        longest = 0.0
        served = 0
        begin = time.monotonic()
        for second in range(args.seconds):
            for s in slow:
                if second < len(slow_request):
                    s.send(slow_request[second:second + 1])
            next_second = begin + second + 1
            while time.monotonic() < next_second:
                outcomes, took = run_jobs(lambda: Job(server.port, rng, 0.0), 10, 10)
                check_outcomes(outcomes)
                longest = max(longest, took)
                served += 10
        server.check_alive()
        if args.seconds >= len(slow_request):
            for s in slow:
                s.settimeout(10)
                status, body = parse_answer(read_to_end(s))
                check(status == 200 and body == DOCUMENTS["index.htm"], "slow client not served")
        held_by_server = server.descriptors() - descriptors
        print("idle: %d idle connections (the server holds %d more descriptors), %d slow clients "
              "sending a byte a second for %d s; meanwhile %d requests served, longest %.3f s"
              % (args.idle, held_by_server, args.slow, args.seconds, served, longest))
        check(held_by_server >= args.idle, "idle connections were dropped")
        for s in held + slow:
            s.close()
        held = []
        server.wait_for_descriptors(descriptors, 30)
        check_serves(server.port)
    finally:
        for s in held:
            s.close()
        server.stop()


def exhaust(args, folder):
    raise_own_descriptor_limit()
    server = Server(args, folder, max_files=64)
    sockets = []
    try:
        check_serves(server.port, 1)
        descriptors = server.descriptors()
        # The storm: every attempt stays open until the end, half of them idle and half with a
        # request, so that the server runs out of descriptors and must shed connections.
        selector = selectors.DefaultSelector()
        for i in range(args.attempts):
            s = socket.socket()
            s.setblocking(False)
            s.connect_ex((HOST, server.port))
            sockets.append(s)
            if i % 2:
                selector.register(s, selectors.EVENT_WRITE)
        answered = refused = 0
        pending = len(selector.get_map())
        deadline = time.monotonic() + 20
        while pending and time.monotonic() < deadline:
            for key, events in selector.select(0.5):
                s = key.fileobj
                if events & selectors.EVENT_WRITE:
                    try:
                        s.send(b"GET /index.htm HTTP/1.0\r\n\r\n")
                        selector.modify(s, selectors.EVENT_READ)
                        continue
                    except OSError:
                        refused += 1
                else:
                    try:
                        data = s.recv(65536)
                    except OSError:
                        data = b""
                    if data:
                        answered += 1
                    else:
                        refused += 1
                selector.unregister(s)
                pending -= 1
        selector.close()
        server.check_alive()
        for s in sockets:
            s.close()
        sockets = []
        server.wait_for_descriptors(descriptors, 30)
        before = server.cpu_ticks()
        time.sleep(args.quiet)  # the window measured, not a wait for an event
        used = server.cpu_ticks() - before
        print("exhaust: %d attempts against 64 descriptors: %d answered, %d shed or refused, %d "
              "still waiting; then %d ms of CPU time in %d quiet seconds"
              % (args.attempts, answered, refused, pending, used * 1000 // TICKS, args.quiet))
        check(used * 1000 // TICKS <= 20 * args.quiet, "the server is busy while nothing happens")
        check_serves(server.port, 20)
    finally:
        for s in sockets:
            s.close()
        server.stop()


def stall(args, folder):
    server = Server(args, folder)
    with open(os.path.join(folder, "big.bin"), "wb") as f:
        f.truncate(BIG_SIZE)
    stalled = []
    try:
        check_serves(server.port, 1)
        descriptors = server.descriptors()
        rss_before = server.rss_kib()
        for _ in range(2):
            s = socket.create_connection((HOST, server.port), timeout=10)
            s.sendall(b"GET /big.bin HTTP/1.0\r\n\r\n")
            check(len(s.recv(65536)) > 0, "the big answer did not start")
            stalled.append(s)  # and never read again
        rng = random.Random(args.seed)
        begin = time.monotonic()
        outcomes, longest = run_jobs(lambda: Job(server.port, rng, 0.0), args.requests, 10)
        seconds = time.monotonic() - begin
        check_outcomes(outcomes)
        rss_after = server.rss_kib()
        print("stall: two clients stopped reading a 100 MiB answer; meanwhile %d requests in "
              "%.1f s, longest %.3f s; RSS %d KiB before, %d KiB after"
              % (args.requests, seconds, longest, rss_before, rss_after))
        check(rss_after - rss_before < 32 * 1024, "the server holds the answer in memory")
        # One stalled client goes with its unread data; the other, its socket and its document,
        # is still there at the stop, which must not wait for it beyond the linger time-out.
        stalled.pop().close()
        server.wait_for_descriptors(descriptors + 2)
        stop_begin = time.monotonic()
        server.stop()
        print("stall: stopped in %.2f s with a stalled client" % (time.monotonic() - stop_begin))
    finally:
        for s in stalled:
            s.close()
        server.stop()


# Malformed requests: (name, bytes, expected status or None for any answer or a close).
BAD_INPUT = [
    ("a header line of 1 MiB",
     b"GET /index.htm HTTP/1.0\r\nX-Big: " + b"a" * (1 << 20) + b"\r\n\r\n", 200),
    # A head past 64 KiB is refused.
    ("100,000 header lines",
     b"GET /index.htm HTTP/1.0\r\n" + b"X-Line: 1\r\n" * 100000 + b"\r\n", 404),
    ("a NUL byte in the path", b"GET /index\0.htm HTTP/1.0\r\n\r\n", 404),
    ("NUL bytes only", b"\0" * 4096 + b"\r\n\r\n", 404),
    ("bare CRs in the request line", b"GET /index.htm HTTP/1.0\rHost: x\r\rX: y\r\n\r\n", 200),
    ("bare CRs only", b"\r" * 100000, None),
    ("invalid escapes", b"GET /%zz%4%%41%2%%%00%ff%G1 HTTP/1.0\r\n\r\n", 404),
    ("escapes leading out of the folder",
     b"GET /%2e%2e/%2E%2e/%2e%2e/etc/passwd HTTP/1.0\r\n\r\n", 404),
    ("a request line of blanks", b" " * 100000 + b"\r\n\r\n", 404),
    ("a request line of 1 MiB without an end", b"G" * (1 << 20), None),
    ("100,000 empty lines", b"\n" * 100000, 404),
    ("Content-Length -1", b"POST /index.htm HTTP/1.0\r\nContent-Length: -1\r\n\r\nabc", 404),
    ("Content-Length 99999999999",
     b"POST /index.htm HTTP/1.0\r\nContent-Length: 99999999999\r\n\r\nabc", 404),
    ("Content-Length $FFFFFFFF",
     b"POST /index.htm HTTP/1.0\r\nContent-Length: $FFFFFFFF\r\n\r\nabc", 404),
    ("a body with a GET",
     b"GET /index.htm HTTP/1.0\r\nContent-Length: 5\r\n\r\n" + b"x" * 100000, 200),
    ("1,000 requests on one connection", b"GET /index.htm HTTP/1.0\r\n\r\n" * 1000, 200),
    ("random bytes", random.Random(3).randbytes(256 * 1024), None),
]

# What only the program's form recorder sees: declared lengths it cannot take.
BAD_FORMS = [
    ("a form with Content-Length %s" % length.decode(),
     b"POST /cgi-bin/cgifrm1.exe HTTP/1.0\r\nContent-Length: " + length + b"\r\n\r\nFirstName=A",
     None)
    for length in (b"-1", b"99999999999", b"$FFFFFFFF", b"2147483647", b"$7FFFFFFF", b"0")
]


def exchange_bad(port, request, seconds=20):
    """Sends the bytes, then ends the sending side, reading meanwhile; returns what came back
    before the server closed. A reset counts as a close."""
    s = socket.create_connection((HOST, port), timeout=seconds)
    s.setblocking(False)
    data = b""
    sent = 0
    closed = False
    deadline = time.monotonic() + seconds
    selector = selectors.DefaultSelector()
    selector.register(s, selectors.EVENT_READ | selectors.EVENT_WRITE)
    try:
        while not closed:
            check(time.monotonic() < deadline, "neither answered nor closed")
            for _, events in selector.select(1.0):
                if events & selectors.EVENT_WRITE:
                    try:
                        sent += s.send(request[sent:sent + 65536])
                    except BlockingIOError:
                        pass
                    except OSError:
                        sent = len(request)  # the server closed; what it sent is still read
                    if sent >= len(request):
                        try:
                            s.shutdown(socket.SHUT_WR)
                        except OSError:
                            pass
                        selector.modify(s, selectors.EVENT_READ)
                if events & selectors.EVENT_READ:
                    try:
                        chunk = s.recv(65536)
                    except BlockingIOError:
                        continue
                    except ConnectionResetError:
                        chunk = b""
                    if chunk:
                        data += chunk
                    else:
                        closed = True
    finally:
        selector.close()
        s.close()
    return data


def bad_input(args, folder):
    server = Server(args, folder)
    cases = BAD_INPUT + (BAD_FORMS if server.program else [])
    try:
        check_serves(server.port, 1)
        descriptors = server.descriptors()
        bystander = socket.create_connection((HOST, server.port), timeout=10)
        for name, request, expected in cases:
            data = exchange_bad(server.port, request)
            outcome = "closed without an answer"
            if data:
                status, _ = parse_answer(data)  # one answer, however many requests came
                outcome = "answered %d" % status
                if expected is not None:
                    check(status == expected, "%s: answered %d, not %d" % (name, status, expected))
            else:
                check(expected is None, "%s: closed without an answer" % name)
            server.check_alive()
            check_serves(server.port, 1)
            print("bad input: %s: %s" % (name, outcome))
        bystander.sendall(b"GET /index.htm HTTP/1.0\r\n\r\n")
        data = read_to_end(bystander)
        bystander.close()
        check(parse_answer(data)[0] == 200, "the bystander was not served")
        server.wait_for_descriptors(descriptors)
    finally:
        server.stop()


def forms(args, folder):
    server = Server(args, folder)
    try:
        descriptors = server.descriptors()
        body = b"FirstName=Probe&LastName=Probe"
        status, _ = fetch(server.port, b"POST /cgi-bin/cgifrm1.exe HTTP/1.0\r\nContent-Length: "
                          b"%d\r\n\r\n%s" % (len(body), body))
        if status == 404:
            print("skipped: the program has no form recorder")
            return SKIP
        counter = iter(range(args.posts))

        class FormJob(Job):
            def __init__(self):
                super().__init__(server.port, random.Random(), 0.0)
                self.number = next(counter)
                body = b"FirstName=F%d&LastName=L%%26%d" % (self.number, self.number)
                self.request = (b"POST /cgi-bin/cgifrm1.exe HTTP/1.0\r\nContent-Type: "
                                b"application/x-www-form-urlencoded\r\nContent-Length: %d\r\n\r\n"
                                % len(body) + body)
                self.status = 200
                self.body = None

        begin = time.monotonic()
        outcomes, longest = run_jobs(FormJob, args.posts, args.clients)
        seconds = time.monotonic() - begin
        check_outcomes(outcomes)
        with open(os.path.join(folder, "CgiFrm1.txt"), "rb") as f:
            records = f.read().split(b"\r\n")
        check(records[-1] == b"", "the record file does not end with CR LF")
        check(re.fullmatch(rb"\d{8} \d{6} Probe\.Probe@127\.0\.0\.1", records[0]),
              "the first record is not the probe's: %r" % records[0])
        numbers = []
        for record in records[1:-1]:
            match = re.fullmatch(rb"\d{8} \d{6} F(\d+)\.L&(\d+)@127\.0\.0\.1", record)
            check(match and match.group(1) == match.group(2), "a broken record: %r" % record)
            numbers.append(int(match.group(1)))
        check(sorted(numbers) == list(range(args.posts)),
              "%d records for %d posts" % (len(numbers), args.posts))
        server.wait_for_descriptors(descriptors)
        print("forms: %d posts from %d concurrent clients in %.1f s, longest %.2f s: "
              "exactly %d intact records" % (args.posts, args.clients, seconds, longest,
                                             len(numbers)))
    finally:
        server.stop()


def settings_kill(args, folder):
    path = os.path.join(folder, "taliven.ini")
    rng = random.Random(args.seed)
    generation = 0
    moved_on = 0
    for _ in range(args.kills):
        writer = subprocess.Popen([args.writer, "write", path])
        time.sleep(rng.uniform(0.002, 0.05))  # a random moment to kill it at
        writer.kill()
        writer.wait()
        result = subprocess.run([args.writer, "check", path], capture_output=True, timeout=10)
        check(result.returncode == 0, "after a kill: %s" % result.stdout.decode())
        now = int(result.stdout)
        check(now >= generation, "the settings went back from %d to %d" % (generation, now))
        moved_on += now > generation
        generation = now
    leftovers = [n for n in os.listdir(folder) if n != "taliven.ini"]
    print("settings-kill: %d writers killed with SIGKILL; the file always held one whole state "
          "(generation %d at the end, %d kills after progress); %d temporary files left behind"
          % (args.kills, generation, moved_on, len(leftovers)))


SCENARIOS = {
    "churn": churn, "idle": idle, "exhaust": exhaust, "stall": stall, "bad-input": bad_input,
    "forms": forms, "settings-kill": settings_kill,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    parser.add_argument("--server", help="the docserve binary")
    parser.add_argument("--program", help="the taliven binary (skipped when it does not exist)")
    parser.add_argument("--writer", help="the settings_writer binary")
    parser.add_argument("--requests", type=int, default=20000)
    parser.add_argument("--clients", type=int, default=50)
    parser.add_argument("--abort-share", type=float, default=0.3)
    parser.add_argument("--rss-growth-kib", type=int, help="fail when RSS grows more after warm-up")
    parser.add_argument("--idle", type=int, default=500)
    parser.add_argument("--slow", type=int, default=5)
    parser.add_argument("--seconds", type=int, default=3)
    parser.add_argument("--attempts", type=int, default=1000)
    parser.add_argument("--quiet", type=int, default=5)
    parser.add_argument("--posts", type=int, default=1000)
    parser.add_argument("--kills", type=int, default=100)
    parser.add_argument("--seed", type=int, default=9)
    args = parser.parse_args()
    if args.program is not None and not os.path.exists(args.program):
        print("skipped: the program %s was not built" % args.program)
        return SKIP
    if args.scenario == "forms" and args.program is None:
        print("skipped: the form recorder needs the program")
        return SKIP
    if args.scenario == "settings-kill":
        if args.writer is None:
            parser.error("--writer is needed")
    elif args.server is None and args.program is None:
        parser.error("--server or --program is needed")
    folder = tempfile.mkdtemp(prefix="taliven-stress-")
    try:
        return SCENARIOS[args.scenario](args, folder) or 0
    except Failure as failure:
        print("FAILED: %s" % failure)
        return 1
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

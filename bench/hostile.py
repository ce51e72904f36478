#!/usr/bin/env python3
"""Figures for hostile and unusual clients, on 127.0.0.1 only. Each measurement starts its own
server (tests/stress/stress.py's Server) in a fresh folder and stops it by its process id.

  hostile.py header-flood    --server DOCSERVE   RSS while one connection sends 300 MB of headers
  hostile.py held-heads      --server DOCSERVE --program TALIVEN (either or both)
                                                 RSS while 500 connections hold a head just under
                                                 the bound, of 1-, 15-, 16- and 200-byte lines
  hostile.py recorder-heads  --program TALIVEN   RSS while 300 connections hold a recorder POST
                                                 head (Content-Length 65536 and 1048576)
  hostile.py slow-form       --program TALIVEN   worst time-page latency while a 64 KiB form body
                                                 arrives in 2 KiB pieces every 10 ms
  hostile.py trickled-forms --program TALIVEN   one client, then four at once, each post a
                                                 64 KiB form body in 4,096 pieces of 16 bytes,
                                                 1 ms apart: the program's CPU time and log
                                                 bytes per post (the log's with
                                                 build/release/bench/logging_taliven), and the
                                                 worst latency of a 100-byte document meanwhile
  hostile.py growing-file    --server DOCSERVE   body bytes of a 30 MB file that grows by 1 MB
                                                 during the transfer
  hostile.py silent  --server DOCSERVE and/or --program TALIVEN
                                                 when 1,000 connections that never send a byte
                                                 are closed (the idle time-out, 60 s), and the
                                                 server's descriptors before, with them, after
  hostile.py all --server DOCSERVE --program TALIVEN
"""

import argparse
import os
import select
import selectors
import socket
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "stress"))
import stress  # noqa: E402

HOST = stress.HOST
MB = 1000 * 1000


def settle_rss(server, seconds=1.0):
    time.sleep(seconds)
    return server.rss_kib()


def header_flood(args, total=300 * MB):
    """One connection sends a request line, then header lines without end."""
    with tempfile.TemporaryDirectory() as folder:
        server = stress.Server(argparse.Namespace(program=None, server=args.server), folder)
        try:
            before = settle_rss(server)
            peak = before
            line = b"X-Line: " + b"x" * 90 + b"\r\n"  # 100 bytes
            chunk = line * 10000
            s = socket.create_connection((HOST, server.port))
            s.sendall(b"GET /index.htm HTTP/1.0\r\n")
            sent = 0
            ended = "all sent"
            next_sample = time.monotonic()
            while sent < total:
                try:
                    sent += s.send(chunk)
                except OSError as e:
                    ended = "the server closed after %.2f MB (%s)" % (sent / MB, e.strerror)
                    break
                if time.monotonic() >= next_sample:
                    peak = max(peak, server.rss_kib())
                    next_sample = time.monotonic() + 0.05
            peak = max(peak, server.rss_kib())
            s.close()
            print("header-flood: docserve RSS %d KiB before, peak %d KiB while %.0f MB of header "
                  "lines were offered on one connection; %s" % (before, peak, total / MB, ended))
        finally:
            server.stop()


# What the head bound counts for each stored header line beyond its bytes (the engine's
# kHeaderLineCost); --line-cost 0 gives the heads that a server counting bytes alone takes.
LINE_COST = 64
HEAD_BOUND = 65536


def server_queued_bytes(port):
    """Bytes that have arrived for the server's connections on port and that it has not read."""
    total = 0
    with open("/proc/net/tcp") as f:
        for row in f.readlines()[1:]:
            fields = row.split()
            if fields[1].endswith(":%04X" % port) and fields[3] == "01":
                total += int(fields[4].split(":")[1], 16)
    return total


def held_heads(args, clients=500, lengths=(1, 15, 16, 200)):
    """Connections that each send a head as large as the bound allows, without its empty line,
    and then wait. Lines end in LF alone, the cheapest a line can be counted."""
    request_line = b"GET /index.htm HTTP/1.0\r\n"
    servers = []
    if args.server:
        servers.append(("docserve", argparse.Namespace(program=None, server=args.server)))
    if args.program:
        servers.append(("program", argparse.Namespace(program=args.program, server=None)))
    for name, chosen in servers:
        for length in lengths:
            line = b"x" * length + b"\n"
            # Room is left for the empty line that would end the head.
            count = (HEAD_BOUND - len(request_line) - 2) // (len(line) + args.line_cost)
            head = request_line + line * count
            with tempfile.TemporaryDirectory() as folder:
                server = stress.Server(chosen, folder)
                try:
                    idle = settle_rss(server, 2.0)
                    held = []
                    for _ in range(clients):
                        s = socket.create_connection((HOST, server.port))
                        s.sendall(head)
                        held.append(s)
                    deadline = time.monotonic() + 120
                    while server_queued_bytes(server.port) and time.monotonic() < deadline:
                        time.sleep(0.2)
                    rss = settle_rss(server, 1.0)
                    # A refused head is answered and closed: its socket turns readable.
                    refused = len(select.select(held, [], [], 0)[0])
                    for s in held:
                        s.close()
                    print("held-heads: %s RSS %d KiB idle, %d KiB while %d connections hold a "
                          "head of %d lines of %d bytes (%d bytes, line cost %d): %.1f MB more, "
                          "%.1f KiB per connection; %d refused"
                          % (name, idle, rss, clients, count, length, len(head), args.line_cost,
                             (rss - idle) * 1024 / MB, (rss - idle) / clients, refused))
                finally:
                    server.stop()


def recorder_heads(args, lengths=(65536, 1048576), clients=300):
    """Connections that send a recorder POST head and then nothing."""
    for length in lengths:
        with tempfile.TemporaryDirectory() as folder:
            server = stress.Server(argparse.Namespace(program=args.program, server=None), folder)
            try:
                before = settle_rss(server, 2.0)
                head = ("POST /cgi-bin/cgifrm1.exe HTTP/1.0\r\nContent-Length: %d\r\n\r\n"
                        % length).encode()
                held = []
                for _ in range(clients):
                    s = socket.create_connection((HOST, server.port))
                    s.sendall(head)
                    held.append(s)
                after = settle_rss(server, 2.0)
                open_count = server.descriptors()
                for s in held:
                    s.close()
                print("recorder-heads: program RSS %d KiB before, %d KiB while %d connections "
                      "hold a POST head with Content-Length %d (%d descriptors)"
                      % (before, after, clients, length, open_count))
            finally:
                server.stop()


def time_page_once(port):
    started = time.monotonic()
    with socket.create_connection((HOST, port), timeout=10) as s:
        s.sendall(b"GET /time.htm HTTP/1.0\r\n\r\n")
        while s.recv(65536):
            pass
    return time.monotonic() - started


def worst_time_page(port, seconds):
    """Asks for the time page again and again for the given time; the worst latency and count."""
    worst, count = 0.0, 0
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        worst = max(worst, time_page_once(port))
        count += 1
    return worst, count


def post_slowly(port, size, piece, interval, meanwhile=lambda: None):
    """Posts a form body of size bytes in pieces; calls meanwhile between them. Returns the
    status line of the answer."""
    body = b"FirstName=Slow&LastName=Form&pad="
    body += b"a" * (size - len(body))
    poster = socket.create_connection((HOST, port))
    poster.sendall(b"POST /cgi-bin/cgifrm1.exe HTTP/1.0\r\nContent-Length: %d\r\n\r\n" % size)
    sent = 0
    next_piece = time.monotonic()
    while sent < size:
        if time.monotonic() >= next_piece:
            poster.sendall(body[sent:sent + piece])
            sent += piece
            next_piece += interval
        meanwhile()
        time.sleep(max(0.0, min(0.001, next_piece - time.monotonic())))
    poster.settimeout(10)
    answer = b""
    while True:
        chunk = poster.recv(65536)
        if not chunk:
            break
        answer += chunk
    poster.close()
    return answer.split(b"\r\n")[0]


def slow_form(args, size=65536, piece=2048, interval=0.010):
    """A form body in pieces while another client asks for the time page again and again; the
    time page without the form first, for the machine's own noise, and the program's CPU time
    for the form alone. Wall-clock latencies need an idle machine."""
    with tempfile.TemporaryDirectory() as folder:
        server = stress.Server(argparse.Namespace(program=args.program, server=None), folder)
        try:
            if args.nice is not None:
                # On a busy machine the scheduler's delays hide the program's own.
                os.setpriority(os.PRIO_PROCESS, server.pid, args.nice)
            duration = size / piece * interval
            quiet_worst, quiet_count = worst_time_page(server.port, duration)
            ticks_before = server.cpu_ticks()
            post_slowly(server.port, size, piece, interval)
            time.sleep(0.2)  # the display shows the last lines within 40 ms
            cpu_ms = (server.cpu_ticks() - ticks_before) * 1000 / stress.TICKS
            latencies = []
            status = post_slowly(server.port, size, piece, interval,
                                 lambda: latencies.append(time_page_once(server.port)))
            print("slow-form: worst time-page latency %.1f ms over %d requests while a %d-byte "
                  "form body arrived in %d-byte pieces every %.0f ms (%.1f ms over %d requests "
                  "without it); the program's CPU time for the form alone %.0f ms; answered %r"
                  % (max(latencies) * 1000, len(latencies), size, piece, interval * 1000,
                     quiet_worst * 1000, quiet_count, cpu_ms, status))
        finally:
            server.stop()


def trickle_form(port, size, piece, interval, statuses):
    """Posts a form body of size bytes, each piece in a segment of its own at its own time;
    appends the answer's status line to statuses."""
    body = b"FirstName=Slow&LastName=Form&pad="
    body += b"a" * (size - len(body))
    with socket.create_connection((HOST, port), timeout=60) as s:
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        s.sendall(b"POST /cgi-bin/cgifrm1.exe HTTP/1.0\r\nContent-Length: %d\r\n\r\n" % size)
        due = time.monotonic()
        for start in range(0, size, piece):
            s.sendall(body[start:start + piece])
            due += interval
            time.sleep(max(0.0, due - time.monotonic()))
        answer = b""
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            answer += chunk
    statuses.append(answer.split(b"\r\n")[0].decode())


def small_get_once(port):
    started = time.monotonic()
    with socket.create_connection((HOST, port), timeout=60) as s:
        s.sendall(b"GET /small.txt HTTP/1.0\r\n\r\n")
        while s.recv(65536):
            pass
    return time.monotonic() - started


def trickle_forms(port, senders, size, piece, interval, probe_every=None):
    """Posts from several clients at once; with probe_every, asks for the small document at that
    pace meanwhile. Returns the answers' status lines and the latencies."""
    statuses, latencies = [], []
    threads = [threading.Thread(target=trickle_form, args=(port, size, piece, interval, statuses))
               for _ in range(senders)]
    for thread in threads:
        thread.start()
    while probe_every is not None and any(thread.is_alive() for thread in threads):
        latencies.append(small_get_once(port))
        time.sleep(probe_every)
    for thread in threads:
        thread.join(120)
    return statuses, latencies


def log_size(folder):
    try:
        return os.path.getsize(os.path.join(folder, "taliven.log"))
    except FileNotFoundError:
        return None


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def trickled_forms(args, senders=4, size=65536, piece=16, interval=0.001, probe_every=0.005):
    """Form bodies that trickle in: one alone and then several at once, for the program's CPU
    time and log bytes per post, then several again with a 100-byte document asked for every
    5 ms, for its worst latency; the document alone first, for the machine's own noise.
    Wall-clock latencies need an idle machine."""
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "small.txt"), "wb") as f:
            f.write(b"s" * 100)
        server = stress.Server(argparse.Namespace(program=args.program, server=None), folder)
        try:
            if args.nice is not None:
                os.setpriority(os.PRIO_PROCESS, server.pid, args.nice)
            quiet = []
            end = time.monotonic() + 2.0
            while time.monotonic() < end:
                quiet.append(small_get_once(server.port))
                time.sleep(probe_every)
            ticks_before = server.cpu_ticks()
            statuses, _ = trickle_forms(server.port, 1, size, piece, interval)
            time.sleep(0.5)
            alone_ms = (server.cpu_ticks() - ticks_before) * 1000 / stress.TICKS
            log_before = log_size(folder)
            ticks_before = server.cpu_ticks()
            started = time.monotonic()
            more, _ = trickle_forms(server.port, senders, size, piece, interval)
            statuses += more
            took = time.monotonic() - started
            time.sleep(0.5)  # the display and the log get the last lines within 250 ms
            cpu_ms = (server.cpu_ticks() - ticks_before) * 1000 / stress.TICKS
            log_after = log_size(folder)
            logged = ("%.0f log bytes per post" % ((log_after - log_before) / senders)
                      if log_before is not None else "no log")
            more, latencies = trickle_forms(server.port, senders, size, piece, interval,
                                            probe_every)
            statuses += more
            print("trickled-forms: %d clients each posted %d bytes in %d-byte pieces %.0f ms "
                  "apart (%.1f s for all): the program's CPU time %.0f ms per post (%.0f ms for "
                  "one post alone), %s; latency of a 100-byte document meanwhile %.1f ms worst, "
                  "%.1f ms 99th percentile, over %d requests (%.1f ms and %.1f ms over %d "
                  "without the posts); answers %s"
                  % (senders, size, piece, interval * 1000, took, cpu_ms / senders, alone_ms,
                     logged, max(latencies) * 1000, percentile(latencies, 0.99) * 1000,
                     len(latencies), max(quiet) * 1000, percentile(quiet, 0.99) * 1000,
                     len(quiet), sorted(set(statuses))))
        finally:
            server.stop()


def growing_file(args, size=30 * MB, growth=1 * MB):
    """A document that grows after its answer has begun."""
    with tempfile.TemporaryDirectory() as folder:
        server = stress.Server(argparse.Namespace(program=None, server=args.server), folder)
        try:
            path = os.path.join(folder, "growing.bin")
            with open(path, "wb") as f:
                f.write(b"g" * size)
            s = socket.create_connection((HOST, server.port), timeout=20)
            s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 65536)
            s.sendall(b"GET /growing.bin HTTP/1.0\r\n\r\n")
            data = s.recv(65536)
            with open(path, "ab") as f:
                f.write(b"G" * growth)
            while True:
                chunk = s.recv(1 << 20)
                if not chunk:
                    break
                data += chunk
            s.close()
            head, _, body = data.partition(b"\r\n\r\n")
            length = [l for l in head.split(b"\r\n") if l.lower().startswith(b"content-length:")]
            print("growing-file: %s, %d body bytes sent for a %d-byte file grown by %d bytes "
                  "during the transfer" % (length[0].decode(), len(body), size, growth))
        finally:
            server.stop()


def silent(args, clients=1000, limit=75.0):
    """Connections that never send a byte, to docserve and to the program: when the server has
    closed each (seen by the client, from its connect), and the descriptors it holds."""
    for label, namespace in (("docserve", argparse.Namespace(program=None, server=args.server)),
                             ("program", argparse.Namespace(program=args.program, server=None))):
        if not (namespace.server or namespace.program):
            continue
        with tempfile.TemporaryDirectory() as folder:
            server = stress.Server(namespace, folder)
            selector = selectors.DefaultSelector()
            opened = {}
            try:
                time.sleep(1.0)
                before = server.descriptors()
                for _ in range(clients):
                    s = socket.create_connection((HOST, server.port))
                    s.setblocking(False)
                    selector.register(s, selectors.EVENT_READ)
                    opened[s] = time.monotonic()
                time.sleep(1.0)
                held = server.descriptors()
                closed_after, answered = [], 0
                deadline = time.monotonic() + limit
                while opened and time.monotonic() < deadline:
                    for key, _ in selector.select(0.5):
                        s = key.fileobj
                        try:
                            answered += 1 if s.recv(65536) else 0
                        except OSError:
                            pass  # a reset ends it as well
                        closed_after.append(time.monotonic() - opened.pop(s))
                        selector.unregister(s)
                        s.close()
                time.sleep(1.0)  # a closed socket may linger a moment in the server
                after = server.descriptors()
                first, last = (min(closed_after), max(closed_after)) if closed_after else (0, 0)
                print("silent: %s closed %d of %d silent connections %.2f to %.2f s after each "
                      "connected (%d with bytes before the end); descriptors %d before, %d with "
                      "them, %d after" % (label, len(closed_after), clients, first, last,
                                          answered, before, held, after))
            finally:
                for s in opened:
                    s.close()
                selector.close()
                server.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("measurement", choices=["header-flood", "held-heads", "recorder-heads",
                                                "slow-form", "trickled-forms", "growing-file",
                                                "silent", "all"])
    parser.add_argument("--server", help="docserve")
    parser.add_argument("--program", help="taliven")
    parser.add_argument("--line-cost", type=int, default=LINE_COST,
                        help="held-heads: what the bound counts per header line beyond its "
                        "bytes (default %(default)s; 0 for a server that counts bytes alone)")
    parser.add_argument("--nice", type=int, help="slow-form, trickled-forms: the program's nice "
                        "value (below 0 needs root), to judge latency on a busy machine")
    args = parser.parse_args()
    stress.raise_own_descriptor_limit()
    engine = {"header-flood": header_flood, "growing-file": growing_file}
    program = {"recorder-heads": recorder_heads, "slow-form": slow_form,
               "trickled-forms": trickled_forms}
    either = {"held-heads": held_heads, "silent": silent}  # run against each server given
    every = {**engine, **either, **program}
    chosen = every if args.measurement == "all" else {args.measurement: every[args.measurement]}
    for name, run in chosen.items():
        if name in either:
            needed, option = args.server or args.program, "--server or --program"
        elif name in engine:
            needed, option = args.server, "--server"
        else:
            needed, option = args.program, "--program"
        if not needed:
            sys.exit("%s needs %s" % (name, option))
        run(args)


if __name__ == "__main__":
    main()

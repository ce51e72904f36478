#!/usr/bin/env python3
"""The comparison behind bench/compare.sh: starts the servers, loads them, prints the table.

Every server runs on its own port of 127.0.0.1, pinned to CPU 1; the load tools run on CPU 0.
Every process started here is stopped by its PID, also when the run is interrupted.
"""
import argparse
import datetime
import json
import os
import pathlib
import re
import resource
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

SERVER_CPU = "1"
LOAD_CPU = "0"
SMALL, PICTURE, LARGE = "index.htm", "pic.jpg", "big.bin"
LARGE_SIZE = 100 * 1024 * 1024
HELD_CONNECTIONS = 10000
KEEP_ALIVE_REQUESTS = 100000  # what the peers allow on one kept connection, more than any load
IDLE_TIMEOUT_S = 60  # the servers of this project close a connection silent for this long


def log(text):
    print(text, file=sys.stderr, flush=True)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for_port(addr, port, proc, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if proc.poll() is not None:
            raise RuntimeError(f"server on port {port} ended with {proc.returncode}")
        try:
            with socket.create_connection((addr, port), timeout=1):
                return
        except OSError:
            time.sleep(0.1)
    raise RuntimeError(f"nothing listens on port {port} after {seconds} s")


def process_tree(pid):
    """The pid and all its descendants, from /proc."""
    pids, todo = [], [pid]
    while todo:
        current = todo.pop()
        pids.append(current)
        # A short-lived child (busybox forks one per request) may be gone while it is listed.
        try:
            tasks = list(pathlib.Path(f"/proc/{current}/task").iterdir())
        except OSError:
            continue
        for task in tasks:
            try:
                todo += [int(c) for c in (task / "children").read_text().split()]
            except OSError:
                pass
    return pids


def status_field(pid, field):
    try:
        for line in pathlib.Path(f"/proc/{pid}/status").read_text().splitlines():
            if line.startswith(field + ":"):
                return int(line.split()[1])
    except OSError:
        pass
    return 0


def rss_kib(pid):
    return sum(status_field(p, "VmRSS") for p in process_tree(pid))


def voluntary_switches(pid):
    """Voluntary context switches of every thread of the process tree, by thread id."""
    counts = {}
    for p in process_tree(pid):
        for task in pathlib.Path(f"/proc/{p}/task").glob("*"):
            try:
                for line in (task / "status").read_text().splitlines():
                    if line.startswith("voluntary_ctxt_switches:"):
                        counts[task.name] = int(line.split()[1])
            except OSError:
                pass
    return counts


def cpu_seconds(pid):
    """CPU time (user and system) of the process tree so far, ended children included."""
    total = 0
    for p in process_tree(pid):
        try:
            fields = pathlib.Path(f"/proc/{p}/stat").read_text().rsplit(")", 1)[1].split()
            total += sum(int(x) for x in fields[11:15])  # utime stime cutime cstime
        except (OSError, IndexError, ValueError):
            pass
    return total / os.sysconf("SC_CLK_TCK")


def descriptor_count(pid):
    try:
        return len(os.listdir(f"/proc/{pid}/fd"))
    except OSError:
        return 0


class Server:
    """One server under test: started pinned to the server CPU, stopped by its PID. It listens
    on addr; keep_alive_twin, when set, is the same server configured to keep connections,
    which takes the keep-alive loads in its place."""

    def __init__(self, name, label, work, fixtures, addr="127.0.0.1"):
        self.name, self.label, self.work, self.fixtures = name, label, work, fixtures
        self.addr = addr
        self.proc = None
        self.port = None
        self.keep_alive_twin = None

    only_large = False  # measured on the large file only

    def command(self):
        raise NotImplementedError

    def env(self):
        return None

    def start(self):
        self.port = self.port or free_port()
        self.proc = subprocess.Popen(["taskset", "-c", SERVER_CPU] + self.command(),
                                     stdout=subprocess.DEVNULL, stderr=open(
                                         self.work / f"{self.name}.err", "wb"),
                                     env=self.env(), start_new_session=True)
        wait_for_port(self.addr, self.port, self.proc)

    def stop(self):
        if not self.proc or self.proc.poll() is not None:
            return
        self.proc.send_signal(self.stop_signal)
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()

    stop_signal = signal.SIGTERM

    @property
    def pid(self):
        return self.proc.pid


class DocServe(Server):
    def __init__(self, work, fixtures, build, addr="127.0.0.1"):
        super().__init__("docserve", "docserve (engine)", work, fixtures, addr)
        self.binary = build / "tools" / "docserve" / "docserve"

    def command(self):
        return [str(self.binary), str(self.fixtures), str(self.port), self.addr]


class Taliven(Server):
    """The whole program, staged beside hard links of the fixtures; it serves its own folder on
    every address of the machine."""

    def __init__(self, work, fixtures, build, addr="127.0.0.1"):
        super().__init__("taliven", "taliven (program)", work, fixtures, addr)
        self.stage = work / "taliven-stage"
        self.stage.mkdir()
        for f in fixtures.iterdir():
            os.link(f, self.stage / f.name)
        shutil.copy2(build / "taliven", self.stage / "taliven")

    def command(self):
        (self.stage / "taliven.ini").write_bytes(f"[Data]\r\nPort={self.port}\r\n".encode())
        return [str(self.stage / "taliven")]

    def env(self):
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        runtime = self.work / "xdg-runtime"
        runtime.mkdir(mode=0o700, exist_ok=True)
        env["XDG_RUNTIME_DIR"] = str(runtime)
        return env


class BareSender(Server):
    """Only sends the large file's size from memory in pieces of one size: the limit."""
    only_large = True

    def __init__(self, work, fixtures, build, piece, name, label):
        super().__init__(name, label, work, fixtures)
        self.binary, self.piece = build / "bench" / "bare_sender", piece

    def command(self):
        return [str(self.binary), str(self.port), str(self.piece), str(LARGE_SIZE)]


class Nginx(Server):
    stop_signal = signal.SIGQUIT

    def __init__(self, work, fixtures, addr="127.0.0.1", keep_alive=False):
        super().__init__("nginx", "nginx (1 worker)", work, fixtures, addr)
        self.keep_alive = keep_alive
        self.prefix = work / ("nginx-keep-alive" if keep_alive else "nginx")
        self.prefix.mkdir()

    def command(self):
        p = self.prefix
        user = "user root;\n" if os.geteuid() == 0 else ""
        keep = (f"keepalive_timeout 65;\n  keepalive_requests {KEEP_ALIVE_REQUESTS};\n  "
                if self.keep_alive else "")
        (p / "nginx.conf").write_text(f"""{user}daemon off;
worker_processes 1;
worker_rlimit_nofile 65536;
pid {p}/nginx.pid;
error_log {p}/error.log warn;
events {{ worker_connections 16384; }}
http {{
  access_log off;
  sendfile on;
  {keep}client_body_temp_path {p}/body;
  types {{ text/html htm; image/jpeg jpg; application/octet-stream bin; image/bmp bmp;
          text/css css; text/javascript js; }}
  default_type application/octet-stream;
  server {{
    listen {self.addr}:{self.port};
    root {self.fixtures};
    index {SMALL};
  }}
}}
""")
        return [shutil.which("nginx") or "/usr/sbin/nginx", "-p", str(p), "-c", str(p / "nginx.conf"),
                "-e", str(p / "error.log")]


class Lighttpd(Server):
    def __init__(self, work, fixtures, addr="127.0.0.1", keep_alive=False):
        super().__init__("lighttpd", "lighttpd", work, fixtures, addr)
        self.keep_alive = keep_alive

    def command(self):
        stem = "lighttpd-keep-alive" if self.keep_alive else "lighttpd"
        conf = self.work / f"{stem}.conf"
        keep = (f"server.max-keep-alive-requests = {KEEP_ALIVE_REQUESTS}\n"
                if self.keep_alive else "")
        conf.write_text(f"""server.document-root = "{self.fixtures}"
server.bind = "{self.addr}"
server.port = {self.port}
server.errorlog = "{self.work}/{stem}-error.log"
server.max-fds = 65536
server.max-connections = 16384
{keep}index-file.names = ( "{SMALL}" )
mimetype.assign = ( ".htm" => "text/html", ".jpg" => "image/jpeg",
                    ".bin" => "application/octet-stream", ".bmp" => "image/bmp",
                    ".css" => "text/css", ".js" => "text/javascript" )
""")
        return [shutil.which("lighttpd") or "/usr/sbin/lighttpd", "-D", "-f", str(conf)]


class Busybox(Server):
    def __init__(self, work, fixtures):
        super().__init__("busybox", "busybox httpd", work, fixtures)

    def command(self):
        return [shutil.which("busybox") or "/bin/busybox", "httpd", "-f",
                "-p", f"127.0.0.1:{self.port}", "-h", str(self.fixtures)]


def load(args, seconds):
    """Runs a load tool pinned to the load CPU; its output, bounded in time."""
    try:
        out = subprocess.run(["taskset", "-c", LOAD_CPU] + args, capture_output=True, text=True,
                             timeout=seconds, start_new_session=True)
        return out.stdout + out.stderr
    except subprocess.TimeoutExpired as e:
        out = e.stdout or ""
        return out.decode(errors="replace") if isinstance(out, bytes) else out


def number(pattern, text, default=None):
    m = re.search(pattern, text)
    return float(m.group(1)) if m else default


def ab(port, path, requests, concurrency, limit, work, pid=None, keep_alive=False):
    """ab, HTTP/1.0, a new connection per request (keep_alive: asking to keep it, -k); rate,
    failures, the 99th percentile, the requests answered on a kept connection and, given the
    server's pid, the server's CPU time per request."""
    csv = work / "ab.csv"
    csv.unlink(missing_ok=True)
    cpu_before = cpu_seconds(pid) if pid else None
    out = load(["ab", "-q", "-r", "-s", "10"] + (["-k"] if keep_alive else []) +
               ["-t", str(limit), "-n", str(requests), "-c", str(concurrency), "-e", str(csv),
                f"http://127.0.0.1:{port}/{path}"], limit + 30)
    p99 = None
    if csv.exists():
        for line in csv.read_text().splitlines():
            if line.startswith("99,"):
                p99 = float(line.split(",")[1])
    complete = number(r"Complete requests:\s+(\d+)", out, 0)
    failed = number(r"Failed requests:\s+(\d+)", out, 0) + number(r"Non-2xx responses:\s+(\d+)", out, 0)
    cpu_us = None
    if pid and complete:
        cpu_us = (cpu_seconds(pid) - cpu_before) * 1e6 / complete
    if complete < requests:
        failed += requests - complete
    return {"rps": number(r"Requests per second:\s+([\d.]+)", out), "p99_ms": p99,
            "cpu_us_per_request": cpu_us,
            "kbytes_s": number(r"Transfer rate:\s+([\d.]+)", out), "complete": complete,
            "kept": number(r"Keep-Alive requests:\s+(\d+)", out, 0), "failed": failed}


def wrk(port, seconds, path=SMALL, close=True):
    """wrk -t2 -c50, HTTP/1.1; with close, every request says "Connection: close"."""
    out = load(["wrk", "-t2", "-c50", f"-d{seconds}s"] + (["-H", "Connection: close"] if close else
                                                            []) +
               [f"http://127.0.0.1:{port}/{path}"], seconds + 30)
    errors = sum(int(x) for x in re.findall(r"(?:connect|write|timeout) (\d+)", out))
    errors += int(number(r"Non-2xx or 3xx responses:\s+(\d+)", out, 0))
    # wrk sends its next request on a connection whose answer had no "Connection: close" line
    # even after its own "Connection: close", and counts the closed connection as a read error;
    # the answers it counts were complete. Kept apart, not counted as failed requests.
    read_errors = int(number(r"read (\d+)", out, 0))
    return {"rps": number(r"Requests/sec:\s+([\d.]+)", out), "failed": errors,
            "read_errors": read_errors}


def curl_large(port):
    out = load(["curl", "-s", "-o", "/dev/null", "--max-time", "60", "-w",
                "%{speed_download} %{size_download} %{http_code}",
                f"http://127.0.0.1:{port}/{LARGE}"], 90)
    try:
        speed, size, code = out.split()[:3]
    except ValueError:
        return {"mb_s": None, "failed": 1}
    ok = int(float(size)) == LARGE_SIZE and code == "200"
    return {"mb_s": float(speed) / 1e6 if ok else None, "failed": 0 if ok else 1}


def measure_server(server, quick, work):
    n_c1 = 2000 if quick else 20000
    n_c50 = 5000 if quick else 20000
    limit = 10 if quick else 15  # seconds: a slow server gives fewer requests, not a longer run
    r = {}
    if server.only_large:
        r["large"] = curl_large(server.port)
        r["rss_after_kib"] = rss_kib(server.pid)
        return r
    r["ab_c1"] = ab(server.port, SMALL, n_c1, 1, limit, work)
    r["ab_c50"] = ab(server.port, SMALL, n_c50, 50, limit, work, server.pid)
    r["wrk_c50"] = wrk(server.port, 3 if quick else 10)
    r["picture_c10"] = ab(server.port, PICTURE, 1000 if quick else 3000, 10, limit, work)
    r["large"] = curl_large(server.port)
    keep = server.keep_alive_twin or server
    r["wrk_keep_small"] = wrk(keep.port, 3 if quick else 5, SMALL, close=False)
    r["wrk_keep_picture"] = wrk(keep.port, 3 if quick else 5, PICTURE, close=False)
    r["ab_keep_c50"] = ab(keep.port, SMALL, 20000 if quick else 100000, 50, limit, work,
                          keep_alive=True)
    r["rss_after_kib"] = rss_kib(server.pid)
    return r


KEEP_ALIVE_LOADS = ("wrk_keep_small", "wrk_keep_picture", "ab_keep_c50")


def make_fixtures(folder):
    folder.mkdir()
    page = b"<!DOCTYPE html>\n<html><head><title>Small page</title></head><body>\n"
    filler = (b"<p>The quick brown fox jumps over the lazy dog.</p>\n" * 40)
    tail = b"</body></html>\n"
    (folder / SMALL).write_bytes(page + filler[:1024 - len(page) - len(tail)] + tail)
    (folder / PICTURE).write_bytes(b"\xff\xd8\xff\xe0" + os.urandom(100 * 1024 - 4))
    block = os.urandom(1024 * 1024)
    with open(folder / LARGE, "wb") as f:
        for _ in range(LARGE_SIZE // len(block)):
            f.write(block)
    assert (folder / SMALL).stat().st_size == 1024


HOLDER = r"""
import os, resource, socket, sys, time
port, count = int(sys.argv[1]), int(sys.argv[2])
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
held = []
for i in range(count):
    s = socket.socket()
    s.connect(("127.0.0.1", port))
    held.append(s)
print(len(held), flush=True)
sys.stdin.read()
"""


def scale_figure(server, quick, work):
    """The small-page rate with HELD_CONNECTIONS idle connections held, against none held."""
    rounds = 1 if quick else 3
    n = 5000 if quick else 20000
    result = {"without": [], "with": [], "server_fds_held": None, "rss_held_kib": None,
              "held_for_s": 0.0}
    for _ in range(rounds):
        result["without"].append(ab(server.port, SMALL, n, 50, 30, work)["rps"])
        holder_started = time.monotonic()
        holder = subprocess.Popen(["taskset", "-c", LOAD_CPU, sys.executable, "-c", HOLDER,
                                   str(server.port), str(HELD_CONNECTIONS)],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        try:
            held = int(holder.stdout.readline() or 0)
            # Wait until the server has accepted them all (its descriptors say so).
            deadline = time.monotonic() + 30
            while descriptor_count(server.pid) < held and time.monotonic() < deadline:
                time.sleep(0.2)
            result["server_fds_held"] = descriptor_count(server.pid)
            result["rss_held_kib"] = rss_kib(server.pid)
            result["with"].append(ab(server.port, SMALL, n, 50, 30, work)["rps"])
            result["held"] = held
            # The rate counts only while the connections are held: before their idle time-out.
            result["held_for_s"] = max(result["held_for_s"], time.monotonic() - holder_started)
        finally:
            holder.stdin.close()
            try:
                holder.wait(timeout=30)
            except subprocess.TimeoutExpired:
                holder.kill()
                holder.wait()
        time.sleep(1)
    return result


def idle_figure(servers, seconds):
    """Voluntary context switches of every server over the same seconds of no traffic."""
    time.sleep(3)  # closing connections settle
    before = {s.name: voluntary_switches(s.pid) for s in servers}
    time.sleep(seconds)
    after = {s.name: voluntary_switches(s.pid) for s in servers}
    # A thread that ended in between counts with what it did before; a new one with all it did.
    return {name: sum(max(n - before[name].get(tid, 0), 0) for tid, n in after[name].items())
            for name in after}


# ---- The report ----

METRICS = [
    # key, title, unit, path into a run's result, higher is better
    ("ab_c1", "1 KiB page, ab c=1", "req/s", ("ab_c1", "rps"), True),
    ("ab_c50", "1 KiB page, ab c=50", "req/s", ("ab_c50", "rps"), True),
    ("p99_c50", "1 KiB page, ab c=50, 99th percentile", "ms", ("ab_c50", "p99_ms"), False),
    ("cpu_c50", "1 KiB page, ab c=50, server CPU per request", "µs",
     ("ab_c50", "cpu_us_per_request"), False),
    ("wrk_c50", "1 KiB page, wrk c=50, Connection: close", "req/s", ("wrk_c50", "rps"), True),
    ("picture_c10", "100 KiB picture, ab c=10", "req/s", ("picture_c10", "rps"), True),
    ("large", "100 MiB file, curl", "MB/s", ("large", "mb_s"), True),
    ("wrk_keep_small", "1 KiB page, wrk c=50, keep-alive", "req/s", ("wrk_keep_small", "rps"), True),
    ("wrk_keep_picture", "100 KiB picture, wrk c=50, keep-alive", "req/s",
     ("wrk_keep_picture", "rps"), True),
    ("ab_keep_c50", "1 KiB page, ab -k c=50", "req/s", ("ab_keep_c50", "rps"), True),
    ("rss_idle", "RSS idle", "KiB", ("rss_idle_kib",), False),
    ("rss_after", "RSS after the load", "KiB", ("rss_after_kib",), False),
    ("failed", "failed requests (all loads)", "", ("failed",), False),
    ("failed_keep", "failed requests (keep-alive loads)", "", ("failed_keep",), False),
]


def pick(run, path):
    value = run
    for key in path:
        value = value.get(key) if isinstance(value, dict) else None
    return value


def fmt(x):
    if x is None:
        return "–"
    if abs(x) >= 100:
        return f"{x:,.0f}"
    return f"{x:.2f}" if abs(x) < 10 else f"{x:.1f}"


def summary(results, servers):
    """Median and min–max per metric and server; ratios taken run by run, then their median."""
    table = {}
    runs = len(results)
    for key, _, _, path, _ in METRICS:
        for s in servers:
            values = [pick(results[i][s.name], path) for i in range(runs)]
            values = [v for v in values if v is not None]
            ratios = {}
            for ref in ("nginx", "lighttpd"):
                rs = []
                for i in range(runs):
                    a, b = pick(results[i][s.name], path), pick(results[i].get(ref, {}), path)
                    if a is not None and b:
                        rs.append(a / b)
                ratios[ref] = statistics.median(rs) if rs else None
            table[(key, s.name)] = {
                "median": statistics.median(values) if values else None,
                "min": min(values) if values else None, "max": max(values) if values else None,
                "x_nginx": ratios["nginx"], "x_lighttpd": ratios["lighttpd"]}
    return table


def markdown(table, servers, runs):
    lines = ["| Measure | Server | Median | Min–max | × nginx | × lighttpd |",
             "|---|---|---:|---:|---:|---:|"]
    for key, title, unit, _, higher in METRICS:
        direction = "" if not unit else (" ↑" if higher else " ↓")
        for s in servers:
            row = table[(key, s.name)]
            if s.only_large and row["median"] is None:
                continue  # measured on the large file only
            span = f"{fmt(row['min'])}–{fmt(row['max'])}" if runs > 1 else ""
            ratio = lambda r: "–" if r is None else f"{r:.2f}×"
            lines.append(f"| {title}{f' ({unit})' if unit else ''}{direction} | {s.label} | "
                         f"{fmt(row['median'])} | {span} | {ratio(row['x_nginx'])} | "
                         f"{ratio(row['x_lighttpd'])} |")
    return "\n".join(lines)


def goals(table, scale, idle):
    def r(key, name, ref):
        return table[(key, name)]["x_" + ref]

    def m(key, name):
        return table[(key, name)]["median"]

    out = []

    def goal(text, ok, figure):
        out.append(f"- {'met' if ok else 'NOT met'}: {text} ({figure})")

    def at_least(key, name, ref, bound, text):
        ratio = r(key, name, ref)
        goal(text, ratio is not None and ratio >= bound, f"{ratio:.2f}×" if ratio else "no figure")

    def at_most(key, name, ref, bound, text):
        a, b = m(key, name), m(key, ref)
        ok = a is not None and b is not None and a <= bound * b
        goal(text, ok, f"{fmt(a)} against {fmt(b)}, {a / b:.2f}×" if a and b else "no figure")

    at_least("large", "docserve", "lighttpd", 0.7, "engine 100 MiB ≥ 0.7× lighttpd MB/s")
    at_least("large", "taliven", "lighttpd", 0.6, "program 100 MiB ≥ 0.6× lighttpd MB/s")
    at_least("picture_c10", "docserve", "nginx", 0.7, "engine 100 KiB c=10 ≥ 0.7× nginx req/s")
    at_least("picture_c10", "taliven", "nginx", 0.6, "program 100 KiB c=10 ≥ 0.6× nginx req/s")
    at_most("cpu_c50", "docserve", "lighttpd", 1.0,
            "engine server CPU per 1 KiB request at c=50 ≤ lighttpd's (µs)")
    at_most("cpu_c50", "taliven", "nginx", 1.25,
            "program server CPU per 1 KiB request at c=50 ≤ 1.25× nginx's (µs)")
    at_least("ab_c1", "taliven", "nginx", 0.8, "program 1 KiB c=1 ≥ 0.8× nginx req/s")
    at_least("wrk_keep_small", "docserve", "nginx", 1.0,
             "engine 1 KiB wrk keep-alive ≥ 1.0× nginx req/s")
    at_least("wrk_keep_small", "taliven", "nginx", 0.9,
             "program 1 KiB wrk keep-alive ≥ 0.9× nginx req/s")
    at_least("wrk_keep_picture", "docserve", "nginx", 0.8,
             "engine 100 KiB wrk keep-alive ≥ 0.8× nginx req/s")
    at_most("p99_c50", "docserve", "nginx", 1.2, "engine c=50 99th percentile ≤ 1.2× nginx's (ms)")
    at_most("p99_c50", "taliven", "nginx", 1.2, "program c=50 99th percentile ≤ 1.2× nginx's (ms)")
    rss = m("rss_idle", "docserve")
    goal("engine RSS idle ≤ 3 MiB", rss is not None and rss <= 3072, f"{fmt(rss)} KiB")
    if idle is not None:
        goal("engine idle wake-ups 0", idle.get("docserve") == 0,
             f"{idle.get('docserve')} voluntary switches in the idle window")
    if scale:
        cost = 1 - statistics.median(scale["with"]) / statistics.median(scale["without"])
        goal(f"{HELD_CONNECTIONS:,} idle connections cost < 10% of the small-page rate",
             cost < 0.10, f"{cost * 100:.1f}%")
    engine, bare, bare64 = m("large", "docserve"), m("large", "bare1460"), m("large", "bare64k")
    if engine and bare and bare64:
        out.append(f"  (the limit: the engine's 100 MiB rate is {engine / bare:.2f}× the bare "
                   f"1,460-byte sender's and {engine / bare64:.2f}× the bare 64 KiB sender's)")
    return "\n".join(out)


def svg_plot(table, servers, path):
    """Every measure as a ratio to lighttpd, turned so that above 1 is better than lighttpd:
    one group of bars per measure, one bar per server, on a logarithmic axis."""
    import math
    measures = [(k, title, higher) for k, title, unit, _, higher in METRICS if unit]
    shown = [s for s in servers if s.name != "lighttpd"]
    colours = ["#3b6ea5", "#e08a2c", "#4f9a4f", "#b04a4a", "#7d5ba6", "#8c8c8c", "#333333"]

    def better_ratio(key, name, higher):
        a, b = table[(key, name)]["median"], table[(key, "lighttpd")]["median"]
        if not a or not b:
            return None
        return a / b if higher else b / a

    low, high = 1 / 16, 4.0
    width, row, left, top = 760, 14 * len(shown) + 10, 250, 40
    height = top + row * len(measures) + 30 + 16 * len(shown)
    x_of = lambda r: left + (math.log2(min(max(r, low), high)) - math.log2(low)) / (
        math.log2(high) - math.log2(low)) * (width - left - 20)
    parts = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
             f'font-family="sans-serif" font-size="11">',
             f'<text x="{width / 2}" y="18" text-anchor="middle" font-size="14">'
             'Each measure against lighttpd (right of 1× is better; log scale)</text>']
    for tick in (1 / 16, 1 / 8, 1 / 4, 1 / 2, 1, 2, 4):
        x = x_of(tick)
        label = f"{tick:g}×" if tick >= 1 else f"1/{round(1 / tick)}"
        parts.append(f'<line x1="{x:.1f}" x2="{x:.1f}" y1="{top - 8}" '
                     f'y2="{top + row * len(measures)}" stroke="{"#888" if tick == 1 else "#ddd"}"/>'
                     f'<text x="{x:.1f}" y="{top - 10}" text-anchor="middle">{label}</text>')
    for i, (key, title, higher) in enumerate(measures):
        y0 = top + i * row
        parts.append(f'<text x="{left - 6}" y="{y0 + row / 2 + 4:.1f}" text-anchor="end">'
                     f'{title}</text>')
        for j, s in enumerate(shown):
            ratio = better_ratio(key, s.name, higher)
            if ratio is None:
                continue
            x1, x2 = sorted((x_of(1), x_of(ratio)))
            parts.append(f'<rect x="{x1:.1f}" y="{y0 + 5 + j * 14}" width="{max(x2 - x1, 1):.1f}" '
                         f'height="12" fill="{colours[j % len(colours)]}"><title>{s.label}: '
                         f'{ratio:.2f}×</title></rect>')
    for j, s in enumerate(shown):
        y = top + row * len(measures) + 20 + j * 16
        parts.append(f'<rect x="{left}" y="{y - 10}" width="10" height="10" '
                     f'fill="{colours[j % len(colours)]}"/><text x="{left + 16}" y="{y}">'
                     f'{s.label}</text>')
    parts.append("</svg>")
    path.write_text("\n".join(parts) + "\n")


def twins(servers):
    return [s.keep_alive_twin for s in servers if s.keep_alive_twin]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", type=pathlib.Path, default=pathlib.Path("build/release"))
    parser.add_argument("--quick", action="store_true", help="one shorter run, for development")
    parser.add_argument("--only", help="comma-separated server names to run")
    args = parser.parse_args()

    root = pathlib.Path(__file__).resolve().parent.parent
    build = (root / args.build).resolve()
    results_dir = root / "bench" / "results"
    results_dir.mkdir(exist_ok=True)
    started = time.monotonic()
    load_before = os.getloadavg()
    commit = subprocess.run(["git", "-C", str(root), "describe", "--always", "--dirty"],
                            capture_output=True, text=True).stdout.strip()
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))

    work = pathlib.Path(tempfile.mkdtemp(prefix="taliven-compare-"))
    fixtures = work / "fixtures"
    servers = []
    try:
        make_fixtures(fixtures)
        servers = [DocServe(work, fixtures, build), Taliven(work, fixtures, build), Nginx(work, fixtures),
                   Lighttpd(work, fixtures), Busybox(work, fixtures),
                   BareSender(work, fixtures, build, 1460, "bare1460", "bare sender, 1,460-byte sends"),
                   BareSender(work, fixtures, build, 65536, "bare64k", "bare sender, 64 KiB sends")]
        if args.only:
            keep = set(args.only.split(","))
            servers = [s for s in servers if s.name in keep]
        # The peers' settings of the rows without keep-alive stay as they were; a second
        # instance of each, allowed to keep its connections, takes the keep-alive loads.
        for s in servers:
            if isinstance(s, (Nginx, Lighttpd)):
                s.keep_alive_twin = type(s)(work, fixtures, keep_alive=True)
        for s in servers + twins(servers):
            s.start()
            kind = " (keeps connections)" if s in twins(servers) else ""
            log(f"{s.name}{kind}: pid {s.pid}, port {s.port}")
        time.sleep(1)
        rss_idle = {s.name: rss_kib(s.pid) for s in servers}

        runs = 1 if args.quick else 3
        results = []
        for run in range(runs):
            order = servers[run % len(servers):] + servers[:run % len(servers)]
            this_run = {}
            for s in order:
                log(f"run {run + 1}/{runs}: {s.name}")
                r = measure_server(s, args.quick, work)
                r["rss_idle_kib"] = rss_idle[s.name]
                r["failed"] = sum(r[k]["failed"] for k in ("ab_c1", "ab_c50", "wrk_c50",
                                                            "picture_c10", "large") if k in r)
                if not s.only_large:
                    r["failed_keep"] = sum(r[k]["failed"] for k in KEEP_ALIVE_LOADS)
                this_run[s.name] = r
            results.append(this_run)

        idle = idle_figure(servers, 10)
        engine = next((s for s in servers if s.name == "docserve"), None)
        scale = None
        if engine:
            log(f"scale: {HELD_CONNECTIONS} idle connections to docserve")
            scale = scale_figure(engine, args.quick, work)
    finally:
        for s in servers + twins(servers):
            s.stop()
        shutil.rmtree(work, ignore_errors=True)

    load_after = os.getloadavg()
    table = summary(results, servers)
    stamp = datetime.datetime.now().strftime("%Y%m%d-%H%M%S")
    header = (f"commit {commit or 'unknown'}; "
              f"{runs} run{'s' if runs > 1 else ''}, {'quick' if args.quick else 'full'} mode; "
              f"load average before {load_before[0]:.2f}, after {load_after[0]:.2f}; "
              f"{os.cpu_count()} CPUs, servers on CPU {SERVER_CPU}, load tools on CPU {LOAD_CPU}")
    print(f"## Comparison ({stamp})\n\n{header}\n")
    print(markdown(table, servers, runs))
    print("\nThe load tools share one CPU: near 35,000–40,000 requests per second ab itself is the "
          "limit here, and the servers' rates then say little. The server's CPU time per request "
          "does not depend on that.")
    if scale:
        w, wo = statistics.median(scale["with"]), statistics.median(scale["without"])
        print(f"\nScale (docserve): {scale.get('held', 0):,} idle connections held "
              f"({scale['server_fds_held']:,} server descriptors, RSS {scale['rss_held_kib']:,} KiB): "
              f"{w:,.0f} req/s against {wo:,.0f} req/s without, a cost of {(1 - w / wo) * 100:.1f}%; "
              f"the oldest held {scale['held_for_s']:.0f} s at the end of its run"
              + (" (within the idle time-out)" if scale["held_for_s"] < IDLE_TIMEOUT_S else
                 f" (beyond the {IDLE_TIMEOUT_S} s idle time-out: some were closed during it)"))
    read_errors = {s.name: max(run[s.name]["wrk_c50"]["read_errors"] for run in results)
                   for s in servers if not s.only_large}
    print("\nwrk read errors (a further request written on a connection that the server closes "
          "after an answer without a \"Connection: close\" line; not failed requests): " +
          ", ".join(f"{k} {v:,}" for k, v in read_errors.items()))
    kept = {s.name: statistics.median(run[s.name]["ab_keep_c50"]["kept"] /
                                      max(run[s.name]["ab_keep_c50"]["complete"], 1)
                                      for run in results)
             for s in servers if not s.only_large}
    print("\nab -k: share of the requests answered on a kept connection: " +
          ", ".join(f"{k} {v * 100:.0f}%" for k, v in kept.items()))
    print("\nIdle: voluntary context switches over 10 s without traffic: " +
          ", ".join(f"{k} {v}" for k, v in idle.items()))
    if all(s in [x.name for x in servers] for s in ("docserve", "taliven", "nginx", "lighttpd")):
        print("\nGoals:\n" + goals(table, scale, idle))
    raw = {"stamp": stamp, "commit": commit, "quick": args.quick, "load_before": load_before, "load_after": load_after,
           "seconds": time.monotonic() - started, "results": results, "scale": scale, "idle": idle,
           "servers": {s.name: s.label for s in servers}}
    json_path = results_dir / f"compare-{stamp}.json"
    json_path.write_text(json.dumps(raw, indent=1) + "\n")
    svg_path = results_dir / f"compare-{stamp}.svg"
    svg_plot(table, servers, svg_path)
    print(f"\nRaw figures: {json_path.relative_to(root)}; plot: {svg_path.relative_to(root)}; "
          f"{time.monotonic() - started:.0f} s")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""The page loads behind bench/wifi.sh, which has made the network namespace and the slow link.

Every server listens on the host's end of the link (--addr); headless Chromium runs inside the
namespace (--netns) and loads each page from each server, the servers in turn, LOADS times. The
connections a load opened are the SYNs that the link program saw going towards the server's port
(--link, its control pipes); with netem, which counts nothing, the namespace's own count of the
connections it opened stands in for them.
"""
import argparse
import datetime
import json
import os
import pathlib
import random
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import compare  # noqa: E402  (the servers, started as the comparison starts them)

LOADS = 7
SEED = 22
PAGES = [("pictures.htm", "60 pictures of 20–200 KiB, a style sheet and a script"),
         ("gallery.htm", "gallery of 200 thumbnails of 8–15 KiB")]
LOAD_TIMEOUT_S = 90


def bitmap(rnd, width, size):
    """A valid 24-bit BMP of about size bytes and the given width, of random pixels."""
    stride = (width * 3 + 3) & ~3
    height = max(1, (size - 54) // stride)
    pixels = rnd.randbytes(stride * height)
    total = 54 + len(pixels)
    head = (b"BM" + total.to_bytes(4, "little") + bytes(4) + (54).to_bytes(4, "little") +
            (40).to_bytes(4, "little") + width.to_bytes(4, "little") +
            height.to_bytes(4, "little") + (1).to_bytes(2, "little") + (24).to_bytes(2, "little") +
            bytes(4) + len(pixels).to_bytes(4, "little") + (2835).to_bytes(4, "little") * 2 +
            bytes(8))
    return head + pixels, height


def pictures(folder, rnd, prefix, count, width, low_kib, high_kib):
    """count pictures of low–high KiB; their <img> lines."""
    tags = []
    for i in range(count):
        data, height = bitmap(rnd, width, rnd.randint(low_kib * 1024, high_kib * 1024))
        name = f"{prefix}{i:03}.bmp"
        (folder / name).write_bytes(data)
        tags.append(f'<img src="{name}" width="{width}" height="{height}" alt="">')
    return "\n".join(tags)


def make_pages(folder):
    """The two pages and what they load, the same bytes on every run (a fixed seed); flat, as
    the program serves its own folder from hard links."""
    rnd = random.Random(SEED)
    folder.mkdir()
    rules = "".join(f".c{i} {{ margin: {i % 9}px; color: #{rnd.randrange(1 << 24):06x}; }}\n"
                    for i in range(300))
    (folder / "style.css").write_text(rules)
    (folder / "script.js").write_text(
        "const figures = [" + ",".join(str(rnd.randrange(10**9)) for _ in range(4000)) + "];\n"
        "document.title += ' ' + figures.reduce((a, b) => (a + b) % 1000003, 0);\n")
    (folder / "pictures.htm").write_text(
        '<!DOCTYPE html>\n<html><head><title>Pictures</title>'
        '<link rel="stylesheet" href="style.css"></head><body>\n'
        + pictures(folder, rnd, "p", 60, 256, 20, 200) +
        '\n<script src="script.js"></script></body></html>\n')
    (folder / "gallery.htm").write_text(
        '<!DOCTYPE html>\n<html><head><title>Gallery</title></head><body>\n'
        + pictures(folder, rnd, "t", 200, 64, 8, 15) + '\n</body></html>\n')


def page_files(folder, page):
    """What the page loads, by name."""
    text = (folder / page).read_text()
    names = [part.split('"')[1] for part in text.split("src=")[1:]]
    return names + (["style.css"] if "style.css" in text else [])


def page_bytes(folder, page):
    """The page and everything it loads, in bytes."""
    return sum((folder / n).stat().st_size for n in [page] + page_files(folder, page))


class LinkCounter:
    """SYNs towards each server port, as the link program counts them."""

    def __init__(self, control):
        self.ask = open(control / "in", "w")
        self.answer = open(control / "out")

    def count(self, port):
        self.ask.write("\n")
        self.ask.flush()
        ready, _, _ = select.select([self.answer], [], [], 5)
        if not ready:
            raise RuntimeError("the link program does not answer")
        fields = self.answer.readline().split()
        counts = dict(f.split(":") for f in fields[1:fields.index("drops")])
        return int(counts.get(str(port), 0))


class NamespaceCounter:
    """The connections the namespace opened (TCP ActiveOpens): netem counts nothing."""

    def __init__(self, netns):
        self.netns = netns

    def count(self, port):
        out = subprocess.run(["ip", "netns", "exec", self.netns, "cat", "/proc/net/snmp"],
                             capture_output=True, text=True, check=True).stdout
        tcp = [line.split() for line in out.splitlines() if line.startswith("Tcp:")]
        return int(tcp[1][tcp[0].index("ActiveOpens")])


class Browser:
    """One headless Chromium inside the namespace, driven a line at a time. It may use every
    CPU: the servers have little to do here, and a browser short of CPU would hide the link."""

    def __init__(self, netns, root):
        self.proc = subprocess.Popen(
            ["ip", "netns", "exec", netns, "node", str(root / "bench" / "wifi_load.mjs")],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, start_new_session=True)

    def load(self, url):
        self.proc.stdin.write(url + "\n")
        self.proc.stdin.flush()
        ready, _, _ = select.select([self.proc.stdout], [], [], LOAD_TIMEOUT_S)
        line = self.proc.stdout.readline() if ready else ""
        if not line:
            raise RuntimeError(f"the browser gave no answer for {url}")
        return json.loads(line)

    def stop(self):
        self.proc.stdin.close()
        try:
            self.proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


def run_loads(servers, browser, counter, addr):
    """LOADS rounds; in each, every page from every server, the servers' order turning."""
    loads = []
    for round_ in range(LOADS):
        for page, _ in PAGES:
            order = servers[round_ % len(servers):] + servers[:round_ % len(servers)]
            for s in order:
                before = counter.count(s.port)
                result = browser.load(f"http://{addr}:{s.port}/{page}")
                result.update(server=s.name, page=page, round=round_,
                              connections=counter.count(s.port) - before)
                if "error" in result:
                    compare.log(f"{s.name} {page}: {result['error']}")
                loads.append(result)
                time.sleep(0.3)  # the closed context's connections end before the next load
        compare.log(f"round {round_ + 1}/{LOADS} done")
    return loads


def figures(loads, server, page, expected):
    """The load times and connections of one page from one server; complete when every picture
    decoded and every file came back 200 (the browser may ask for more, a favicon)."""
    mine = [x for x in loads if x["server"] == server and x["page"] == page and "error" not in x]
    if not mine:
        return None
    return {"ms": statistics.median(x["loadMs"] for x in mine),
            "ms_min": min(x["loadMs"] for x in mine), "ms_max": max(x["loadMs"] for x in mine),
            "connections": statistics.median(x["connections"] for x in mine),
            "connections_max": max(x["connections"] for x in mine),
            "complete": all(x["picturesDecoded"] == x["pictures"] and
                            x["resourcesOk"] >= expected for x in mine),
            "failed": LOADS - len(mine)}


def markdown(loads, servers, folder):
    head = "| Page (median of 7 loads) | " + " | ".join(s.name for s in servers)
    lines = [head + " | connections per load (" + " / ".join(s.name for s in servers) + ") |",
             "|---|" + "---:|" * (len(servers) + 1)]
    for page, title in PAGES:
        expected = len(page_files(folder, page))
        row = {s.name: figures(loads, s.name, page, expected) for s in servers}
        nginx = (row.get("nginx") or {}).get("ms")
        cells = []
        for s in servers:
            f = row[s.name]
            if f is None:
                cells.append("–")
                continue
            cell = f"{f['ms']:,.0f} ms ({f['ms_min']:,.0f}–{f['ms_max']:,.0f})"
            if nginx and s.name != "nginx":
                cell += f", {f['ms'] / nginx:.2f}×"
            cells.append(cell + ("" if f["complete"] and not f["failed"] else " (incomplete)"))
        conns = " / ".join("–" if row[s.name] is None else f"{row[s.name]['connections']:g}"
                           for s in servers)
        size = page_bytes(folder, page) / 2**20
        lines.append(f"| {title}, {size:.1f} MiB | " + " | ".join(cells) + f" | {conns} |")
    return "\n".join(lines)


def start_servers(work, fixtures, build, addr):
    servers = [compare.Nginx(work, fixtures, addr, keep_alive=True),
               compare.Lighttpd(work, fixtures, addr, keep_alive=True),
               compare.DocServe(work, fixtures, build, addr),
               compare.Taliven(work, fixtures, build, addr)]
    for s in servers:
        s.start()
        compare.log(f"{s.name}: pid {s.pid}, port {s.port}")
    return servers


def main():
    # Ended by wifi.sh with SIGTERM: the servers and the browser are stopped on the way out.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", type=pathlib.Path, default=pathlib.Path("build/release"))
    parser.add_argument("--netns", required=True, help="the namespace the browser runs in")
    parser.add_argument("--addr", required=True, help="the host's address on the link")
    parser.add_argument("--link", type=pathlib.Path, help="the link program's control folder")
    parser.add_argument("--describe", default="", help="the link, for the report")
    args = parser.parse_args()

    root = pathlib.Path(__file__).resolve().parent.parent
    build = (root / args.build).resolve()
    results_dir = root / "bench" / "results"
    results_dir.mkdir(exist_ok=True)
    started, load_before = time.monotonic(), os.getloadavg()
    work = pathlib.Path(tempfile.mkdtemp(prefix="taliven-wifi-"))
    fixtures = work / "fixtures"
    servers, browser = [], None
    try:
        make_pages(fixtures)
        servers = start_servers(work, fixtures, build, args.addr)
        counter = LinkCounter(args.link) if args.link else NamespaceCounter(args.netns)
        browser = Browser(args.netns, root)
        loads = run_loads(servers, browser, counter, args.addr)
        table = markdown(loads, servers, fixtures)
    finally:
        if browser:
            browser.stop()
        for s in servers:
            s.stop()
        shutil.rmtree(work, ignore_errors=True)

    stamp = datetime.datetime.now().strftime("%Y%m%d-%H%M%S")
    commit = subprocess.run(["git", "-C", str(root), "describe", "--always", "--dirty"],
                            capture_output=True, text=True).stdout.strip()
    counted = ("SYNs towards the server, counted by the link" if args.link else
               "connections the browser's namespace opened")
    print(f"## Wi-Fi page loads ({stamp})\n\ncommit {commit or 'unknown'}; {args.describe}; "
          f"headless Chromium, cache off, a fresh context per load; load average before "
          f"{load_before[0]:.2f}, after {os.getloadavg()[0]:.2f}; connections: {counted}\n")
    print(table)
    raw = {"stamp": stamp, "commit": commit, "link": args.describe, "load_before": load_before,
           "seconds": time.monotonic() - started, "loads": loads}
    path = results_dir / f"wifi-{stamp}.json"
    path.write_text(json.dumps(raw, indent=1) + "\n")
    print(f"\nRaw figures: {path.relative_to(root)}; {time.monotonic() - started:.0f} s")


if __name__ == "__main__":
    main()

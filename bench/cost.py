#!/usr/bin/env python3
"""The cost of one request and of one 1,460-byte piece, counted instead of timed.

Runs a server (docserve, or the whole program offscreen) under callgrind or strace, makes
requests on fresh connections from this process, and subtracts a run without requests, so that
starting and stopping the server cancel out:
  instructions (or system calls) per 1 KiB request = (run with N requests - run with none) / N
  per piece = (run with one 100 MiB answer - run with none - one request) / pieces in 100 MiB
Counts do not depend on how busy the machine is, unlike timings.
"""
import argparse
import os
import pathlib
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

SMALL, LARGE = "index.htm", "big.bin"
LARGE_SIZE = 100 * 1024 * 1024
PIECE = 1460


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def fetch(port, path):
    """One HTTP/1.0 GET on a new connection, read to the end; the bytes received."""
    with socket.create_connection(("127.0.0.1", port), timeout=60) as s:
        s.sendall(f"GET /{path} HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n".encode())
        total = 0
        while True:
            chunk = s.recv(1 << 20)
            if not chunk:
                return total
            total += len(chunk)


def wait_for_port(port, proc, seconds=120):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if proc.poll() is not None:
            raise RuntimeError(f"server ended with {proc.returncode}")
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1):
                return
        except OSError:
            time.sleep(0.2)
    raise RuntimeError(f"nothing listens on port {port}")


def make_fixtures(folder):
    folder.mkdir()
    (folder / SMALL).write_bytes(b"<html><body>" + b"x" * (1024 - 27) + b"</body></html>\n")
    block = os.urandom(1 << 20)
    with open(folder / LARGE, "wb") as f:
        for _ in range(LARGE_SIZE >> 20):
            f.write(block)


def server_command(kind, build, work, fixtures, port):
    """The command and environment of the server under test."""
    if kind == "docserve":
        return [str(build / "tools" / "docserve" / "docserve"), str(fixtures), str(port), "127.0.0.1"], None
    stage = work / "stage"
    if not stage.exists():
        stage.mkdir()
        for f in fixtures.iterdir():
            os.link(f, stage / f.name)
        shutil.copy2(build / "taliven", stage / "taliven")
    (stage / "taliven.ini").write_bytes(f"[Data]\r\nPort={port}\r\n".encode())
    runtime = work / "xdg-runtime"
    runtime.mkdir(mode=0o700, exist_ok=True)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=str(runtime))
    return [str(stage / "taliven")], env


def children(pid):
    try:
        return [int(c) for c in pathlib.Path(f"/proc/{pid}/task/{pid}/children").read_text().split()]
    except OSError:
        return []


def instructions(out_file):
    text = pathlib.Path(out_file).read_text(errors="replace")
    m = re.search(r"^(?:summary|totals):\s+(\d+)", text, re.M)
    return int(m.group(1))


def system_calls(out_file):
    """Total calls from strace -c output, and the calls by name."""
    by_name = {}
    for line in pathlib.Path(out_file).read_text().splitlines():
        fields = line.split()
        if len(fields) >= 5 and fields[-1] != "total" and fields[0][0].isdigit():
            try:
                by_name[fields[-1]] = int(fields[3])
            except ValueError:
                pass
    return sum(by_name.values()), by_name


def one_run(tool, kind, build, work, fixtures, requests, large):
    """Runs the server under the tool with the given traffic; the tool's count(s)."""
    port = free_port()
    command, env = server_command(kind, build, work, fixtures, port)
    out = work / f"{tool}.out"
    if tool == "callgrind":
        wrapper = ["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}"]
    else:
        wrapper = ["strace", "-c", "-f", "-o", str(out)]
    proc = subprocess.Popen(wrapper + command, env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        wait_for_port(port, proc)
        time.sleep(0.5)
        for _ in range(requests):
            fetch(port, SMALL)
        if large:
            got = fetch(port, LARGE)
            if got < LARGE_SIZE:
                raise RuntimeError(f"large answer cut short: {got} bytes")
        time.sleep(0.5)  # closes and their linger checks settle
    finally:
        # The server itself is asked to end, so that the tool around it writes its counts.
        server = children(proc.pid) or [proc.pid]
        os.kill(server[0], signal.SIGTERM)
        try:
            proc.wait(timeout=60)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    if tool == "callgrind":
        return instructions(out), None
    return system_calls(out)


def measure(tool, kind, build, requests):
    work = pathlib.Path(tempfile.mkdtemp(prefix="taliven-cost-"))
    try:
        fixtures = work / "fixtures"
        make_fixtures(fixtures)
        base, base_names = one_run(tool, kind, build, work, fixtures, 0, False)
        small, small_names = one_run(tool, kind, build, work, fixtures, requests, False)
        big, _ = one_run(tool, kind, build, work, fixtures, 0, True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    per_request = (small - base) / requests
    pieces = -(-LARGE_SIZE // PIECE)
    per_piece = (big - base - per_request) / pieces
    what = "instructions" if tool == "callgrind" else "system calls"
    print(f"{kind}, {tool}: {per_request:,.1f} {what} per 1 KiB request "
          f"({requests} requests), {per_piece:,.2f} per 1,460-byte piece (100 MiB answer)")
    if small_names:
        calls = {k: (v - base_names.get(k, 0)) / requests for k, v in small_names.items()}
        print("  per request: " + ", ".join(f"{k} {v:.2f}" for k, v in
                                            sorted(calls.items(), key=lambda kv: -kv[1]) if v >= 0.05))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", type=pathlib.Path, default=pathlib.Path("build/release"))
    parser.add_argument("--tool", choices=["callgrind", "strace", "both"], default="both")
    parser.add_argument("--server", choices=["docserve", "taliven", "both"], default="both")
    parser.add_argument("--requests", type=int, default=300)
    args = parser.parse_args()
    build = (pathlib.Path(__file__).resolve().parent.parent / args.build).resolve()
    tools = ["callgrind", "strace"] if args.tool == "both" else [args.tool]
    kinds = ["docserve", "taliven"] if args.server == "both" else [args.server]
    for tool in tools:
        for kind in kinds:
            measure(tool, kind, build, args.requests)
    sys.stdout.flush()


if __name__ == "__main__":
    main()

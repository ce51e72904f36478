#!/usr/bin/env python3
"""The program's own files on a disk that ignores letter case: a FAT or exFAT image made with
mkfs, mounted through FUSE (fusefat; exfat-fuse on a loop device), with the program, its
settings, its log and its record file on it. The program runs there without a display and is
asked over HTTP for every spelling of every own file (letter case, trailing dots and blanks),
before and after the kernel drops its cached inodes (which gives each file a new inode number
on these disks). Each must be answered "404 Not Found"; documents beside them, also asked by
other spellings, and a subfolder's file named like an own file are served.

Usage: own_files_e2e.py --disk fat|exfat --program PATH --artifacts DIR
Leaves answers.txt (the table of spellings and answers) and the program's output in the
artifacts folder. Exits 77 (skipped) when the image cannot be made or mounted here.
"""

import argparse
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.parse

import xsession as e2e

IMAGE_MIB = 128  # room for the program of a sanitizer build
STATUS_TIME_MARGIN = 2  # seconds that a file's status time may lag behind a look at it
OWN_NAMES = ("taliven", "taliven.ini", "taliven.log", "CgiFrm1.txt")
INDEX = b"<html><body>on the stick</body></html>"
SUB_SETTINGS = b"[Data]\r\nPort=1\r\n; a document in a subfolder\r\n"
TOOLS = {"fat": ("mkfs.fat", "mmd", "mcopy", "fusefat", "umount"),
         "exfat": ("mkfs.exfat", "losetup", "mount.exfat-fuse", "umount")}


class Skip(Exception):
    pass


def run(command, **options):
    """Runs a command of the test's own; its failure is the caller's to judge."""
    return subprocess.run(command, capture_output=True, text=True, timeout=60, **options)


def spellings(name):
    """Every spelling of name that a disk ignoring case, or a system trimming names, might take
    for it, percent-encoded as a browser sends it."""
    cases = dict.fromkeys([name, name.upper(), name.lower(), name.swapcase(), name.title()])
    ends = ("", ".", " ", "..", ". ", " .")
    return ["/" + urllib.parse.quote(spelt + end) for spelt in cases for end in ends]


class Disk:
    """A disk image made and mounted in a temporary folder, unmounted and removed at the end."""

    def __init__(self, kind):
        self.kind = kind
        self.temporary = tempfile.mkdtemp(prefix="taliven-disk-")
        self.image = os.path.join(self.temporary, kind + ".img")
        self.mount_point = os.path.join(self.temporary, "mnt")
        os.mkdir(self.mount_point)
        self.loop = None
        self.mounted = False

    def make(self, files):
        """Makes the file system, puts files ({name: bytes}, "/" for a subfolder) on it and
        mounts it. FAT is filled with mtools before mounting: lower-case 8.3 names get no long
        name there, as Windows writes them."""
        with open(self.image, "wb") as f:
            f.truncate(IMAGE_MIB << 20)
        mkfs = ["mkfs.fat", "-F", "32"] if self.kind == "fat" else ["mkfs.exfat"]
        made = run(mkfs + [self.image])
        if made.returncode != 0:
            raise Skip("%s failed: %s" % (mkfs[0], made.stderr.strip()))
        if self.kind == "fat":
            self._fill_with_mtools(files)
            self._mount(["fusefat", "-o", "rw+", self.image, self.mount_point])
        else:
            loop = run(["losetup", "--find", "--show", self.image])
            if loop.returncode != 0:
                raise Skip("no loop device for exfat-fuse: " + loop.stderr.strip())
            self.loop = loop.stdout.strip()
            self._mount(["mount.exfat-fuse", self.loop, self.mount_point])
            for name, content in files.items():
                path = os.path.join(self.mount_point, name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "wb") as f:
                    f.write(content)

    def _fill_with_mtools(self, files):
        source = os.path.join(self.temporary, "files")
        for name, content in files.items():
            path = os.path.join(source, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(content)
            if "/" in name:
                run(["mmd", "-i", self.image, "::/" + os.path.dirname(name)])
            copied = run(["mcopy", "-i", self.image, path, "::/" + name])
            if copied.returncode != 0:
                raise AssertionError("mcopy %s: %s" % (name, copied.stderr))

    def _mount(self, command):
        mounted = run(command)
        if mounted.returncode != 0 or not os.path.ismount(self.mount_point):
            raise Skip("%s could not mount: %s" % (command[0], (mounted.stderr or
                                                                 mounted.stdout).strip()))
        self.mounted = True

    def remove(self):
        if self.mounted:
            for _ in range(50):  # the program may take a moment to let go of its files
                if run(["umount", self.mount_point]).returncode == 0:
                    break
                time.sleep(0.1)
        if self.loop:
            run(["losetup", "--detach", self.loop])
        shutil.rmtree(self.temporary, ignore_errors=True)


def fetch(port, request):
    """Sends one request over a connection of its own; returns (status code, body)."""
    with socket.create_connection(("127.0.0.1", port), timeout=e2e.WAIT_SECONDS) as s:
        s.sendall(request)
        answer = b""
        while chunk := s.recv(65536):
            answer += chunk
    head, _, body = answer.partition(b"\r\n\r\n")
    return int(head.split(b" ", 2)[1]), body


def post_form(port):
    body = b"FirstName=Ann&LastName=Smith"
    status, _ = fetch(port, b"POST /cgi-bin/cgifrm1.exe HTTP/1.0\r\nContent-Type: "
                            b"application/x-www-form-urlencoded\r\nContent-Length: %d\r\n\r\n%s"
                      % (len(body), body))
    assert status == 200, status


def head_of(path):
    """Enough of a file to tell the own files and the documents apart."""
    with open(path, "rb") as f:
        return f.read(4096)


def ask_everything(port, disk, phase, table):
    """Asks for every spelling and the documents; adds a line per request to table and returns
    the requests answered otherwise than expected."""
    on_disk = {name: head_of(os.path.join(disk.mount_point, name)) for name in OWN_NAMES}
    expected = [(path, 404, None) for name in OWN_NAMES for path in spellings(name)]
    expected += [("/sub/../" + urllib.parse.quote(name.upper()), 404, None)
                 for name in OWN_NAMES]
    expected += [("/sub/taliven.ini", 200, SUB_SETTINGS), ("/SUB/TALIVEN.INI", 200, SUB_SETTINGS),
                 ("/index.htm", 200, INDEX), ("/INDEX.HTM", 200, INDEX),
                 ("/Index.Htm", 200, INDEX)]
    wrong = []
    for path, status, content in expected:
        reached = os.path.join(disk.mount_point, urllib.parse.unquote(path).lstrip("/"))
        reaches = "-"
        if os.path.isfile(reached):
            head = head_of(reached)
            reaches = next((n for n, c in on_disk.items() if c == head), "a document")
        got, body = fetch(port, b"GET " + path.encode() + b" HTTP/1.0\r\n\r\n")
        table.append("%-6s %-7s %-26s %-12s %d" % (disk.kind, phase, path, reaches, got))
        if got != status or (content is not None and body != content):
            wrong.append("%s %s: %d (expected %d)" % (phase, path, got, status))
    return wrong


def forget_inodes(path):
    """Makes the kernel forget its cached inodes until the file at path has a new inode number
    (the FUSE driver hands the old one back when asked again before the kernel's notice that it
    forgot the file has reached it); returns a line for the table."""
    before = os.stat(path).st_ino
    for _ in range(10):
        try:
            with open("/proc/sys/vm/drop_caches", "w") as f:
                f.write("2\n")
        except OSError as error:
            return None, "# after drop_caches: not run (%s)" % error
        time.sleep(0.5)
        after = os.stat(path).st_ino
        if after != before:
            break
    return after != before, "# drop_caches: inode of %s %d -> %d" % (
        os.path.basename(path), before, after)


def arguments():
    parser = argparse.ArgumentParser()
    parser.add_argument("--disk", choices=TOOLS, required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--artifacts", required=True)
    return parser.parse_args()


def check_can_mount(kind):
    missing = e2e.missing_tools(TOOLS[kind])
    if missing:
        raise Skip("missing " + ", ".join(missing))
    if not os.access("/dev/fuse", os.R_OK | os.W_OK):
        raise Skip("/dev/fuse cannot be opened by this user")
    if kind == "exfat" and os.geteuid() != 0:
        raise Skip("exfat-fuse mounts only a block device: a loop device needs root")


def serve_and_ask(args, disk):
    port = e2e.free_port()
    with open(args.program, "rb") as f:
        program = f.read()
    disk.make({"taliven": program,
               "taliven.ini": b"[Data]\r\nPort=%d\r\n" % port,
               "taliven.log": b"[00:00:00 2024/01/31 Log file opened]\r\n",
               "index.htm": INDEX,
               "sub/taliven.ini": SUB_SETTINGS})
    output = open(os.path.join(args.artifacts, "program-output.txt"), "wb")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    process = subprocess.Popen([os.path.join(disk.mount_point, "taliven")], cwd=disk.mount_point,
                               env=env, stdout=output, stderr=subprocess.STDOUT)
    try:
        e2e.wait_until("the program to listen", lambda: process.poll() is not None or
                       e2e.accepts_connections(port))
        assert process.poll() is None, "the program ended at start"
        post_form(port)  # the record file, written by the program through FUSE
        # The own files older than the first look by more than status times may lag behind
        # it, as on a stick in use for days: a remembered identity would not be looked up again.
        time.sleep(STATUS_TIME_MARGIN + 1)
        table, wrong = [], []
        wrong += ask_everything(port, disk, "before", table)
        forgotten, line = forget_inodes(os.path.join(disk.mount_point, "CgiFrm1.txt"))
        table.append(line)
        if forgotten is not None:
            wrong += ask_everything(port, disk, "after", table)
        assert process.poll() is None, "the program ended"
        return table, wrong
    finally:
        e2e.stop(process)
        output.close()


def main():
    args = arguments()
    os.makedirs(args.artifacts, exist_ok=True)
    disk = None
    try:
        check_can_mount(args.disk)
        disk = Disk(args.disk)
        table, wrong = serve_and_ask(args, disk)
    except Skip as reason:
        print("skipped: " + str(reason))
        return e2e.SKIPPED
    finally:
        if disk is not None:
            disk.remove()
    text = "\n".join(["disk   phase   request                    reaches      answer"] + table)
    with open(os.path.join(args.artifacts, "answers.txt"), "w") as f:
        f.write(text + "\n")
    print(text)
    assert not wrong, "answered otherwise than expected:\n" + "\n".join(wrong)
    with open(os.path.join(args.artifacts, "program-output.txt"), "rb") as f:
        assert b"Sanitizer" not in f.read(), "the sanitizers reported: see program-output.txt"
    print("every spelling of every own file refused on %s" % args.disk)
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""Starts the stand-in account service (a Linux program) for Windows tests running under Wine.

A Windows program cannot start a Linux one, so the tests that need the service as a child of
their own (tests/support/service_child.h) ask this small server on 127.0.0.1 instead: it starts
brickwald-account-service with the test's arguments, answers with the service's start-up banner,
and stops it again when asked. Arguments that are Windows paths (a drive letter, a colon and a
backslash) are turned into the Linux paths Wine keeps them at, so the service reads and writes
the test's own temporary folders. Every service still running is stopped when this ends.

Usage: service_host.py SERVICE PORT_FILE
  SERVICE    the Linux build of brickwald-account-service
  PORT_FILE  written with this server's port once it listens

Requests (bodies and answers are JSON):
  POST /start  ["--port", "0", ...]  -> {"id": N, "banner": [lines up to "listening on ..."]}
  POST /stop   {"id": N, "signal": 15} -> {"code": exit code, or 128 + the signal}
"""
import http.server
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

service_program = sys.argv[1]
port_file = sys.argv[2]
logs = tempfile.mkdtemp(prefix="bw-service-host.")
children = {}
lock = threading.Lock()
next_id = [1]


def linux_path(arg):
    """A Windows path "X:\\..." as Wine stores it: the drive's link in the prefix's dosdevices."""
    match = re.match(r"^([A-Za-z]):\\(.*)$", arg)
    if not match:
        return arg
    prefix = os.environ.get("WINEPREFIX", os.path.expanduser("~/.wine"))
    drive = os.path.realpath(os.path.join(prefix, "dosdevices", match.group(1).lower() + ":"))
    return os.path.join(drive, *[part for part in match.group(2).split("\\") if part])


def start(args):
    with lock:
        number = next_id[0]
        next_id[0] += 1
    log_path = os.path.join(logs, "service-%d.log" % number)
    log = open(log_path, "wb")
    child = subprocess.Popen([service_program] + [linux_path(a) for a in args], stdout=log,
                             stderr=sys.stderr, stdin=subprocess.DEVNULL)
    log.close()
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        with open(log_path, "r", encoding="utf-8", errors="replace") as f:
            lines = f.read().split("\n")
        complete = lines[:-1]
        if any(line.startswith("listening on ") for line in complete):
            with lock:
                children[number] = child
            return {"id": number, "banner": complete}
        if child.poll() is not None:
            return None
        time.sleep(0.05)
    child.kill()
    child.wait()
    return None


def stop(number, signal_number):
    with lock:
        child = children.pop(number, None)
    if child is None:
        return None
    child.send_signal(signal_number)
    try:
        code = child.wait(10)
    except subprocess.TimeoutExpired:
        child.kill()
        child.wait()
        return -1
    return 128 - code if code < 0 else code


class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = json.loads(self.rfile.read(length) or b"null")
        if self.path == "/start" and isinstance(body, list):
            answer = start([str(a) for a in body])
        elif self.path == "/stop" and isinstance(body, dict):
            code = stop(int(body.get("id", 0)), int(body.get("signal", signal.SIGTERM)))
            answer = None if code is None else {"code": code}
        else:
            answer = None
        data = json.dumps(answer).encode()
        self.send_response(200 if answer is not None else 500)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def log_message(self, *args):
        pass


def end(*_):
    with lock:
        for child in children.values():
            child.kill()
            child.wait()
        children.clear()
    shutil.rmtree(logs, ignore_errors=True)
    os._exit(0)


signal.signal(signal.SIGTERM, end)
signal.signal(signal.SIGINT, end)
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
with open(port_file + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
os.rename(port_file + ".tmp", port_file)
server.serve_forever()

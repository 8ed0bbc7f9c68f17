"""A file server on 127.0.0.1 for the resumed-download tests, with switchable misbehaviour.

Usage: range_server.py FOLDER PORT_FILE LOG_FILE. Serves FOLDER/NAME at /files/NAME and writes
its port into PORT_FILE once it listens. Each request is logged to LOG_FILE as one JSON line
(path, Range, If-Range). The query string chooses the behaviour of one request:
  cut=N          close the connection once the body has reached byte N of the file
  range=honour   Range with If-Range as HTTP says (the default)
  range=ignore   always 200 with the whole file
  range=blind    206 for any Range, If-Range unread (a server that misses a changed file)
  range=early    206 whose Content-Range starts 100 bytes before the asked offset
  range=refuse   416 for any Range
  validator=etag|lastmod|weak|none   which validator the reply carries (default etag)
The validators follow the file's content, so a changed file has new ones."""
import hashlib
import http.server
import json
import os
import socketserver
import sys
import urllib.parse


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query))
        asked = self.headers.get("Range", "")
        if_range = self.headers.get("If-Range", "")
        with open(self.server.log_path, "a") as log:
            log.write(json.dumps({"path": url.path, "range": asked, "if_range": if_range}) + "\n")
        name = url.path[len("/files/"):] if url.path.startswith("/files/") else ""
        path = os.path.join(self.server.folder, name)
        if not name or "/" in name or not os.path.isfile(path):
            return self.reply(404, b"no such file", {})
        with open(path, "rb") as f:
            data = f.read()
        digest = hashlib.sha256(data).hexdigest()[:16]
        etag = '"' + digest + '"'
        # One second per content: a changed file has another date.
        lastmod = "Mon, 01 Jan 2024 %02d:%02d:%02d GMT" % (
            int(digest[0:2], 16) % 24, int(digest[2:4], 16) % 60, int(digest[4:6], 16) % 60)
        which = query.get("validator", "etag")
        headers = {}
        if which == "etag":
            headers["ETag"] = etag
        elif which == "weak":
            headers["ETag"] = "W/" + etag
        elif which == "lastmod":
            headers["Last-Modified"] = lastmod
        mode = query.get("range", "honour")

        start = None
        if asked.startswith("bytes=") and asked.endswith("-"):
            try:
                start = int(asked[len("bytes="):-1])
            except ValueError:
                start = None
        if start is not None and mode == "refuse":
            return self.reply(416, b"", {"Content-Range": "bytes */%d" % len(data)})
        if start is not None and mode == "honour" and if_range not in (etag, lastmod):
            start = None  # the file changed: all of it
        if mode == "ignore":
            start = None
        if start is not None and mode == "early":
            start = max(0, start - 100)
        if start is not None and start < len(data):
            headers["Content-Range"] = "bytes %d-%d/%d" % (start, len(data) - 1, len(data))
            return self.reply(206, data[start:], headers, start, query)
        return self.reply(200, data, headers, 0, query)

    def reply(self, status, body, headers, offset=0, query=None):
        self.send_response(status)
        for name, value in headers.items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        cut = int((query or {}).get("cut", "-1"))
        if cut >= 0:
            body = body[:max(0, cut - offset)]
        try:
            self.wfile.write(body)
            self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError):
            pass
        self.close_connection = True


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    folder, port_file, log_path = sys.argv[1:4]
    server = Server(("127.0.0.1", 0), Handler)
    server.folder = folder
    server.log_path = log_path
    with open(port_file + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(port_file + ".tmp", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()

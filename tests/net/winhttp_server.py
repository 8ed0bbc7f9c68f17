"""A small HTTP server on 127.0.0.1 for the WinHTTP tests, started on Linux by
scripts/test-windows.sh while the Windows test program runs under Wine. Writes its port into the
file named by its one argument once it listens."""
import http.server
import os
import socketserver
import sys
import threading

# The resumable file: RESUMABLE_SIZE bytes (byte i is (i * 131 + i // 509) % 256) with a strong
# ETag. A request without a Range is announced the whole length and cut after RESUMABLE_CUT
# bytes; "Range: bytes=N-" with an If-Range naming the ETag is answered 206 with the rest.
RESUMABLE_SIZE = 300000
RESUMABLE_CUT = 120000
RESUMABLE_ETAG = '"bw-resumable-1"'
RESUMABLE_BODY = bytes((i * 131 + i // 509) % 256 for i in range(RESUMABLE_SIZE))
# The Range and If-Range of each request to /resumable/RUN, one "RANGE|IF-RANGE" line each, kept
# per RUN (a name the test picks) for /resumable-seen/RUN.
seen = {}
seen_lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        port = self.server.server_address[1]
        if self.path == "/hello":
            self.reply(200, b"hello from the server", [("Content-Type", "text/plain")])
        elif self.path == "/redirect":
            # Plain http between two loopback names: followed.
            self.reply(302, b"", [("Location", "http://localhost:%d/hello" % port)])
        elif self.path == "/away":
            self.reply(302, b"", [("Location", "http://example.invalid/x")])
        elif self.path == "/missing":
            self.reply(404, b"no such page " * 1000, [("Content-Type", "text/plain")])
        elif self.path == "/short":
            # Announces 100 bytes, sends 50, closes.
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.end_headers()
            self.wfile.write(b"x" * 50)
            self.wfile.flush()
            self.close_connection = True
        elif self.path == "/huge":
            # Announces more than 8 MiB; the client must stop before reading.
            self.send_response(200)
            self.send_header("Content-Length", "9000000")
            self.end_headers()
            self.wfile.flush()
            self.close_connection = True
        elif self.path.startswith("/resumable/"):
            self.resumable(self.path[len("/resumable/"):])
        elif self.path.startswith("/resumable-seen/"):
            with seen_lock:
                lines = seen.get(self.path[len("/resumable-seen/"):], [])
                self.reply(200, "".join(line + "\n" for line in lines).encode())
        elif self.path == "/headers":
            self.reply(200, (self.headers.get("X-Brickwald", "") + "|" +
                             self.headers.get("Cookie", "")).encode())
        else:
            self.reply(404, b"")

    def resumable(self, run):
        asked = self.headers.get("Range", "")
        if_range = self.headers.get("If-Range", "")
        with seen_lock:
            seen.setdefault(run, []).append(asked + "|" + if_range)
        start = None
        if asked.startswith("bytes=") and asked.endswith("-") and if_range == RESUMABLE_ETAG:
            start = int(asked[len("bytes="):-1])
        if start is not None and start < RESUMABLE_SIZE:
            self.reply(206, RESUMABLE_BODY[start:], [
                ("ETag", RESUMABLE_ETAG),
                ("Content-Range", "bytes %d-%d/%d" % (start, RESUMABLE_SIZE - 1, RESUMABLE_SIZE))])
            return
        self.send_response(200)
        self.send_header("ETag", RESUMABLE_ETAG)
        self.send_header("Content-Length", str(RESUMABLE_SIZE))
        self.end_headers()
        self.wfile.write(RESUMABLE_BODY[:RESUMABLE_CUT])
        self.wfile.flush()
        self.close_connection = True

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        self.reply(200, b"POST " + body)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def main():
    server = Server(("127.0.0.1", 0), Handler)
    port_file = sys.argv[1]
    with open(port_file + ".tmp", "w") as out:
        out.write(str(server.server_address[1]))
    os.replace(port_file + ".tmp", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()

"""A small HTTP server on 127.0.0.1 for the WinHTTP tests, started on Linux by
scripts/test-windows.sh while the Windows test program runs under Wine. Writes its port into the
file named by its one argument once it listens."""
import http.server
import os
import socketserver
import sys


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
        elif self.path == "/headers":
            self.reply(200, (self.headers.get("X-Brickwald", "") + "|" +
                             self.headers.get("Cookie", "")).encode())
        else:
            self.reply(404, b"")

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

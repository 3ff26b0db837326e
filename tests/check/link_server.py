#!/usr/bin/env python3
"""A web server for the link check tests, on 127.0.0.1 and a free port, with a path per behaviour.

Prints its port on the first line of standard output, then serves until it is ended. /stats tells
what reached it (requests, the most in flight at once, one line per request) and /reset forgets it;
neither counts as a request.
"""
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

lock = threading.Lock()
state = {"requests": 0, "in_flight": 0, "max_in_flight": 0, "log": [], "seen": set()}


def reset():
    state.update(requests=0, in_flight=0, max_in_flight=0, log=[], seen=set())


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, code, headers=(), body=b"page\n"):
        self.send_response(code)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            try:
                self.wfile.write(body)
            except (BrokenPipeError, ConnectionResetError):
                pass

    def do_HEAD(self):
        self.serve()

    def do_GET(self):
        self.serve()

    def serve(self):
        url = urlsplit(self.path)
        path, query = url.path, parse_qs(url.query)
        if path == "/stats":
            with lock:
                lines = ["requests=%d" % state["requests"], "max_in_flight=%d" % state["max_in_flight"]]
                lines += state["log"]
            return self.answer(200, body=("\n".join(lines) + "\n").encode())
        if path == "/reset":
            with lock:
                reset()
            return self.answer(200)
        with lock:
            state["requests"] += 1
            state["in_flight"] += 1
            state["max_in_flight"] = max(state["max_in_flight"], state["in_flight"])
            state["log"].append("%s %s %.3f" % (self.command, self.path, time.monotonic()))
            first_time = self.path not in state["seen"]
            state["seen"].add(self.path)
        try:
            self.route(path, query, first_time)
        finally:
            with lock:
                state["in_flight"] -= 1

    def route(self, path, query, first_time):
        if path == "/ok" or path.startswith("/page/"):
            return self.answer(200)
        if path == "/redirect":
            return self.answer(301, [("Location", "/ok")])
        if path.startswith("/chain/"):
            left = int(path.rsplit("/", 1)[1])
            return self.answer(200) if left == 0 else self.answer(302, [("Location", "/chain/%d" % (left - 1))])
        if path == "/elsewhere":
            return self.answer(302, [("Location", query["to"][0])])
        if path == "/missing":
            return self.answer(404)
        if path == "/gone":
            return self.answer(410)
        if path == "/error":
            return self.answer(500)
        if path == "/forbidden":
            return self.answer(403)
        if path == "/limited":
            return self.answer(429, [("Retry-After", "1")]) if first_time else self.answer(200)
        if path == "/patience":
            return self.answer(429, [("Retry-After", "3600")])
        if path == "/busy":
            return self.answer(503)
        if path == "/slow":
            time.sleep(3)
            return self.answer(200)
        if path.startswith("/hold/"):
            time.sleep(0.3)
            return self.answer(200)
        if path == "/nohead":
            return self.answer(405) if self.command == "HEAD" else self.answer(200)
        return self.answer(404)


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())

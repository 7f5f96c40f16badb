#!/usr/bin/python3
"""A feed server for the calendars' tests, on 127.0.0.1 and a free port.

Serves the files of FOLDER as text/calendar (the tests change them between
refreshes), and three hostile feeds of its own: /stall.ics answers nothing
ever, /big.ics is 50 MB of one calendar, /page.ics is an HTML page.
Prints its port on the first line of its output; ends on SIGTERM.

Usage: feed_server.py FOLDER"""

import http.server
import os
import socketserver
import sys
import time

FOLDER = sys.argv[1]
BIG_BYTES = 50 * 1024 * 1024


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def send_text(self, body, kind="text/calendar"):
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        name = self.path.split("?")[0].lstrip("/")
        if name == "stall.ics":
            time.sleep(600)
            return
        if name == "page.ics":
            self.send_text(b"<!DOCTYPE html><html><body><p>Please sign in.</p></body></html>\n", "text/html")
            return
        if name == "big.ics":
            head = (b"BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//big//EN\r\nBEGIN:VEVENT\r\nUID:big\r\n"
                    b"DTSTAMP:20260101T000000Z\r\nDTSTART;VALUE=DATE:20270101\r\nSUMMARY:big\r\n")
            tail = b"END:VEVENT\r\nEND:VCALENDAR\r\n"
            line = b"X-PAD:" + b"x" * 70 + b"\r\n"
            count = (BIG_BYTES - len(head) - len(tail)) // len(line)
            self.send_response(200)
            self.send_header("Content-Type", "text/calendar")
            self.send_header("Content-Length", str(len(head) + count * len(line) + len(tail)))
            self.end_headers()
            self.wfile.write(head)
            chunk = line * 1000
            for _ in range(count // 1000):
                self.wfile.write(chunk)
            self.wfile.write(line * (count % 1000))
            self.wfile.write(tail)
            return
        path = os.path.join(FOLDER, os.path.basename(name))
        if not name or not os.path.isfile(path):
            self.send_error(404)
            return
        with open(path, "rb") as f:
            self.send_text(f.read())


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


server = Server(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()

"""An HTTP server of the sync tests' own on 127.0.0.1, on a free port that it
writes to PORT_FILE once it listens. It answers every request in one way:

    stream  200 with a body that never ends (chunks of "x" as fast as they go)
    stall   takes the connection and the request and never answers
    status  answers with the status given as the third argument (e.g. 400)

    python3 hostile_server.py PORT_FILE MODE [STATUS]
"""

import os
import socket
import sys
import threading
import time

CHUNK = b"<x>" + b"x" * 65536 + b"</x>\n"


def read_request(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        got = conn.recv(65536)
        if not got:
            return None
        data += got
    head, _, rest = data.partition(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value.strip())
    while len(rest) < length:
        got = conn.recv(65536)
        if not got:
            break
        rest += got
    return head


def serve(conn, mode, status):
    try:
        while read_request(conn) is not None:
            if mode == "stall":
                while True:
                    time.sleep(3600)
            if mode == "stream":
                conn.sendall(b"HTTP/1.1 207 Multi-Status\r\nContent-Type: text/xml\r\n"
                             b"Transfer-Encoding: chunked\r\n\r\n")
                piece = b"%x\r\n%s\r\n" % (len(CHUNK), CHUNK)
                while True:
                    conn.sendall(piece)
            conn.sendall(b"HTTP/1.1 %d Test\r\nContent-Length: 0\r\n\r\n" % status)
    except OSError:
        pass
    finally:
        conn.close()


def main():
    port_file, mode = sys.argv[1:3]
    status = int(sys.argv[3]) if len(sys.argv) > 3 else 400
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    with open(port_file + ".tmp", "w") as f:
        f.write(str(listener.getsockname()[1]))
    os.rename(port_file + ".tmp", port_file)
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn, mode, status), daemon=True).start()


if __name__ == "__main__":
    main()

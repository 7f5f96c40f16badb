#!/usr/bin/env python3
"""Time and peak memory of quillmere-messages sync against a local radicale:
a first sync of 2,000 messages, and a sync with nothing to do; the median of
five runs each. Usage: bench/sync_figures.py build/quillmere"""
import os, shutil, statistics, subprocess, sys, tempfile, time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
sys.dont_write_bytecode = True
import test_sync as t  # noqa: E402  (its server and machine helpers)


def timed(cmd):
    start = time.monotonic()
    res = subprocess.run(["/usr/bin/time", "-f", "%M"] + cmd, capture_output=True)
    if res.returncode != 0:
        sys.exit(res.stderr.decode())
    return time.monotonic() - start, int(res.stderr.decode().strip().splitlines()[-1])


def main(program_dir):
    first, idle = [], []
    for run in range(5):
        root = tempfile.mkdtemp(prefix="quill-sync-bench-")
        server = t.Server(root)
        server.start()
        try:
            t.Phone(server)
            secret = os.path.join(root, "secret")
            open(secret, "w").write(t.PASSWORD)
            m = t.Machine(program_dir, root, "m", server, secret)
            with open(m.path("quillmer.dat"), "wb") as f:
                for i in range(2000):
                    f.write(b"%6d%4d%4d%4d%4d message %d\r\n" % (2031 + i // 336, 1 + i // 28 % 12, 1 + i % 28, -1, -1, i))
            m.setup()
            first.append(timed([m.path(t.TOOL), "sync"]))
            idle.append(timed([m.path(t.TOOL), "sync"]))
        finally:
            server.stop()
            shutil.rmtree(root, ignore_errors=True)
    for name, runs in (("first sync, 2,000 messages", first), ("sync with nothing to do", idle)):
        print("%s: %.2f s, peak RSS %d kB (median of 5; the largest process, vdirsyncer's or ours)"
              % (name, statistics.median(r[0] for r in runs), statistics.median(r[1] for r in runs)))


if __name__ == "__main__":
    main(sys.argv[1])

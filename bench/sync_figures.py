#!/usr/bin/env python3
"""Time and peak memory of `quillmere-messages sync` against a local radicale
(htpasswd with bcrypt, as the end-to-end test starts it): a first sync of
2,000 messages, and a sync with nothing to do right after it; five runs each
on a fresh server and program folder, medians with the smallest and largest.

Usage: bench/sync_figures.py build/quillmere [--runs N] [--messages N] [--jobs N]

--jobs runs that many of the runs side by side, each with its own radicale
(a first sync of 2,000 takes minutes); the CPU figures hold, the wall times
then include the others' load.

What each figure covers:
  wall           the whole command, from start to exit (it runs vdirsyncer
                 as a child, once, or twice when the merge in withdrew items)
  peak ours      quillmere-messages' own peak resident set (VmHWM, read every
                 10 ms while it runs; vdirsyncer is a separate process)
  peak vdirs.    the largest peak resident set of its vdirsyncer runs
                 (/usr/bin/time around vdirsyncer, through a PATH shim)
  vdirs. wall    the time spent in vdirsyncer runs
  cpu ours       user+system time of quillmere-messages alone
  cpu vdirs.     user+system time of the vdirsyncer runs
  cpu server     user+system time radicale spent during the command
Before the runs it prints the load average and the busiest other processes,
since the machine may be shared: what else ran changes the wall times."""
import argparse
import concurrent.futures
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
# Its server, phone and machine helpers; importing it also starts this script
# again under Debian's interpreter when this one lacks python3-caldav.
import test_sync as t  # noqa: E402

TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """User and system time of a process and its reaped children, in seconds."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return sum(int(v) for v in fields[11:15]) / TICK


def peak_kb(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def vdirsyncer_shim(root):
    """A folder whose vdirsyncer runs the real one under /usr/bin/time."""
    real = shutil.which("vdirsyncer")
    if real is None:
        sys.exit("vdirsyncer is not installed")
    folder = os.path.join(root, "shim")
    os.makedirs(folder)
    log = os.path.join(root, "vdirsyncer-runs")
    script = os.path.join(folder, "vdirsyncer")
    with open(script, "w") as f:
        f.write('#!/bin/sh\nexec /usr/bin/time -a -o "%s" -f "%%e %%U %%S %%M" "%s" "$@"\n' % (log, real))
    os.chmod(script, 0o755)
    return folder, log


def measure(cmd, shim, vdir_log, server):
    """Runs one sync; its figures as a dict."""
    if os.path.exists(vdir_log):
        os.remove(vdir_log)
    env = dict(os.environ, PATH=shim + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"))
    server_before = cpu_seconds(server.proc.pid)
    start = time.monotonic()
    with tempfile.TemporaryFile() as out:
        proc = subprocess.Popen(cmd, env=env, stdout=out, stderr=subprocess.STDOUT)
        ours = 0
        while True:
            pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
            if pid:
                break
            ours = max(ours, peak_kb(proc.pid))
            time.sleep(0.01)
        proc.returncode = os.waitstatus_to_exitcode(status)
        wall = time.monotonic() - start
        out.seek(0)
        output = out.read().decode(errors="replace")
    if proc.returncode != 0:
        sys.exit("%s failed:\n%s" % (" ".join(cmd), output))
    server_cpu = cpu_seconds(server.proc.pid) - server_before
    runs = []
    with open(vdir_log) as f:
        for line in f:
            parts = line.split()
            if len(parts) == 4 and parts[0][0].isdigit():
                runs.append([float(p) for p in parts])
    vdir_cpu = sum(r[1] + r[2] for r in runs)
    vdir_peak = max(r[3] for r in runs)
    # wait4's figures hold the command's reaped children (vdirsyncer) too: its
    # peak is the larger of the two, and exactly ours when above vdirsyncer's.
    if usage.ru_maxrss > vdir_peak:
        ours = usage.ru_maxrss
    return {
        "wall": wall,
        "peak ours": ours,
        "peak vdirs.": vdir_peak,
        "vdirs. runs": len(runs),
        "vdirs. wall": sum(r[0] for r in runs),
        "cpu ours": usage.ru_utime + usage.ru_stime - vdir_cpu,
        "cpu vdirs.": vdir_cpu,
        "cpu server": server_cpu,
        "summary": output.strip().splitlines()[0] if output.strip() else "",
    }


def one_run(program_dir, messages):
    root = tempfile.mkdtemp(prefix="quill-sync-bench-")
    server = t.Server(root)
    server.start()
    try:
        t.Phone(server)
        secret = os.path.join(root, "secret")
        with open(secret, "w") as f:
            f.write(t.PASSWORD)
        os.chmod(secret, 0o600)
        m = t.Machine(program_dir, root, "m", server, secret)
        with open(m.path("quillmer.dat"), "wb") as f:
            for i in range(messages):
                f.write(b"%6d%4d%4d%4d%4d message %d\r\n"
                        % (2031 + i // 336, 1 + i // 28 % 12, 1 + i % 28, -1, -1, i))
        m.setup()
        shim, vdir_log = vdirsyncer_shim(root)
        first = measure([m.path(t.TOOL), "sync"], shim, vdir_log, server)
        idle = measure([m.path(t.TOOL), "sync"], shim, vdir_log, server)
        return first, idle
    finally:
        server.stop()
        shutil.rmtree(root, ignore_errors=True)


def what_else_ran():
    load = os.getloadavg()
    busy = [b for b in subprocess.run(["ps", "-eo", "pcpu,comm", "--sort=-pcpu", "--no-headers"],
                                      capture_output=True, text=True).stdout.splitlines()
            if b.split()[1:] != ["ps"]][:6]
    return "load average %.2f %.2f %.2f on %d cores; busiest: %s" % (
        load[0], load[1], load[2], os.cpu_count(), ", ".join(" ".join(b.split()) for b in busy))


def report(name, runs):
    print("%s (%d runs; median [smallest, largest]):" % (name, len(runs)))
    for key, unit, scale in (("wall", "s", 1), ("vdirs. wall", "s", 1), ("cpu ours", "s", 1), ("cpu vdirs.", "s", 1),
                             ("cpu server", "s", 1), ("peak ours", "MB", 1 / 1024), ("peak vdirs.", "MB", 1 / 1024)):
        values = [r[key] * scale for r in runs]
        print("  %-12s %8.2f %s  [%.2f, %.2f]" % (key, statistics.median(values), unit, min(values), max(values)))
    print("  vdirsyncer runs per sync: %s; summary: %s" % (
        sorted({r["vdirs. runs"] for r in runs}), runs[-1]["summary"]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program_dir")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--messages", type=int, default=2000)
    parser.add_argument("--jobs", type=int, default=1)
    args = parser.parse_args()
    print("before:", what_else_ran(), flush=True)
    first, idle = [], []
    with concurrent.futures.ProcessPoolExecutor(args.jobs) as pool:
        runs = [pool.submit(one_run, args.program_dir, args.messages) for _ in range(args.runs)]
        for n, run in enumerate(concurrent.futures.as_completed(runs)):
            f, i = run.result()
            first.append(f)
            idle.append(i)
            print("run %d: first %.1f s, nothing to do %.1f s; %s" % (n + 1, f["wall"], i["wall"], what_else_ran()),
                  flush=True)
    report("first sync, %d messages" % args.messages, first)
    report("sync with nothing to do", idle)


if __name__ == "__main__":
    main()

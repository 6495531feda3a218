#!/usr/bin/env python3
"""The console's Exchanges window opening a big transcript, timed and measured
from outside: the whole kyr-console process, started with --exchanges FILE on
the offscreen platform.

Usage: exchanges_open_bench.py BUILD_DIR [--megabytes N] [--repeats N]
                               [--before KYR_CONSOLE] [--keep FILE]

A real session is recorded with kyr run against kyr-sim on 127.0.0.1 (a
login, sweeps of eight grooms, a mux switch, the logout), then grown to N MB
by repeating its exchanges after the login (seq and t_us renumbered), as
bench/kyr/diff_bench.py grows its files. --keep FILE keeps (and reuses) the
grown file.

For each console the figures are from its start: "first rows" when it says
the window shows the file's first rows, "indexed" when it says the file was
read to its end (kyr-console prints both on stdout for --exchanges), and the
peak resident memory (VmHWM of /proc/PID/status, read after "indexed", before
the console is ended). The median of the repeats; the memory the highest.
--before times another kyr-console (an older build) on the same file.
"""
import argparse
import json
import os
import pathlib
import signal
import statistics
import subprocess
import sys
import tempfile
import time

PLAN = "login\nexpect status ok\n" + "splice all-in 1>8 2>7 3>6 4>5 5>4 6>3 7>2 8>1\n" * 4 + \
    "mux 1\nlogout\n"


def record_session(build, folder):
    plan = folder / "session.plan"
    plan.write_text(PLAN)
    env = dict(os.environ, KYR_PASSWORD="pw")
    sim = subprocess.Popen([str(build / "sim/kyr-sim"), "--port", "0"], stdout=subprocess.PIPE,
                           text=True, env=env)
    try:
        port = sim.stdout.readline().strip().rsplit(":", 1)[1]
        out = folder / "session.jsonl"
        subprocess.run([str(build / "kyr/kyr"), "run", str(plan), "--to", f"127.0.0.1:{port}",
                        "--out", str(out), "--quiet"], env=env, check=True,
                       stdout=subprocess.DEVNULL)
        return out
    finally:
        sim.terminate()
        sim.wait()


def grow(session, out, megabytes):
    """The session's exchanges after the login, again and again, renumbered."""
    lines = [json.loads(line) for line in session.read_text().splitlines()]
    header, records = lines[0], lines[1:]
    tx = [i for i, r in enumerate(records) if r["dir"] == "tx"]
    head = records[: tx[1]]
    body = [r for r in records[tx[1]:] if r["dir"] != "event"]

    def rest(r):  # the line after its seq and t_us
        fields = {k: v for k, v in r.items() if k not in ("seq", "t_us")}
        return json.dumps(fields, separators=(",", ":"))[1:]

    seq = t = 0
    with open(out, "w") as f:
        f.write(json.dumps(header, separators=(",", ":")) + "\n")

        def put(tail):
            nonlocal seq, t
            seq += 1
            t += 50
            f.write(f'{{"seq":{seq},"t_us":{t},{tail}\n')

        for r in head:
            put(rest(r))
        tails = [rest(r) for r in body]
        while f.tell() < megabytes * 1e6:
            for tail in tails:
                put(tail)
    return seq


def peak_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def open_once(console, transcript, home):
    """(seconds to first rows, seconds to indexed, peak resident KiB)."""
    env = dict(os.environ, HOME=str(home), XDG_CONFIG_HOME=str(home / ".config"),
               QT_QPA_PLATFORM="offscreen")
    start = time.perf_counter()
    child = subprocess.Popen([str(console), "--exchanges", str(transcript)], env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    first = indexed = None
    try:
        for line in child.stdout:
            now = time.perf_counter() - start
            if line.endswith("first rows shown\n"):
                first = now
            elif line.endswith("indexed\n"):
                indexed = now
                break
        if first is None or indexed is None:
            sys.exit(f"{console} did not say it opened {transcript}")
        kib = peak_kib(child.pid)
    finally:
        child.send_signal(signal.SIGTERM)
        child.wait()
    return first, indexed, kib


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--megabytes", type=float, default=1000)
    parser.add_argument("--repeats", type=int, default=3)
    parser.add_argument("--before", help="another kyr-console to time on the same file")
    parser.add_argument("--keep", help="the grown file: kept, and used again when there")
    args = parser.parse_args()
    build = pathlib.Path(args.build).resolve()
    with tempfile.TemporaryDirectory() as folder:
        folder = pathlib.Path(folder)
        transcript = pathlib.Path(args.keep) if args.keep else folder / "big.jsonl"
        if not transcript.exists():
            grow(record_session(build, folder), transcript, args.megabytes)
        size = transcript.stat().st_size / 1e6
        with open(transcript) as f:
            records = sum(1 for _ in f) - 1
        consoles = [("kyr-console", build / "console/kyr-console")]
        if args.before:
            consoles.append(("kyr-console, the --before program", pathlib.Path(args.before)))
        print(f"a transcript of {size:.0f} MB, {records} records")
        print("| Console | First rows | Indexed | Rate | Peak memory |")
        print("|---|---|---|---|---|")
        for label, console in consoles:
            runs = [open_once(console, transcript, folder) for _ in range(args.repeats)]
            first = statistics.median(r[0] for r in runs)
            indexed = statistics.median(r[1] for r in runs)
            kib = max(r[2] for r in runs)
            print(f"| {label} (median of {args.repeats}) | {first:.2f} s | {indexed:.2f} s | "
                  f"{size / indexed:.0f} MB/s | {kib / 1024:.0f} MB |", flush=True)


if __name__ == "__main__":
    main()

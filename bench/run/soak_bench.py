#!/usr/bin/env python3
"""Soak throughput and memory of kyr run against kyr-sim.

Usage: soak_bench.py BUILD_DIR [--exchanges N] [--big N]

1. Throughput on one core: kyr run (pinned to CPU 0 with taskset) loops
   `splice all-in 1>8` N times over one connection, closed loop, beside a
   Python http.client keep-alive loop (pinned the same way) posting the same
   groom request N times. kyr-sim runs pinned to CPU 1.
2. Memory: the peak resident size (ru_maxrss, from wait4) of kyr run after
   10^4 and after --big (default 10^6) exchanges of the same loop, with the
   metrics file written: a long run must stay flat.
Everything runs on 127.0.0.1.
"""
import argparse
import base64
import json
import os
import pathlib
import subprocess
import sys
import tempfile
import time

LOOP = """#!/usr/bin/env python3
import http.client, sys, time
body = open(sys.argv[2], "rb").read()
n = int(sys.argv[3])
conn = http.client.HTTPConnection("127.0.0.1", int(sys.argv[1]), timeout=10)
conn.connect()
start = time.perf_counter()
for _ in range(n):
    conn.request("POST", "/xmlrq", body=body, headers={"Content-Type": "text/xml"})
    answer = conn.getresponse()
    answer.read()
print(time.perf_counter() - start)
"""


def start_sim(build, folder):
    # Its lines go to a file: a pipe nobody reads would fill and stall it.
    log = folder / "sim.out"
    sim = subprocess.Popen(["taskset", "-c", "1", str(build / "sim" / "kyr-sim"), "--port", "0"],
                           stdout=log.open("w"), stderr=subprocess.STDOUT)
    for _ in range(200):
        lines = log.read_text().splitlines()
        if lines:
            return sim, int(lines[0].rsplit(":", 1)[1])
        time.sleep(0.05)
    sys.exit("kyr-sim did not start")


def run_measured(command, cwd):
    """Runs to the end; (seconds, peak RSS in kB, stdout)."""
    start = time.perf_counter()
    process = subprocess.Popen(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               text=True)
    out = process.stdout.read()
    err = process.stderr.read()
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{command[0]} failed: {out[-800:]}{err[-800:]}")
    return elapsed, usage.ru_maxrss, out


def plan(folder, exchanges):
    path = folder / f"loop-{exchanges}.plan"
    path.write_text(f"login\nrepeat {exchanges}\n  splice all-in 1>8\nend\n"
                    "expect errors < 0.1%\n")
    return path


def groom_body(build, port, folder):
    """The groom request kyr run sends, from its transcript."""
    transcript = folder / "one.jsonl"
    run_measured([str(build / "kyr" / "kyr"), "run", str(plan(folder, 1)), "--to",
                  f"127.0.0.1:{port}", "--out", str(transcript)], folder)
    for line in transcript.read_text().splitlines()[1:]:
        record = json.loads(line)
        data = base64.b64decode(record.get("data", ""))
        if record.get("dir") == "tx" and b"groom" in data.lower():
            return data.split(b"\r\n\r\n", 1)[1]
    sys.exit("no groom request in the transcript")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", type=pathlib.Path)
    parser.add_argument("--exchanges", type=int, default=20000)
    parser.add_argument("--big", type=int, default=1_000_000)
    args = parser.parse_args()
    args.build = args.build.resolve()
    kyr = str(args.build / "kyr" / "kyr")
    with tempfile.TemporaryDirectory() as tmp:
        folder = pathlib.Path(tmp)
        sim, port = start_sim(args.build, folder)
        try:
            body = folder / "groom.xml"
            body.write_bytes(groom_body(args.build, port, folder))
            (folder / "loop.py").write_text(LOOP)
            n = args.exchanges
            seconds, _, out = run_measured(
                ["taskset", "-c", "0", kyr, "run", str(plan(folder, n)), "--to",
                 f"127.0.0.1:{port}", "--quiet"], folder)
            print(f"kyr run, {n} groom exchanges on one core: {seconds:.2f} s, "
                  f"{n / seconds:,.0f} exchanges/s (process start to exit)")
            print("  " + next(l for l in out.splitlines() if l.startswith("groom:")))
            _, _, out = run_measured(["taskset", "-c", "0", sys.executable, str(folder / "loop.py"),
                                      str(port), str(body), str(n)], folder)
            loop = float(out.strip())
            print(f"Python http.client keep-alive, same {n} requests: {loop:.2f} s, "
                  f"{n / loop:,.0f} requests/s (the loop alone); kyr run {loop / seconds:.2f}x")
            for count in (10_000, args.big):
                seconds, rss, _ = run_measured(
                    [kyr, "run", str(plan(folder, count)), "--to", f"127.0.0.1:{port}",
                     "--quiet", "--metrics", str(folder / "m.prom")], folder)
                print(f"kyr run after {count:,} exchanges: peak RSS {rss} kB "
                      f"({seconds:.1f} s)")
        finally:
            sim.terminate()
            sim.wait()


if __name__ == "__main__":
    main()

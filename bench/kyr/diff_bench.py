#!/usr/bin/env python3
"""kyr diff of two big transcripts and kyr show of one, beside a Python loop
that parses every line and decodes every payload of the same files.

Usage: diff_bench.py BUILD_DIR [--megabytes N] [--repeats N] [--before KYR]

--before times another kyr program (an older build) on the same files.
kyr show of A is timed against the same loop over A alone.

Two real sessions are recorded with kyr run against one kyr-sim on 127.0.0.1
(a login, sweeps of eight grooms, a mux switch, the logout): two runs of one
plan, so their session ids and time stamps differ as two recordings do. Each
is then grown to N MB by repeating its exchanges after the login (seq and t_us
renumbered), which keeps every request with its own run's session. Each figure
is timed from process start to exit (the median of the repeats); the peak
resident memory is the program's own, from /usr/bin/time (wait4 of its child).
"""
import argparse
import json
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

PLAN = "login\nexpect status ok\n" + "splice all-in 1>8 2>7 3>6 4>5 5>4 6>3 7>2 8>1\n" * 4 + \
    "mux 1\nlogout\n"

DECODE_LOOP = """
import base64, json, sys
n = 0
for path in sys.argv[1:]:
    with open(path, "rb") as f:
        for line in f:
            r = json.loads(line)
            if "data" in r:
                n += len(base64.b64decode(r["data"]))
print(n)
"""


def grow(session, out, megabytes):
    lines = [json.loads(line) for line in session.read_text().splitlines()]
    header, records = lines[0], lines[1:]
    tx = [i for i, r in enumerate(records) if r["dir"] == "tx"]
    head = records[: tx[1]]
    body = [r for r in records[tx[1]:] if r["dir"] != "event"]
    seq = t = 0
    with open(out, "w") as f:
        f.write(json.dumps(header, separators=(",", ":")) + "\n")

        def put(r):
            nonlocal seq, t
            seq += 1
            t += 50
            f.write(json.dumps(dict(r, seq=seq, t_us=t), separators=(",", ":")) + "\n")

        for r in head:
            put(r)
        while f.tell() < megabytes * 1e6:
            for r in body:
                put(r)


def timed(command):
    """(seconds, peak resident KiB, stdout) of one run to its end. What kyr show
    prints (more than the file) goes to /dev/null, unkept. The peak is the
    program's own, as /usr/bin/time reads it from wait4: a child of this
    process would start with its memory and report that as its peak."""
    show = "show" in command[1:2]
    start = time.perf_counter()
    child = subprocess.Popen(["/usr/bin/time", "-f", "%M"] + command,
                             stdout=subprocess.DEVNULL if show else subprocess.PIPE,
                             stderr=subprocess.PIPE)
    out = b"" if show else child.stdout.read()
    err = child.stderr.read()
    child.wait()
    elapsed = time.perf_counter() - start
    if child.returncode not in (0, 1):
        sys.exit(f"{command} failed ({child.returncode}): {err.decode()[-500:]}")
    return elapsed, int(err.decode().strip().splitlines()[-1]), out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--megabytes", type=float, default=86)
    parser.add_argument("--repeats", type=int, default=3)
    parser.add_argument("--before", help="another kyr program to time on the same files")
    args = parser.parse_args()
    build = pathlib.Path(args.build).resolve()
    kyr, sim_exe = build / "kyr/kyr", build / "sim/kyr-sim"
    with tempfile.TemporaryDirectory() as folder:
        folder = pathlib.Path(folder)
        plan = folder / "session.plan"
        plan.write_text(PLAN)
        sim = subprocess.Popen([str(sim_exe), "--port", "0"], stdout=subprocess.PIPE, text=True,
                               env=dict(os.environ, KYR_PASSWORD="pw"))
        try:
            port = sim.stdout.readline().strip().rsplit(":", 1)[1]
            env = dict(os.environ, KYR_PASSWORD="pw")
            for name in ("a", "b"):
                subprocess.run([str(kyr), "run", str(plan), "--to", f"127.0.0.1:{port}", "--out",
                                str(folder / f"{name}.jsonl"), "--quiet"], env=env, check=True,
                               stdout=subprocess.DEVNULL)
        finally:
            sim.terminate()
            sim.wait()
        a, b = folder / "big-a.jsonl", folder / "big-b.jsonl"
        grow(folder / "a.jsonl", a, args.megabytes)
        grow(folder / "b.jsonl", b, args.megabytes)
        size = (a.stat().st_size + b.stat().st_size) / 1e6
        rows = {}
        commands = [("kyr diff A B", [str(kyr), "diff", str(a), str(b)])]
        if args.before:
            commands.append(("kyr diff A B, the --before program", [args.before, "diff", str(a),
                                                                    str(b)]))
        commands.append(("Python parse-and-decode loop, both files",
                         [sys.executable, "-c", DECODE_LOOP, str(a), str(b)]))
        one = a.stat().st_size / 1e6
        commands.append(("kyr show A", [str(kyr), "show", str(a)]))
        if args.before:
            commands.append(("kyr show A, the --before program", [args.before, "show", str(a)]))
        commands.append(("Python parse-and-decode loop, A alone",
                         [sys.executable, "-c", DECODE_LOOP, str(a)]))
        for label, command in commands:
            runs = [timed(command) for _ in range(args.repeats)]
            seconds = statistics.median(r[0] for r in runs)
            megabytes = one if label.startswith("kyr show") or label.endswith("A alone") else size
            rows[label] = (seconds, max(r[1] for r in runs), runs[0][2], megabytes)
        summary = rows["kyr diff A B"][2].decode().strip().splitlines()[-1]
        print(f"two transcripts of {size / 2:.1f} MB each ({size:.1f} MB); kyr diff says: {summary}")
        print("| Figure | Time | Rate | Peak memory |")
        print("|---|---|---|---|")
        for label, (seconds, kib, _, megabytes) in rows.items():
            print(f"| {label} (median of {args.repeats}) | {seconds:.2f} s | "
                  f"{megabytes / seconds:.0f} MB/s | {kib / 1024:.0f} MB |")


if __name__ == "__main__":
    main()

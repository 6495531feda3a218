#!/usr/bin/env python3
"""kyr run against kyr-sim: a plan of 1,000 requests, beside the same requests
sent by curl (one process per request) and by a Python keep-alive script.

Usage: run_plan_bench.py BUILD_DIR [--repeats N]

Everything runs on 127.0.0.1 against one kyr-sim (with its exchange log, which
all three pay for alike). The plan logs in and sweeps; it does not log out, so
the session it opened stays valid for the two replays of its own requests,
which are taken from the simulator's log. Each figure is the median of the
repeats, timed from process start to exit.
"""
import argparse
import json
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

ROWS = " ".join(f"{s}>{9 - s}" for s in range(1, 9))  # eight rows: 8 requests a sweep
PEERS = pathlib.Path(__file__).resolve().parent.parent / "peers"


def plan_text():
    # 1 login + 124 sweeps of 8 + 7 mux buttons = 1,000 requests.
    lines = ["login", "expect status ok"]
    lines += [f"splice all-in {ROWS}"] * 124
    lines += [f"mux {1 + i % 4}" for i in range(7)]
    lines += ["expect status ok"]
    return "\n".join(lines) + "\n"


def timed(command, **kwargs):
    start = time.perf_counter()
    done = subprocess.run(command, capture_output=True, text=True, **kwargs)
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"{command[0]} failed ({done.returncode}): {done.stdout[-500:]}{done.stderr[-500:]}")
    return elapsed, done.stdout


def bodies_of_first_client(log, folder):
    """The request bodies of the first connection in the simulator's log."""
    peer = None
    count = 0
    for line in log.read_text(encoding="utf-8").splitlines():
        record = json.loads(line)
        if record.get("direction") != "rx":
            continue
        peer = peer or record["peer"]
        if record["peer"] != peer:
            break
        count += 1
        body = record["text"].split("\r\n\r\n", 1)[1]
        (folder / f"{count:04d}.xml").write_bytes(body.encode("utf-8"))
    return count


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--repeats", type=int, default=5)
    args = parser.parse_args()
    build = pathlib.Path(args.build)
    kyr = build / "kyr" / "kyr"
    sim_exe = build / "sim" / "kyr-sim"

    with tempfile.TemporaryDirectory() as tmp:
        tmp = pathlib.Path(tmp)
        log = tmp / "sim.jsonl"
        # Its output goes to a file: a pipe nobody reads would fill and stall it.
        output = tmp / "sim.out"
        with open(output, "w") as out:
            sim = subprocess.Popen([str(sim_exe), "--port", "0", "--log", str(log)], stdout=out)
        try:
            while not output.read_text().endswith("\n"):
                time.sleep(0.01)
            port = int(output.read_text().splitlines()[0].rsplit(":", 1)[1])
            plan = tmp / "thousand.plan"
            plan.write_text(plan_text())
            run = [str(kyr), "run", str(plan), "--to", f"127.0.0.1:{port}", "--quiet"]

            kyr_times = []
            for _ in range(args.repeats):
                elapsed, out = timed(run)
                steps = len(plan_text().splitlines())
                if not out.rstrip().endswith(f"{steps} passed, 0 failed"):
                    sys.exit(f"the plan did not pass: {out[-300:]}")
                kyr_times.append(elapsed)

            bodies = tmp / "bodies"
            bodies.mkdir()
            count = bodies_of_first_client(log, bodies)
            if count != 1000:
                sys.exit(f"expected 1000 requests in the log, found {count}")

            python_runs = [timed([sys.executable, str(PEERS / "keepalive_replay.py"), str(port),
                                  str(bodies)]) for _ in range(args.repeats)]
            python_times = [elapsed for elapsed, _ in python_runs]
            python_inner = [float(out) / 1e6 for _, out in python_runs]
            curl_times = [timed(["bash", str(PEERS / "curl_replay.sh"), str(port), str(bodies)])[0]
                          for _ in range(max(1, args.repeats // 5))]
        finally:
            sim.terminate()
            sim.wait()

    kyr_s = statistics.median(kyr_times)
    python_s = statistics.median(python_times)
    curl_s = statistics.median(curl_times)
    print(f"| kyr run, 1,000-request plan (median of {len(kyr_times)}) | {kyr_s * 1e3:.1f} ms "
          f"| {1000 / kyr_s:,.0f} requests/s |")
    print(f"| Python http.client keep-alive, same requests (median of {len(python_times)}) "
          f"| {python_s * 1e3:.1f} ms | {1000 / python_s:,.0f} requests/s, "
          f"kyr run {python_s / kyr_s:.2f}x faster |")
    inner_s = statistics.median(python_inner)
    print(f"|   of which the requests alone, without the interpreter's start "
          f"| {inner_s * 1e3:.1f} ms | {1000 / inner_s:,.0f} requests/s, "
          f"kyr run (with its start) {inner_s / kyr_s:.2f}x faster |")
    print(f"| curl, one process per request (median of {len(curl_times)}) | {curl_s * 1e3:.1f} ms "
          f"| {1000 / curl_s:,.0f} requests/s, kyr run {curl_s / kyr_s:.1f}x faster |")


if __name__ == "__main__":
    main()

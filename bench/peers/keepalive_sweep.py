#!/usr/bin/env python3
"""An eight-row sweep over one keep-alive connection with http.client.

Usage: keepalive_sweep.py PORT DIR [--warm-sweeps N] [--sweeps N]
DIR holds req1.xml .. req8.xml. With --sweeps, each timed sweep prints its
duration in microseconds, measured over an already open connection.
"""
import argparse
import http.client
import pathlib
import time


def sweep(conn, bodies):
    for body in bodies:
        conn.request("POST", "/xmlrq", body=body, headers={"Content-Type": "text/xml"})
        answer = conn.getresponse()
        answer.read()
        if answer.status != 200:
            raise SystemExit(f"answer status {answer.status}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("port", type=int)
    parser.add_argument("dir")
    parser.add_argument("--warm-sweeps", type=int, default=0)
    parser.add_argument("--sweeps", type=int, default=0)
    args = parser.parse_args()
    folder = pathlib.Path(args.dir)
    bodies = [(folder / f"req{i}.xml").read_bytes() for i in range(1, 9)]
    conn = http.client.HTTPConnection("127.0.0.1", args.port, timeout=10)
    conn.connect()
    if args.sweeps == 0:
        sweep(conn, bodies)
        return
    for _ in range(args.warm_sweeps):
        sweep(conn, bodies)
    for _ in range(args.sweeps):
        start = time.perf_counter()
        sweep(conn, bodies)
        print(f"{(time.perf_counter() - start) * 1e6:.1f}")
    conn.close()


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Sends request bodies in order over one keep-alive connection with http.client.

Usage: keepalive_replay.py PORT DIR
DIR holds 0001.xml, 0002.xml ... ; each is posted to /xmlrq and its answer read
whole before the next. Prints the time the requests took, in microseconds
(connection open to last answer), on stdout.
"""
import http.client
import pathlib
import sys
import time

from keepalive_sweep import sweep  # the same posting of bodies in order


def main():
    port = int(sys.argv[1])
    bodies = [p.read_bytes() for p in sorted(pathlib.Path(sys.argv[2]).glob("*.xml"))]
    start = time.perf_counter()
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    sweep(conn, bodies)
    conn.close()
    print(f"{(time.perf_counter() - start) * 1e6:.0f}")


if __name__ == "__main__":
    main()

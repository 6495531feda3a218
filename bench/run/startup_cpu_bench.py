#!/usr/bin/env python3
"""The console's startup against an empty window, by wall clock and by CPU time.

Usage: startup_cpu_bench.py PROGRAM [--runs N] [--helpers DIR]

Runs PROGRAM and the empty window in turn as whole processes on the
offscreen platform, each ended by the first-paint exit preloaded into it,
and prints the medians and the median of the pairwise ratios, for the wall
clock (as the startup-ratio tool measures) and for the CPU time the whole
process used (user and system, from wait4). On a shared machine the wall
clock of a start moves with the load; the CPU time moves far less, so two
builds are better told apart by it. The helpers (bare_window,
first_paint_exit.so) are the ones startup-ratio builds into
$TMPDIR/startup-ratio; run it once first.
"""
import argparse
import os
import pathlib
import statistics
import subprocess
import sys
import time


def once(program, env):
    start = time.perf_counter()
    child = subprocess.Popen([str(program)], stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, env=env, cwd=program.parent)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    if status != 0:
        sys.exit(f"{program} ended with status {status}")
    return wall, usage.ru_utime + usage.ru_stime


def row(what, pairs):
    a = statistics.median(p for p, _ in pairs)
    b = statistics.median(q for _, q in pairs)
    ratio = statistics.median(p / q for p, q in pairs)
    print(f"{what}: {a * 1e3:.1f} ms, empty window {b * 1e3:.1f} ms, ratio {ratio:.2f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program", type=pathlib.Path)
    parser.add_argument("--runs", type=int, default=30)
    default_helpers = pathlib.Path(os.environ.get("TMPDIR", "/tmp")) / "startup-ratio"
    parser.add_argument("--helpers", type=pathlib.Path, default=default_helpers)
    args = parser.parse_args()
    program = args.program.resolve()
    bare = args.helpers / "bare_window"
    preload = args.helpers / "first_paint_exit.so"
    for needed in (program, bare, preload):
        if not needed.exists():
            sys.exit(f"{needed}: not found (run startup-ratio once to build the helpers)")
    xdg = args.helpers / "xdg"
    xdg.mkdir(mode=0o700, exist_ok=True)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", LD_PRELOAD=str(preload),
               XDG_RUNTIME_DIR=os.environ.get("XDG_RUNTIME_DIR", str(xdg)))
    for _ in range(3):  # warm the page cache for both
        once(program, env)
        once(bare, env)
    runs = [(once(program, env), once(bare, env)) for _ in range(args.runs)]
    row("wall clock", [(p[0], q[0]) for p, q in runs])
    row("CPU time", [(p[1], q[1]) for p, q in runs])
    print(f"(median of {args.runs} pairs)")


if __name__ == "__main__":
    main()

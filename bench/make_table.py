#!/usr/bin/env python3
"""Puts the end-to-end rows and the core micro-benchmarks into one table.

Usage: make_table.py E2E_ROWS.tsv CORE.json
E2E_ROWS.tsv holds the "ROW" lines of kyr-e2e-bench (tab-separated: figure,
console, baseline, comparison, target, met); CORE.json is kyr-core-bench's
--benchmark_out file.
"""
import json
import sys

CORE_LABELS = {
    "BM_BuildLoginRequest": "Core: build the login request",
    "BM_BuildGroomRequest/mirror:0": "Core: build a groom request",
    "BM_BuildGroomRequest/mirror:1": "Core: build a groom request with mirror",
    "BM_BuildOutputMuxUpdateFull": "Core: build the full output mux update",
    "BM_FrameHttpRequest": "Core: frame a groom request for the wire",
    "BM_IntakeLoginAnswer/bytes:1024": "Core: intake of a 1 KB login answer",
    "BM_IntakeLoginAnswer/bytes:1048576": "Core: intake of a 1 MB login answer",
    "BM_IntakeLoginAnswer/bytes:10485760": "Core: intake of a 10 MB login answer",
    "BM_LoadServices/eight_services": "Core: load the eight-service settings file",
    "BM_LoadServices/lines_10000": "Core: load a 10,000-line settings file",
    "BM_SaveServices/eight_services": "Core: save the eight-service settings file",
    "BM_SaveServices/lines_10000": "Core: save into a 10,000-line settings file",
}

UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def duration(ns):
    if ns < 1e3:
        return f"{ns:.0f} ns"
    if ns < 1e6:
        return f"{ns / 1e3:.1f} us"
    return f"{ns / 1e6:.2f} ms"


def e2e_rows(path):
    rows = []
    with open(path, encoding="utf-8") as tsv:
        for line in tsv:
            parts = line.rstrip("\n").split("\t")
            if parts[0] == "ROW" and len(parts) == 7:
                rows.append(parts[1:])
    return rows


def core_rows(path):
    with open(path, encoding="utf-8") as report:
        data = json.load(report)
    rows = []
    for bench in data.get("benchmarks", []):
        name = bench["name"]
        ns = bench["real_time"] * UNIT_NS[bench.get("time_unit", "ns")]
        rate = bench.get("bytes_per_second")
        extra = f"{rate / 2**30:.2f} GiB/s" if rate else "-"
        rows.append([CORE_LABELS.get(name, name), duration(ns), "-", extra, "-", "-"])
    return rows


def main():
    rows = e2e_rows(sys.argv[1]) + core_rows(sys.argv[2])
    header = ["Figure", "Console", "Baseline (same run)", "Ratio / difference", "Target", "Met"]
    print("| " + " | ".join(header) + " |")
    print("|" + "|".join("---" for _ in header) + "|")
    for row in rows:
        print("| " + " | ".join(cell.replace("|", "/") for cell in row) + " |")


if __name__ == "__main__":
    main()

#!/usr/bin/env bash
# Builds the benchmarks in release mode, runs the core's micro-benchmarks and
# the console end to end (against kyr-sim, curl, Python and a bare Qt window,
# all on 127.0.0.1), and prints one table of figures beside their baselines.
# Arguments go to kyr-e2e-bench (--quick for a first look).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh libbenchmark-dev curl python3
cmake --preset bench >/dev/null
cmake --build --preset bench --target kyr-core-bench kyr-e2e-bench kyr-record-bench

bin=build/bench/bench
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

echo "Machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')," \
  "load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Running the core micro-benchmarks..."
"$bin/kyr-core-bench" --benchmark_out="$out/core.json" --benchmark_out_format=json >"$out/core.txt" 2>&1
echo "Running the console end to end..."
"$bin/kyr-e2e-bench" "$@" >"$out/e2e.tsv"
echo
python3 bench/make_table.py "$out/e2e.tsv" "$out/core.json"
echo
"$bin/kyr-record-bench"

echo
echo "kyr run, a 1,000-request plan, against curl and Python (bench/run/run_plan_bench.py):"
cmake --build --preset bench --target kyr kyr-sim >/dev/null
python3 bench/run/run_plan_bench.py build/bench

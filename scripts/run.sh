#!/usr/bin/env bash
# Sets up and builds the console, starts the bundled device simulator on
# 127.0.0.1:8080 (unless something listens there already) and then the console.
# Closing the console stops the simulator it started.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target kyr-console kyr-sim

bin=build/release
sim_pid=
if ! (exec 3<>/dev/tcp/127.0.0.1/8080) 2>/dev/null; then
  "$bin/sim/kyr-sim" --listen 127.0.0.1:8080 &
  sim_pid=$!
  trap 'kill "$sim_pid" 2>/dev/null || true' EXIT
  for _ in $(seq 50); do
    (exec 3<>/dev/tcp/127.0.0.1/8080) 2>/dev/null && break
    sleep 0.1
  done
fi
"$bin/console/kyr-console"

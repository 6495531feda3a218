#!/usr/bin/env bash
# Sets up, builds and runs every test. With --asan: the same suite built with
# AddressSanitizer (leak detection on) and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

preset=release
if [ "${1:-}" = "--asan" ]; then preset=asan; fi

# Beyond what the build needs: the real capture tools the import tests run.
scripts/setup.sh tcpdump tshark
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset"

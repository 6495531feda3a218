#!/usr/bin/env bash
# Sets up, builds and runs every test. With --asan: the same suite built with
# AddressSanitizer (leak detection on) and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

preset=release
if [ "${1:-}" = "--asan" ]; then preset=asan; fi

# Beyond what the build needs: the real capture tools the import tests run, and
# the X server, buses and AT-SPI bindings the accessibility tests (tests/a11y) run.
scripts/setup.sh tcpdump tshark xvfb xdotool dbus-daemon at-spi2-core python3-pyatspi \
  gir1.2-atspi-2.0 python3-gi
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset"

#!/usr/bin/env bash
# Remakes the pictures in docs/images/ from the real windows: the console
# against kyr-sim on 127.0.0.1, on a virtual X display (Xvfb), so that they
# show the window as it is now. Run it after any change to a window.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh xvfb xauth
cmake --preset release >/dev/null
cmake --build --preset release --target kyr-screenshots kyr-sim
mkdir -p docs/images
# A display of its own; the platform is X (xcb), as on an engineer's desktop.
QT_QPA_PLATFORM=xcb xvfb-run --auto-servernum --server-args="-screen 0 1600x1000x24" \
  build/release/tests/screenshots/kyr-screenshots docs/images

#!/usr/bin/env bash
# Checks that every C++ file of the tree matches .clang-format (CI runs this);
# with --fix, formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh clang-format
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
else
  clang-format --dry-run -Werror "${files[@]}"
  echo "format: ${#files[@]} files match .clang-format"
fi

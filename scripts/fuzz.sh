#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and UBSan) and runs
# each one for the given number of seconds (default 60) on a fresh copy of its
# seed corpus under build/fuzz/corpus-run/, so the work tree stays as it is.
# Fails on any crash, failed check, leak, timeout or memory blow-up; the input
# that caused it is kept under build/fuzz/artifacts/<target>/.
#
#   scripts/fuzz.sh        60 s per target
#   scripts/fuzz.sh 20     20 s per target
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || ((seconds < 1)); then
  echo "usage: scripts/fuzz.sh [seconds per target]" >&2
  exit 2
fi

# Inputs each target reads well within its limits.
targets=(intake ini numeric requests sim_http transcript har record_text plan capture)
declare -A max_len=([intake]=4096 [ini]=4096 [numeric]=1024 [requests]=2048 [sim_http]=8192 [transcript]=65536 [har]=16384 [record_text]=8192 [plan]=2048 [capture]=65536)

scripts/setup.sh clang libclang-rt-14-dev

build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKYR_BUILD_FUZZ=ON -DKYR_SANITIZE=ON >/dev/null
cmake --build "$build" --target "${targets[@]/#/fuzz_}"

export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
mkdir -p "$build/logs"
failed=()
for t in "${targets[@]}"; do
  run="$build/corpus-run/$t"
  artifacts="$build/artifacts/$t"
  log="$build/logs/$t.log"
  rm -rf "$run" "$artifacts"
  mkdir -p "$run" "$artifacts"
  cp tests/fuzz/corpus/"$t"/* "$run"/
  echo "== fuzz_$t: ${seconds} s, -max_len=${max_len[$t]}"
  if "$build/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -max_len="${max_len[$t]}" \
      -dict="tests/fuzz/dict/$t.dict" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$artifacts/" "$run" >"$log" 2>&1; then
    grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1 || true
  else
    echo "fuzz_$t FAILED; log: $log; input kept in $artifacts/" >&2
    grep -E 'check failed|ERROR:|SUMMARY:|runtime error' "$log" | head -n 10 >&2 || true
    failed+=("$t")
  fi
done

if ((${#failed[@]})); then
  echo "fuzzing failed: ${failed[*]}" >&2
  exit 1
fi
echo "fuzzing passed: ${targets[*]}, ${seconds} s each"

#!/usr/bin/env bash
# kyr show on a big transcript, measured from outside beside its yardsticks
# in the same run: a Python loop that parses every line and decodes every
# payload, and jq decoding every payload. The transcript is made here (never
# committed), by default 1 GiB in segments of 256 MiB.
#
#   bench/transcripts/show_bench.sh [SIZE_MB] [KYR]
set -euo pipefail
cd "$(dirname "$0")/../.."

size_mb="${1:-1024}"
kyr="${2:-build/release/kyr/kyr}"
file="${TMPDIR:-/tmp}/kyr-show-bench-${size_mb}.jsonl"
here=bench/transcripts

[[ -f "$file" ]] || python3 "$here/make_big_transcript.py" --size-mb "$size_mb" --out "$file"
ls -l "$file"
uptime

hyperfine --warmup 1 --runs 3 \
  "$kyr show $file > /dev/null" \
  "python3 $here/parse_decode_loop.py $file" \
  "jq -r '.data // empty | @base64d' $file > /dev/null"

for c in "$kyr show $file" "python3 $here/parse_decode_loop.py $file" \
  "jq -r '.data // empty | @base64d' $file"; do
  /usr/bin/time -v bash -c "$c > /dev/null" 2>&1 |
    grep -E "Elapsed|Maximum resident" | tr -s ' \t' ' ' | tr '\n' ' '
  echo " <= $c"
done

#!/bin/sh
# kyr record and kyr serve under wrk, beside kyr-sim direct, all on loopback:
# exchanges per second at 20 keep-alive connections and at one, each login
# posted by scripts/wrk_login.lua. kyr serve replays what kyr record recorded
# (every connection from the start of the transcript), pinned to one CPU.
#   scripts/bench_record_serve.sh [BUILD_DIR] [SECONDS]
set -eu
build=${1:-build/release}
seconds=${2:-5}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'kill $(cat "$work"/*.pid 2>/dev/null) 2>/dev/null || true; rm -rf "$work"' EXIT
export KYR_PASSWORD='se cret'

# Starts a server in the background and prints its port, read from its first line.
start() {
    name=$1
    shift
    "$@" >"$work/$name.out" 2>"$work/$name.err" &
    echo $! >"$work/$name.pid"
    for _ in $(seq 100); do
        port=$(head -n 1 "$work/$name.out" | sed -n 's/.* listening on [^ ]*:\([0-9]*\).*/\1/p')
        [ -n "$port" ] && { echo "$port"; return; }
        sleep 0.05
    done
    echo "$name did not start" >&2
    exit 1
}

# Exchanges per second of wrk against PORT with CONNECTIONS.
rate() {
    wrk -t "$(( $2 < 2 ? 1 : 2 ))" -c "$2" -d "${seconds}s" -s "$here/wrk_login.lua" \
        "http://127.0.0.1:$1/xmlrq" | sed -n 's/^Requests\/sec: *//p'
}

sim=$(start sim "$build/sim/kyr-sim" --port 0)
record=$(start record "$build/kyr/kyr" record --listen 127.0.0.1:0 \
    --to "127.0.0.1:$sim" --out "$work/t.jsonl")
direct20=$(rate "$sim" 20)
record20=$(rate "$record" 20)
direct1=$(rate "$sim" 1)
record1=$(rate "$record" 1)
kill "$(cat "$work/record.pid")"
rm "$work/record.pid"
sleep 0.5
serve=$(start serve taskset -c "${KYR_BENCH_CPU:-1}" "$build/kyr/kyr" serve "$work/t.jsonl" \
    --listen 127.0.0.1:0)
serve20=$(rate "$serve" 20)
serve100=$(rate "$serve" 100)

echo "exchanges/s at 20 connections: direct $direct20, through record $record20," \
     "ratio $(echo "$record20 / $direct20" | bc -l | cut -c1-4)"
echo "exchanges/s at 1 connection: direct $direct1, through record $record1," \
     "added per exchange $(echo "1000000 / $record1 - 1000000 / $direct1" | bc -l | cut -c1-5) us"
echo "kyr serve on one CPU: $serve20 exchanges/s at 20 connections, $serve100 at 100"
echo "transcript recorded: $(wc -l <"$work/t.jsonl") lines"

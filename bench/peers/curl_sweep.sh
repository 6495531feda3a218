#!/usr/bin/env bash
# An eight-row sweep the way it is done by hand: one curl per request.
# Usage: curl_sweep.sh PORT DIR   (DIR holds req1.xml .. req8.xml)
set -euo pipefail
port=$1
dir=$2
for i in 1 2 3 4 5 6 7 8; do
  # --noproxy: the device is on this machine, never behind a proxy.
  # "Expect:" keeps curl from waiting for a 100 Continue the device never sends.
  curl -s -f -o /dev/null --noproxy '*' -H 'Content-Type: text/xml' -H 'Expect:' \
    --data-binary @"$dir/req$i.xml" "http://127.0.0.1:$port/xmlrq"
done

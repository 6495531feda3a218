#!/usr/bin/env bash
# Request bodies sent the way it is done by hand: one curl process per request.
# Usage: curl_replay.sh PORT DIR   (DIR holds 0001.xml, 0002.xml ...)
set -euo pipefail
port=$1
dir=$2
for body in "$dir"/*.xml; do
  # --noproxy: the device is on this machine, never behind a proxy.
  # "Expect:" keeps curl from waiting for a 100 Continue the device never sends.
  curl -s -f -o /dev/null --noproxy '*' -H 'Content-Type: text/xml' -H 'Expect:' \
    --data-binary @"$body" "http://127.0.0.1:$port/xmlrq"
done

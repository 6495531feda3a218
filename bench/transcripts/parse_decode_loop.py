#!/usr/bin/env python3
"""The yardstick for the transcript readers: a Python loop that parses every
line of a transcript and decodes every payload, and prints the counts.

    bench/transcripts/parse_decode_loop.py FILE
"""
import base64
import json
import sys

records = 0
payload = 0
with open(sys.argv[1], "rb") as f:
    for line in f:
        obj = json.loads(line)
        records += 1
        data = obj.get("data")
        if data is not None:
            payload += len(base64.b64decode(data, validate=True))
print(f"{records} lines, {payload} payload bytes")

#!/usr/bin/env python3
"""Writes a big transcript for the reader benchmarks (never committed data).

Sessions as the console records them: a connection, a login, then sweeps of
requests each answered in one to three pieces, now and then a big answer and
one with bytes that are not UTF-8; a new segment (header line) every
--segment-mb megabytes, as `kyr record --append` writes them. Deterministic
for a given --seed, so two runs make the same file.

    bench/transcripts/make_big_transcript.py --size-mb 1024 --out /tmp/big.jsonl
"""
import argparse
import base64
import random


def request(rid, command, category, attrs):
    body = (f'<?xml version="1.0" encoding="UTF-8"?>\r\n<request id="{rid}" '
            f'command="{command}" category="{category}" sid="4711" time="2026-03-05 09:07:03 EDT"'
            f'{attrs}/>').encode()
    head = (f"POST /xmlrq HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nContent-Type: text/xml\r\n"
            f"Content-Length: {len(body)}\r\n\r\n").encode()
    return head + body


def answer(rid, rows, rnd, binary=False):
    items = "".join(f'<item n="{i}" level="{rnd.randint(0, 999)}" name="input {i}"/>'
                    for i in range(rows))
    body = (f'<?xml version="1.0" encoding="UTF-8"?>\r\n<response id="{rid}" status="ok">'
            f'{items}</response>').encode()
    if binary:
        body += bytes(rnd.randrange(256) for _ in range(64))
    head = (f"HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: {len(body)}\r\n"
            f"Connection: keep-alive\r\n\r\n").encode()
    return head + body


def pieces(data, rnd):
    n = rnd.choice((1, 1, 1, 2, 3))
    cuts = sorted(rnd.sample(range(1, len(data)), n - 1)) if n > 1 else []
    out, at = [], 0
    for c in cuts + [len(data)]:
        out.append(data[at:c])
        at = c
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--size-mb", type=int, default=1024)
    ap.add_argument("--segment-mb", type=int, default=256)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--out", required=True)
    a = ap.parse_args()
    rnd = random.Random(a.seed)

    # A pool of exchanges, encoded once; the lines around them vary.
    pool = []
    for k in range(400):
        rid = f"G{1000 + k}"
        rows = rnd.choice((1, 2, 4, 8, 16)) if k % 50 else 2000  # a big answer now and then
        req = request(rid, rnd.choice(("get", "add", "set")), "groom", f' n="{k}"')
        ans = answer(rid, rows, rnd, binary=(k % 97 == 0))
        pool.append((base64.b64encode(req).decode(), len(req),
                     [(base64.b64encode(p).decode(), len(p)) for p in pieces(ans, rnd)]))

    limit = a.size_mb << 20
    segment_limit = a.segment_mb << 20
    written = 0
    with open(a.out, "w", encoding="ascii", newline="\n") as f:
        while written < limit:
            seg_written = 0
            seq, t_us, conn = 0, 0, 0
            lines = ['{"kyr_transcript":1,"created":"2026-03-05T09:07:03.120Z",'
                     '"tool":"kyr record 0.0.25","device":"127.0.0.1:8080"}']

            def rec(conn_no, rest):
                nonlocal seq, t_us
                seq += 1
                t_us += rnd.randint(20, 900)
                ms = t_us // 1000
                time = f"2026-03-05T09:{7 + ms // 60000 % 50:02d}:{ms // 1000 % 60:02d}.{ms % 1000:03d}Z"
                lines.append(f'{{"seq":{seq},"t_us":{t_us},"time":"{time}",'
                             f'"conn":{conn_no},{rest}}}')

            while seg_written < segment_limit and written + seg_written < limit:
                conn += 1
                rec(conn, '"dir":"event","event":"connect"')
                rec(conn, '"dir":"event","event":"connected"')
                for _ in range(rnd.randint(50, 400)):
                    req, rlen, ans = pool[rnd.randrange(len(pool))]
                    rec(conn, f'"dir":"tx","len":{rlen},"data":"{req}"')
                    for p, plen in ans:
                        rec(conn, f'"dir":"rx","len":{plen},"data":"{p}"')
                rec(conn, '"dir":"event","event":"closed"')
                text = "\n".join(lines) + "\n"
                f.write(text)
                seg_written += len(text)
                lines = []
            written += seg_written


if __name__ == "__main__":
    main()

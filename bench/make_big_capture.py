#!/usr/bin/env python3
"""Writes a big Ethernet pcap of device sessions for the import benchmark.

usage: make_big_capture.py OUT.pcap MEGABYTES

Each connection logs in and sends grooms with 1448-byte segments (a loopback
MSS), the way a sweep looks in a capture, so the import's reassembly and
masking do their full work per byte.
"""
import struct
import sys

MSS = 1448


def tcp(sport, dport, seq, ack, flags, payload):
    return struct.pack("!HHIIBBHHH", sport, dport, seq & 0xFFFFFFFF, ack & 0xFFFFFFFF, 5 << 4,
                       flags, 65535, 0, 0) + payload


def frame(src_port, dst_port, seq, ack, flags, payload):
    seg = tcp(src_port, dst_port, seq, ack, flags, payload)
    ip = struct.pack("!BBHHHBBH4s4s", 0x45, 0, 20 + len(seg), 0, 0x4000, 64, 6, 0,
                     bytes([127, 0, 0, 1]), bytes([127, 0, 0, 1])) + seg
    return b"\x00" * 12 + b"\x08\x00" + ip


def main():
    out, megabytes = sys.argv[1], int(sys.argv[2])
    body = b'<request id="G1002"><groom>' + b'<line id="1" service="2"/>' * 120 + b"</groom></request>"
    request = (b"POST /xmlrq HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nContent-Length: %d\r\n\r\n" % len(body)) + body
    login = (b'POST /xmlrq HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nContent-Length: 64\r\n\r\n'
             b'<request id="G1000"><user name="Admin" password="secret"/></request>')
    answer = b'HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\n<response id="G1002" status="ok"/>     '
    limit = megabytes << 20
    written = 0
    t = 1767225600 * 1000000
    with open(out, "wb") as f:
        f.write(struct.pack("<IHHiIII", 0xA1B2C3D4, 2, 4, 0, 0, 262144, 1))

        def put(fr):
            nonlocal written, t
            t += 20
            f.write(struct.pack("<IIII", t // 1000000, t % 1000000, len(fr), len(fr)))
            f.write(fr)
            written += 16 + len(fr)

        conn = 0
        while written < limit:
            conn += 1
            cport = 1024 + conn % 60000
            c, s = 1000, 5000
            put(frame(cport, 8080, c, 0, 0x02, b""))
            put(frame(8080, cport, s, c + 1, 0x12, b""))
            c += 1
            s += 1
            for i in range(200):
                msg = login if i == 0 else request
                for k in range(0, len(msg), MSS):
                    piece = msg[k:k + MSS]
                    put(frame(cport, 8080, c, s, 0x18, piece))
                    c += len(piece)
                put(frame(8080, cport, s, c, 0x18, answer))
                s += len(answer)
            put(frame(cport, 8080, c, s, 0x11, b""))
            put(frame(8080, cport, s, c + 1, 0x11, b""))


if __name__ == "__main__":
    main()

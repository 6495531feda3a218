#!/usr/bin/env python3
"""A device stand-in that answers like a script would: keep-alive, one answer
per request, after a turnaround of its own.

Usage: keepalive_answerer.py DIR [--turnaround-us LOW HIGH] [--seed N]
DIR holds login.http (the answer to a login) and answer1.http .. answer8.http
(the answers to groom requests, given in turn on each connection). It listens
on 127.0.0.1 on a port the system picks and prints "listening PORT" first.
Each request's arrival (its last byte read) is noted on the monotonic clock
that every process of the machine shares; the answer goes out a turnaround
after it, drawn evenly from LOW..HIGH microseconds and waited out by spinning
(a sleep would overshoot by more than the turnaround). When a connection
closes, it prints "stamp CONN NS" for each of its requests and "closed CONN".
"""
import argparse
import pathlib
import random
import selectors
import socket
import sys
import time


def message_length(buffer):
    """Length of the first whole HTTP message in buffer, or None."""
    head_end = buffer.find(b"\r\n\r\n")
    if head_end < 0:
        return None
    length = 0
    for line in buffer[:head_end].split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value.strip())
    total = head_end + 4 + length
    return total if len(buffer) >= total else None


class Connection:
    def __init__(self, number, sock, answers, turnaround, rng):
        self.number = number
        self.sock = sock
        self.answers = answers
        self.turnaround = turnaround
        self.rng = rng
        self.buffer = b""
        self.grooms = 0
        self.stamps = []

    def answer_for(self, request):
        if b'id="G1000"' in request:
            return self.answers["login"]
        answer = self.answers["grooms"][self.grooms % len(self.answers["grooms"])]
        self.grooms += 1
        return answer

    def on_readable(self):
        data = self.sock.recv(1 << 16)
        if not data:
            return False
        self.buffer += data
        while (length := message_length(self.buffer)) is not None:
            arrived = time.monotonic_ns()
            request, self.buffer = self.buffer[:length], self.buffer[length:]
            self.stamps.append(arrived)
            answer = self.answer_for(request)
            due = arrived + self.rng.randint(*self.turnaround) * 1000
            while time.monotonic_ns() < due:
                pass
            self.sock.sendall(answer)
        return True

    def report(self):
        lines = [f"stamp {self.number} {ns}" for ns in self.stamps]
        lines.append(f"closed {self.number}")
        sys.stdout.write("\n".join(lines) + "\n")
        sys.stdout.flush()


def load_answers(folder):
    return {
        "login": (folder / "login.http").read_bytes(),
        "grooms": [(folder / f"answer{i}.http").read_bytes() for i in range(1, 9)],
    }


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("dir")
    parser.add_argument("--turnaround-us", type=int, nargs=2, default=[100, 200])
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    answers = load_answers(pathlib.Path(args.dir))
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(4)
    print(f"listening {listener.getsockname()[1]}", flush=True)
    selector = selectors.DefaultSelector()
    selector.register(listener, selectors.EVENT_READ)
    count = 0
    while True:
        for key, _ in selector.select():
            if key.fileobj is listener:
                sock, _ = listener.accept()
                sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
                count += 1
                rng = random.Random(args.seed + count)
                connection = Connection(count, sock, answers, args.turnaround_us, rng)
                selector.register(sock, selectors.EVENT_READ, connection)
                continue
            connection = key.data
            try:
                alive = connection.on_readable()
            except OSError:
                alive = False
            if not alive:
                selector.unregister(connection.sock)
                connection.sock.close()
                connection.report()


if __name__ == "__main__":
    main()

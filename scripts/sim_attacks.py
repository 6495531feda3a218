#!/usr/bin/env python3
"""Attacks a built kyr-sim from outside, on 127.0.0.1 only, one case at a time.

Every case starts a fresh simulator on an ephemeral port, runs the attack in a
thread while a probe opens a fresh connection every 20 ms and logs in, and
prints one table row: what was sent, the simulator's peak memory (VmHWM), the
probe's longest wait for its login answer, what the attacker and the probes
got back, and whether the simulator was alive afterwards.

    scripts/sim_attacks.py build/release/sim/kyr-sim [CASE ...]
"""

import json
import multiprocessing
import os
import resource
import select
import socket
import subprocess
import sys
import tempfile
import threading
import time

HOST = "127.0.0.1"
TIME = "Tue Mar 05 09:07:03 EDT 2024"


def login_body(user="Admin", password="", rid="G1000"):
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\r\n'
        f'<request id="{rid}" origin="gui" destination="device" command="add" category="login" '
        f'time="{TIME}" protocol-version="5.0" platform-name="KYR-1000" type="push">\r\n'
        f'  <user name="{user}" password="{password}" authentication="embedded" />\r\n'
        "</request>\r\n\r\n"
    ).encode()


def frame(body):
    return (
        b"POST /xmlrq HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml\r\n"
        b"Content-Length: " + str(len(body)).encode() + b"\r\n\r\n" + body
    )


class Sim:
    def __init__(self, exe, args=(), nofile=None):
        def limits():
            if nofile:
                resource.setrlimit(resource.RLIMIT_NOFILE, (nofile, nofile))

        self.errors = tempfile.TemporaryFile()
        self.proc = subprocess.Popen(
            [exe, "--port", "0", *args], stdout=subprocess.PIPE, stderr=self.errors,
            preexec_fn=limits,
        )
        first = self.proc.stdout.readline().decode()
        self.port = int(first.rsplit(":", 1)[1])
        self.lines = []
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.append(line.decode(errors="replace").rstrip("\n"))

    def status(self, key):
        with open(f"/proc/{self.proc.pid}/status") as status:
            for line in status:
                if line.startswith(key + ":"):
                    return int(line.split()[1])
        return 0

    def cpu_seconds(self):
        with open(f"/proc/{self.proc.pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def alive(self):
        return self.proc.poll() is None

    def error_lines(self):
        self.errors.seek(0)
        return len(self.errors.read().splitlines())

    def stop(self):
        self.proc.kill()
        self.proc.wait()


class AnswerReader:
    """Answers off one socket; bytes past an answer wait for the next call."""

    def __init__(self, sock):
        self.sock = sock
        self.data = b""

    def next(self, timeout=30.0):
        """One HTTP answer's status line and body, or None."""
        deadline = time.monotonic() + timeout
        while True:
            head_end = self.data.find(b"\r\n\r\n")
            if head_end >= 0:
                head = self.data[:head_end].decode(errors="replace")
                length = 0
                for line in head.split("\r\n")[1:]:
                    name, _, value = line.partition(":")
                    if name.strip().lower() == "content-length":
                        length = int(value)
                end = head_end + 4 + length
                if len(self.data) >= end:
                    body = self.data[head_end + 4 : end]
                    self.data = self.data[end:]
                    return head.split("\r\n")[0], body
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            self.sock.settimeout(left)
            try:
                chunk = self.sock.recv(65536)
            except (socket.timeout, OSError):
                return None
            if not chunk:
                return None
            self.data += chunk


def read_answer(sock, timeout=30.0):
    return AnswerReader(sock).next(timeout)


def probe_loop(port, done, longest, answered, tries, finished):
    while not done.is_set():
        tries.value += 1
        started = time.monotonic()
        try:
            with socket.create_connection((HOST, port), timeout=30) as sock:
                sock.sendall(frame(login_body()))
                answer = read_answer(sock)
                if answer and answer[0].endswith("200 OK") and b"session sid=" in answer[1]:
                    answered.value += 1
        except OSError:
            pass
        longest.value = max(longest.value, time.monotonic() - started)
        finished.value += 1
        time.sleep(0.02)


class Probe:
    """A fresh connection and login every 20 ms, from a process of its own so
    that the attacker's work in this one never delays it; the longest wait
    for an answer."""

    def __init__(self, port):
        self.done = multiprocessing.Event()
        self.shared = [multiprocessing.Value("d", 0.0), multiprocessing.Value("i", 0),
                       multiprocessing.Value("i", 0), multiprocessing.Value("i", 0)]
        self.process = multiprocessing.Process(
            target=probe_loop, args=(port, self.done, *self.shared), daemon=True)
        self.process.start()
        # One login before the attack, so the next ones fall within it.
        while self.shared[3].value < 1:
            time.sleep(0.005)
        self.before = self.shared[3].value

    def stop(self):
        # At least one login that started during the attack, however short it was.
        while self.shared[3].value < self.before + 2 and self.process.is_alive():
            time.sleep(0.005)
        self.done.set()
        self.process.join()
        self.longest = self.shared[0].value
        self.answered = self.shared[1].value
        self.tries = self.shared[2].value


def send_all_bounded(sock, data, stall_seconds=3.0):
    """Sends until done or until the peer takes nothing for `stall_seconds`."""
    sock.setblocking(False)
    sent = 0
    view = memoryview(data)
    while sent < len(data):
        _, writable, _ = select.select([], [sock], [], stall_seconds)
        if not writable:
            break
        try:
            sent += sock.send(view[sent : sent + (1 << 20)])
        except BlockingIOError:
            continue
        except OSError:
            break
    sock.setblocking(True)
    return sent


def one_body(sim, body, what):
    with socket.create_connection((HOST, sim.port)) as sock:
        started = time.monotonic()
        send_all_bounded(sock, frame(body))
        answer = read_answer(sock, timeout=120)
        took = time.monotonic() - started
    if not answer:
        return what, "no answer"
    text = answer[1].decode(errors="replace").strip().splitlines()
    return what, f"{answer[0].split(' ', 1)[1]} after {took:.2f} s: {text[-1][:70] if text else ''}"


def attack_attributes(sim, count):
    attributes = "".join(f' a{i}=""' for i in range(count))
    body = f'<?xml version="1.0"?><request{attributes}/>'.encode()
    return one_body(sim, body, f"one element, {count:,} empty attributes ({len(body) / 1e6:.1f} MB)")


def attack_elements(sim, count):
    body = b"<r>" + b"<a/>" * count + b"</r>"
    return one_body(sim, body, f"{count:,} empty elements ({len(body) / 2**20:.1f} MiB)")


def attack_depth(sim, count):
    body = b"<a>" * count + b"</a>" * count
    return one_body(sim, body, f"{count:,} nested elements ({len(body) / 1e6:.1f} MB)")


def attack_big_valid(sim, mebibytes):
    body = login_body(user="x" * (mebibytes << 20))
    return one_body(sim, body, f"valid login, user name of {mebibytes} MiB")


def attack_unread_pipeline(sim, megabytes):
    request = frame(login_body())
    count = (megabytes * 1_000_000) // len(request)
    with socket.create_connection((HOST, sim.port)) as sock:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        sent = send_all_bounded(sock, request * count)
    return (
        f"pipelined logins, answers never read: {sent / 1e6:.0f} of {megabytes} MB taken",
        f"sending stalled after {sent / 1e6:.1f} MB" if sent < len(request) * count else "all taken",
    )


def attack_descriptors(sim, connections):
    socks = []
    for _ in range(connections):
        try:
            socks.append(socket.create_connection((HOST, sim.port), timeout=5))
        except OSError:
            break
    before = sim.cpu_seconds()
    time.sleep(2.0)
    busy = (sim.cpu_seconds() - before) / 2.0
    for sock in socks:
        sock.close()
    time.sleep(0.5)
    with socket.create_connection((HOST, sim.port), timeout=5) as sock:
        sock.sendall(frame(login_body()))
        after = read_answer(sock, timeout=10)
    notes = [line for line in sim.lines if "accepting paused" in line]
    return (
        f"{len(socks)} connections at a limit of 64 descriptors",
        f"CPU {busy * 100:.0f} % while full; {len(notes)} stdout line(s) about it; "
        f"login after they closed: {'answered' if after else 'none'}",
    )


def attack_backlog(sim, connections):
    started = time.monotonic()
    socks = []
    for _ in range(connections):
        sock = socket.socket()
        sock.setblocking(False)
        sock.connect_ex((HOST, sim.port))
        socks.append(sock)
    poller = select.poll()
    for sock in socks:
        poller.register(sock, select.POLLOUT)
    pending = len(socks)
    while pending and time.monotonic() - started < 60:
        for fd, _ in poller.poll(1000):
            poller.unregister(fd)
            pending -= 1
    took = time.monotonic() - started
    for sock in socks:
        sock.close()
    return f"{connections:,} connects at once", f"all connected after {took:.2f} s"


def attack_sessions(sim, logins):
    request = frame(login_body())
    with socket.create_connection((HOST, sim.port)) as sock:
        start_rss = sim.status("VmRSS")
        batch = 1000
        reader = AnswerReader(sock)
        for _ in range(logins // batch):
            sock.sendall(request * batch)
            for _ in range(batch):
                if not reader.next():
                    return f"{logins:,} logins", "an answer was missing"
        grown = sim.status("VmRSS") - start_rss
    return f"{logins:,} logins, never logged out", f"resident memory grew by {grown / 1024:.1f} MB"


def attack_long_password(sim, length, closed):
    password = "p" * length
    body = login_body(password=password)
    if not closed:
        body = body.replace(b'password="' + password.encode() + b'"', b'password="' + password.encode())
    with socket.create_connection((HOST, sim.port)) as sock:
        sock.sendall(frame(body))
        read_answer(sock, timeout=10)
    time.sleep(0.3)
    with open(sim.log_path, "rb") as log:
        leaked = b"p" * 64 in log.read()
    form = "closed" if closed else "without its closing quote"
    return f"password of {length:,} characters, {form}, --log", "logged in clear" if leaked else "masked"


def attack_line_break_id(sim):
    body = login_body(rid="a&#xD;&#xA;b")
    with socket.create_connection((HOST, sim.port)) as sock:
        sock.sendall(frame(body))
        answer = read_answer(sock)
    if not answer:
        return "id a&#xD;&#xA;b", "no answer"
    echoed = answer[1].split(b'id="', 1)[1].split(b'"', 1)[0]
    return "login with id a&#xD;&#xA;b", f"echoed as {json.dumps(echoed.decode())}"


CASES = {
    "attributes-100k": (lambda sim: attack_attributes(sim, 100_000), {}),
    "attributes-200k": (lambda sim: attack_attributes(sim, 200_000), {}),
    "elements-250k": (lambda sim: attack_elements(sim, 250_000), {}),
    "elements-15M": (lambda sim: attack_elements(sim, 15_000_000), {}),
    "depth-100k": (lambda sim: attack_depth(sim, 100_000), {}),
    "valid-60MiB": (lambda sim: attack_big_valid(sim, 60), {}),
    "unread-pipeline": (lambda sim: attack_unread_pipeline(sim, 210), {}),
    "descriptors": (lambda sim: attack_descriptors(sim, 100), {"nofile": 64}),
    "backlog-5000": (lambda sim: attack_backlog(sim, 5000), {}),
    "sessions-100k": (lambda sim: attack_sessions(sim, 100_000), {}),
    "password-70k": (lambda sim: attack_long_password(sim, 70_000, True), {"log": True}),
    "password-open": (lambda sim: attack_long_password(sim, 70_000, False), {"log": True}),
    "line-break-id": (attack_line_break_id, {}),
}


def run_case(exe, name):
    attack, settings = CASES[name]
    args = []
    log_dir = tempfile.TemporaryDirectory()
    if settings.get("log"):
        args = ["--log", os.path.join(log_dir.name, "exchanges.jsonl")]
    sim = Sim(exe, args, nofile=settings.get("nofile"))
    sim.log_path = args[1] if args else None
    probe = Probe(sim.port) if name != "descriptors" else None
    try:
        sent, result = attack(sim)
    finally:
        if probe:
            probe.stop()
    peak = sim.status("VmHWM") / 1024
    alive = "yes" if sim.alive() else "NO"
    sim.stop()
    errors = sim.error_lines()
    if errors:
        alive += f" ({errors:,} lines on stderr)"
    stall = f"{probe.longest * 1000:.0f} ms" if probe else "-"
    probes = f"{probe.answered}/{probe.tries}" if probe else "-"
    print(f"| {name} | {sent} | {peak:.0f} MB | {stall} | {result}; probe logins answered {probes}"
          f" | {alive} |", flush=True)


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    exe = sys.argv[1]
    names = sys.argv[2:] or list(CASES)
    print("| case | what was sent | peak memory | longest probe wait | answers | alive after |")
    print("|---|---|---|---|---|---|")
    for name in names:
        run_case(exe, name)
    return 0


if __name__ == "__main__":
    sys.exit(main())

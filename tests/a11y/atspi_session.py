"""A program under test as assistive technology sees it: through AT-SPI.

A Session starts its own X server (Xvfb on a free display), a private session
bus, the AT-SPI bus launcher, and then the program with Qt's accessibility
bridge forced on. It waits for the program's application to appear on the
accessibility bus and hands it out for reading; events (names, descriptions,
values, text, focus, windows) are collected from the bus for the test to wait
on. Nothing of the tester's own desktop is used or touched: the display, both
buses, HOME and the settings directories are the session's own.

Where Xvfb, the AT-SPI bus launcher or pyatspi cannot be found, Skip() ends
the test with SKIP_CODE and says what is missing (ctest reports it skipped).

Usage:
    from atspi_session import Session, skip_unless_ready, program_paths
    paths = program_paths()            # --console PATH --sim PATH from argv
    skip_unless_ready()
    with Session([paths.console]) as s:
        app = s.application()
        button = s.find(app, role="push button", name="Connect")
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP_CODE = 77

# Generous: the suite runs on a small machine kept busy by other builds. These
# only stop a test that would hang; no test measures how long anything takes.
APPEAR_TIMEOUT = 60.0
EVENT_TIMEOUT = 30.0

BUS_LAUNCHER_PLACES = (
    "/usr/libexec/at-spi-bus-launcher",
    "/usr/lib/at-spi2-core/at-spi-bus-launcher",
    "/usr/lib/at-spi2/at-spi-bus-launcher",
)

# What each AT-SPI event kind this harness collects is called on the bus.
EVENT_KINDS = (
    "object:property-change:accessible-name",
    "object:property-change:accessible-description",
    "object:property-change:accessible-value",
    "object:value-changed",
    "object:state-changed",
    "object:text-changed",
    "object:text-caret-moved",
    "object:text-selection-changed",
    "object:children-changed",
    "object:announcement",
    "focus:",
    "window:",
)


def skip(reason):
    """Ends the test as skipped, saying why, in the form ctest shows."""
    print(f"SKIP: {reason}", flush=True)
    sys.exit(SKIP_CODE)


_logs_on_failure = []  # the daemons' logs of the running session


def fail(reason):
    print(f"FAIL: {reason}", flush=True)
    for path in _logs_on_failure:
        try:
            with open(path) as log:
                text = log.read().strip()
        except OSError:
            continue
        if text:
            print(f"--- {os.path.basename(path)}:\n{text[-4000:]}", flush=True)
    sys.exit(1)


def bus_launcher():
    for place in BUS_LAUNCHER_PLACES:
        if os.access(place, os.X_OK):
            return place
    return None


def missing_tools():
    """The tools the session needs that this machine lacks, by package."""
    missing = []
    if shutil.which("Xvfb") is None:
        missing.append("Xvfb (package xvfb)")
    if shutil.which("dbus-daemon") is None:
        missing.append("dbus-daemon (package dbus-daemon)")
    if bus_launcher() is None:
        missing.append("at-spi-bus-launcher (package at-spi2-core)")
    try:
        import gi  # noqa: F401

        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi  # noqa: F401
    except (ImportError, ValueError) as error:
        missing.append(f"Atspi bindings (packages python3-gi, gir1.2-atspi-2.0): {error}")
    try:
        import importlib.util

        if importlib.util.find_spec("pyatspi") is None:
            raise ImportError("no module named pyatspi")
    except ImportError as error:
        missing.append(f"pyatspi (package python3-pyatspi) for {sys.executable}: {error}")
    return missing


def skip_unless_ready():
    missing = missing_tools()
    if missing:
        skip("accessibility bus cannot be started here; missing: " + "; ".join(missing))


def program_paths(argv=None):
    """The programs a test runs, as CTest passes them: --console, --sim."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--console", required=True)
    parser.add_argument("--sim", default=None)
    args, _ = parser.parse_known_args(argv)
    return args


class Event:
    """One AT-SPI event, copied out of the bus while its source still lives."""

    def __init__(self, raw):
        self.type = str(raw.type)
        self.detail1 = raw.detail1
        self.detail2 = raw.detail2
        self.any_data = raw.any_data
        if isinstance(self.any_data, str) and len(self.any_data) > 2000:
            # A text change carries the whole text inserted: megabytes for a big answer.
            self.any_data = self.any_data[:2000] + f"... ({len(raw.any_data)} characters)"
        self.source_name = ""
        self.source_role = ""
        self.source_description = ""
        try:
            self.source_name = raw.source.name or ""
            self.source_role = raw.source.getRoleName() or ""
            self.source_description = raw.source.description or ""
        except Exception:  # the source may be gone by the time we look
            pass

    def __repr__(self):
        data = repr(self.any_data)
        data = data if len(data) <= 160 else data[:160] + "..."
        return (
            f"<{self.type} {self.source_role!r} {self.source_name!r} "
            f"desc={self.source_description!r} data={data} "
            f"d1={self.detail1} d2={self.detail2}>"
        )


class Session:
    """Xvfb + session bus + AT-SPI bus + one program; a context manager."""

    def __init__(self, argv, env=None, screen="1920x1200x24"):
        self.argv = list(argv)
        self.extra_env = dict(env or {})
        self.screen = screen
        self.processes = []  # (name, Popen), in start order
        self.program = None
        self.events = []
        self.home = None
        self.display = None
        self.bus_address = None
        self._listening = False
        self._pyatspi = None

    # ---------------------------------------------------------------- start

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def start(self):
        self.home = tempfile.mkdtemp(prefix="kyr-a11y-")
        self._start_x_server()
        self._start_session_bus()
        self._start_bus_launcher()
        self._connect_to_bus()
        self.program = self._spawn("program", self.argv, self.program_env())

    def base_env(self):
        env = {
            key: value
            for key, value in os.environ.items()
            if not key.startswith(("DBUS_", "AT_SPI", "XDG_", "WAYLAND_", "QT_"))
            and key not in ("DISPLAY", "XAUTHORITY", "HOME", "SESSION_MANAGER")
        }
        env["HOME"] = self.home
        env["XDG_CONFIG_HOME"] = os.path.join(self.home, "config")
        env["XDG_DATA_HOME"] = os.path.join(self.home, "data")
        env["XDG_CACHE_HOME"] = os.path.join(self.home, "cache")
        env["XDG_RUNTIME_DIR"] = os.path.join(self.home, "runtime")
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        if self.display is not None:
            env["DISPLAY"] = self.display
        if self.bus_address is not None:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        return env

    def program_env(self):
        env = self.base_env()
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        env["QT_ACCESSIBILITY"] = "1"
        env["QT_QPA_PLATFORM"] = "xcb"
        env["NO_AT_BRIDGE"] = "0"
        env.update(self.extra_env)
        return env

    def _spawn(self, name, argv, env, **kwargs):
        # Each in its own process group, so that stop() ends what it started
        # (the bus launcher's own bus and registry included) and nothing else.
        # The daemons' chatter (an fd limit they may not raise, services they
        # start) goes to a file in the session's home, shown when a test fails.
        if name != "program" and "stderr" not in kwargs:
            kwargs["stderr"] = open(os.path.join(self.home, f"{name}.log"), "w")
            kwargs.setdefault("stdout", kwargs["stderr"])
        process = subprocess.Popen(argv, env=env, start_new_session=True, **kwargs)
        if name != "program" and hasattr(kwargs["stderr"], "close"):
            _logs_on_failure.append(kwargs["stderr"].name)
            kwargs["stderr"].close()
        self.processes.append((name, process))
        return process

    def _start_x_server(self):
        read_end, write_end = os.pipe()
        try:
            self._spawn(
                "Xvfb",
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.screen,
                 "-nolisten", "tcp", "-noreset"],
                self.base_env(),
                pass_fds=(write_end,),
                stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL,
            )
        finally:
            os.close(write_end)
        with os.fdopen(read_end) as reader:
            number = reader.readline().strip()
        if not number.isdigit():
            fail("Xvfb did not say which display it took")
        self.display = f":{number}"

    def _start_session_bus(self):
        process = self._spawn(
            "dbus-daemon",
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
            self.base_env(),
            stdout=subprocess.PIPE,
            text=True,
        )
        self.bus_address = process.stdout.readline().strip()
        if not self.bus_address:
            fail("the session bus did not give its address")

    def _start_bus_launcher(self):
        self._spawn("at-spi-bus-launcher", [bus_launcher(), "--launch-immediately"],
                    self.base_env())
        # Until the launcher owns its name, the first client to ask for the
        # accessibility bus would have the session bus start another one,
        # which is not ours to stop.
        deadline = time.monotonic() + APPEAR_TIMEOUT
        while not self._bus_has_owner("org.a11y.Bus"):
            if time.monotonic() > deadline:
                fail("at-spi-bus-launcher did not take its name on the session bus")
            for name, process in self.processes:
                if process.poll() is not None:
                    fail(f"{name} ended with status {process.returncode}")
            time.sleep(0.05)

    def _bus_has_owner(self, name):
        from gi.repository import Gio, GLib

        flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
                 | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
        connection = Gio.DBusConnection.new_for_address_sync(self.bus_address, flags, None, None)
        try:
            reply = connection.call_sync(
                "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "NameHasOwner", GLib.Variant("(s)", (name,)), GLib.VariantType("(b)"),
                Gio.DBusCallFlags.NONE, -1, None)
            return reply.unpack()[0]
        finally:
            connection.close_sync(None)

    def _connect_to_bus(self):
        # libatspi reads these when it first connects, in this process.
        for key in list(os.environ):
            if key.startswith(("DBUS_", "AT_SPI")):
                del os.environ[key]
        os.environ["DISPLAY"] = self.display
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        os.environ["HOME"] = self.home
        os.environ["XDG_RUNTIME_DIR"] = os.path.join(self.home, "runtime")
        import pyatspi

        self._pyatspi = pyatspi
        deadline = time.monotonic() + APPEAR_TIMEOUT
        while True:
            try:
                pyatspi.Registry.getDesktop(0).childCount
                break
            except Exception as error:
                if time.monotonic() > deadline:
                    fail(f"the accessibility bus did not answer: {error}")
                time.sleep(0.2)
        self._listen()

    def _listen(self):
        registry = self._pyatspi.Registry
        registry.registerEventListener(self._on_event, *EVENT_KINDS)
        self._listening = True

    def _on_event(self, raw):
        if self.program is None:
            return
        try:
            if raw.source.get_process_id() != self.program.pid:
                return
        except Exception:
            return
        self.events.append(Event(raw))

    # ------------------------------------------------------------------ stop

    def stop(self):
        if self._listening:
            try:
                self._pyatspi.Registry.deregisterEventListener(self._on_event, *EVENT_KINDS)
            except Exception:
                pass
            self._listening = False
        for name, process in reversed(self.processes):
            self._end(process)
        self.processes = []
        _logs_on_failure.clear()
        if self.home is not None:
            shutil.rmtree(self.home, ignore_errors=True)
            self.home = None

    @staticmethod
    def _end(process):
        for sig, grace in ((signal.SIGTERM, 10.0), (signal.SIGKILL, 10.0)):
            try:
                os.killpg(process.pid, sig)
            except ProcessLookupError:
                pass
            try:
                process.wait(timeout=grace)
                break
            except subprocess.TimeoutExpired:
                continue
        # The group's other members (a bus the launcher started): no zombies.
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        for stream in (process.stdout, process.stderr):
            if stream is not None:
                stream.close()

    # ------------------------------------------------------------- the tree

    @property
    def pyatspi(self):
        return self._pyatspi

    def pump(self, seconds=0.0):
        """Delivers the events the bus has for us, for at least `seconds`."""
        from gi.repository import GLib

        context = GLib.MainContext.default()
        end = time.monotonic() + seconds
        while True:
            while context.pending():
                context.iteration(False)
            if time.monotonic() >= end:
                return
            time.sleep(0.02)

    def application(self, timeout=APPEAR_TIMEOUT):
        """The program's application on the bus, with at least one window."""
        deadline = time.monotonic() + timeout
        while True:
            self.check_alive()
            app = self._find_application()
            if app is not None and app.childCount > 0:
                return app
            if time.monotonic() > deadline:
                fail("the program's application did not appear on the accessibility bus")
            self.pump(0.2)

    def _find_application(self):
        desktop = self._pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            try:
                app = desktop.getChildAtIndex(index)
                if app is not None and app.get_process_id() == self.program.pid:
                    return app
            except Exception:
                continue
        return None

    def check_alive(self):
        if self.program is not None and self.program.poll() is not None:
            fail(f"the program ended with status {self.program.returncode}")

    def walk(self, root):
        """Every node under root (root included), depth first, as (node, path).

        path is the list of ancestors from root down to the node's parent."""
        stack = [(root, [])]
        while stack:
            node, path = stack.pop()
            if node is None:
                continue
            yield node, path
            try:
                count = node.childCount
            except Exception:
                continue
            children = []
            for index in range(count):
                try:
                    children.append(node.getChildAtIndex(index))
                except Exception:
                    continue
            for child in reversed(children):
                stack.append((child, path + [node]))

    def find_all(self, root, role=None, name=None, predicate=None):
        found = []
        for node, _ in self.walk(root):
            if role is not None and role_of(node) != role:
                continue
            if name is not None and (node.name or "") != name:
                continue
            if predicate is not None and not predicate(node):
                continue
            found.append(node)
        return found

    def find(self, root, role=None, name=None, predicate=None, timeout=APPEAR_TIMEOUT):
        """The one node with this role and name; waits for it to appear."""
        deadline = time.monotonic() + timeout
        while True:
            nodes = self.find_all(root, role, name, predicate)
            if len(nodes) == 1:
                return nodes[0]
            if len(nodes) > 1:
                fail(f"{len(nodes)} nodes with role {role!r} and name {name!r}")
            if time.monotonic() > deadline:
                fail(f"no node with role {role!r} and name {name!r}")
            self.pump(0.2)

    def windows(self):
        app = self.application()
        return [app.getChildAtIndex(i) for i in range(app.childCount)]

    # ---------------------------------------------------------------- events

    def clear_events(self):
        self.pump()
        self.events = []

    def wait_for_event(self, predicate, timeout=EVENT_TIMEOUT, what="the event"):
        """The first collected event that satisfies predicate; fails after timeout."""
        deadline = time.monotonic() + timeout
        seen = 0
        while True:
            self.pump()
            for event in self.events[seen:]:
                if predicate(event):
                    return event
            seen = len(self.events)
            self.check_alive()
            if time.monotonic() > deadline:
                tail = "\n  ".join(repr(e) for e in self.events[-30:])
                fail(f"{what} was not heard on the bus; the last events:\n  {tail}")
            time.sleep(0.05)

    def wait_until(self, condition, timeout=EVENT_TIMEOUT, what="the condition"):
        deadline = time.monotonic() + timeout
        while True:
            self.pump()
            value = condition()
            if value:
                return value
            self.check_alive()
            if time.monotonic() > deadline:
                fail(f"{what} did not come true")
            time.sleep(0.05)

    # ---------------------------------------------------------------- acting

    def press(self, node):
        """Does the node's first action (click for a button), as an AT would."""
        action = node.queryAction()
        for index in range(action.nActions):
            if action.getName(index) in ("Press", "press", "click", "Click"):
                action.doAction(index)
                return
        action.doAction(0)

    def set_text(self, node, text):
        node.queryEditableText().setTextContents(text)

    def text_of(self, node):
        text = node.queryText()
        return text.getText(0, text.characterCount)

    def focus_program(self):
        """Gives the program's window the keyboard, as a click on it would.

        The session has no window manager: nothing else hands the X focus to a
        window, so keys typed would go nowhere."""
        if shutil.which("xdotool") is None:
            skip("xdotool (package xdotool) is missing")
        found = subprocess.run(
            ["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(self.program.pid)],
            env=self.base_env(), check=True, capture_output=True, text=True, timeout=APPEAR_TIMEOUT)
        windows = found.stdout.split()
        if not windows:
            fail("the program shows no window on the display")
        subprocess.run(["xdotool", "windowfocus", "--sync", windows[-1]],
                       env=self.base_env(), check=True, timeout=APPEAR_TIMEOUT)
        self._focused = True

    def key(self, *keys):
        """Types keys with xdotool on the session's display ("ctrl+e", "Tab")."""
        if not getattr(self, "_focused", False):
            self.focus_program()
        subprocess.run(["xdotool", "key", "--delay", "50", *keys],
                       env=self.base_env(), check=True)
        self.pump()

    def type_text(self, text):
        if not getattr(self, "_focused", False):
            self.focus_program()
        subprocess.run(["xdotool", "type", "--delay", "20", text], env=self.base_env(), check=True)
        self.pump()


def role_of(node):
    try:
        return node.getRoleName()
    except Exception:
        return ""


def states_of(node):
    try:
        return node.getState()
    except Exception:
        return None


def has_state(node, state):
    states = states_of(node)
    return states is not None and states.contains(state)


def frame_of(path):
    """The nearest enclosing frame (a group box or a window) in a walk path."""
    for ancestor in reversed(path):
        if role_of(ancestor) in ("panel", "frame", "dialog", "filler", "page tab"):
            if (ancestor.name or "") != "":
                return ancestor
    return None


class SimProcess:
    """kyr-sim on 127.0.0.1 port 0; the port it took is read from its first line."""

    def __init__(self, path, flags=(), password=None):
        self.path = path
        self.flags = list(flags)
        self.password = password  # the login's password, KYR_PASSWORD of kyr-sim
        self.process = None
        self.port = None

    def __enter__(self):
        env = {k: v for k, v in os.environ.items() if k != "KYR_PASSWORD"}
        if self.password is not None:
            env["KYR_PASSWORD"] = self.password
        self.process = subprocess.Popen(
            [self.path, "--port", "0", *self.flags],
            env=env,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            text=True,
            start_new_session=True,
        )
        line = self.process.stdout.readline().strip()
        prefix = "kyr-sim listening on 127.0.0.1:"
        if not line.startswith(prefix):
            self.__exit__()
            fail(f"kyr-sim did not start: {line!r}")
        self.port = int(line[len(prefix):])
        return self

    def __exit__(self, *exc):
        if self.process is not None:
            Session._end(self.process)
            self.process = None
        return False

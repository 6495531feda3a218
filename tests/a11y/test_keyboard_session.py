"""A whole session by keyboard, heard the way a screen reader hears it.

kyr-sim listens on 127.0.0.1 (a free port); the console is driven only by
keys typed on its display (xdotool): the port typed into its box, Connect,
Login, a sweep of two splice rows, the Exchanges window (Ctrl+E), its table
and Find for G1002 in the Raw and Hex views. Every check reads what the
accessibility bus says: the focus as it moves, the names, descriptions and
texts of the controls, and the events that announce a change. Nothing is
read from the widgets themselves.
"""

import queue
import re
import sys
import threading
import time

import pyatspi_ready  # noqa: F401  (skips before anything starts where the bus cannot)
from atspi_session import (
    EVENT_TIMEOUT,
    Session,
    SimProcess,
    fail,
    program_paths,
    role_of,
)

# Enough Tabs to go round the main window once (it has fewer focus stops).
MAX_TABS = 120

# Event kinds by which a change is told: a new name, description or value,
# an announcement, or new text.
TOLD_KINDS = (
    "object:property-change:accessible-name",
    "object:property-change:accessible-description",
    "object:property-change:accessible-value",
    "object:value-changed",
    "object:announcement",
    "object:text-changed",
)


class KeyboardSession:
    def __init__(self, session, sim):
        self.s = session
        self.sim_lines = []  # printed and not yet waited for
        # Read on a thread of its own, so that a simulator gone quiet fails
        # the wait instead of holding the test.
        self.sim_output = queue.Queue()
        threading.Thread(target=self._read_sim, args=(sim.process.stdout,), daemon=True).start()

    def _read_sim(self, stream):
        for line in stream:
            self.sim_output.put(line.rstrip("\n"))

    # ------------------------------------------------------------- the focus

    def next_focus(self, *keys):
        """Presses the keys and returns the control the bus says took the focus."""
        seen = len(self.s.events)
        self.s.key(*keys)
        return self.s.wait_for_event(
            self.after(seen, is_focus),
            what=f"a focus change after {' '.join(keys)}")

    def tab_to(self, role, name=None, description=None):
        """Tabs until the bus says the control with this role, name and
        description has focus (a combo box is named by its chosen item, so
        its description tells which it is)."""
        walked = []
        for _ in range(MAX_TABS):
            event = self.next_focus("Tab")
            walked.append(f"{event.source_role} {event.source_name!r}")
            if (event.source_role == role
                    and name in (None, event.source_name)
                    and description in (None, event.source_description)):
                return event
        fail(f"Tab never reached the {role} {name or description!r}; it went: "
             + ", ".join(walked))

    # --------------------------------------------------------- what is said

    def heard(self, pattern, since, what):
        """The first change told on the bus, after event number `since`,
        whose words match pattern (a regular expression)."""
        words = re.compile(pattern)

        def told(event):
            if not event.type.startswith(TOLD_KINDS):
                return False
            said = (event.source_name, event.source_description, event.any_data)
            return any(isinstance(x, str) and words.search(x) for x in said)

        return self.s.wait_for_event(
            self.after(since, told), what=what)

    def mark(self):
        self.s.pump()
        return len(self.s.events)

    def after(self, since, predicate):
        """predicate, for the events heard after mark() returned `since` only."""
        before = {id(e) for e in self.s.events[:since]}
        return lambda e: id(e) not in before and predicate(e)

    # ------------------------------------------------------------ the device

    def wait_for_sim(self, pattern):
        """The next line kyr-sim prints that matches pattern: what the device did."""
        words = re.compile(pattern)
        for line in self.sim_lines:
            if words.search(line):
                self.sim_lines.remove(line)
                return line
        deadline = time.monotonic() + EVENT_TIMEOUT
        while time.monotonic() < deadline:
            try:
                line = self.sim_output.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                break
            if words.search(line):
                return line
            self.sim_lines.append(line)
        fail(f"kyr-sim never printed {pattern!r}; it printed: {self.sim_lines}")


def is_focus(event):
    return event.type == "focus:" or (
        event.type == "object:state-changed:focused" and event.detail1 == 1)


def node_named(session, root, role, name):
    return session.find(root, role=role, name=name)


def window_titled(session, prefix):
    return session.wait_until(
        lambda: next((w for w in session.windows() if (w.name or "").startswith(prefix)), None),
        what=f"a window titled {prefix!r}")


def selected_text(node):
    text = node.queryText()
    if text.getNSelections() < 1:
        return ""
    start, end = text.getSelection(0)
    return text.getText(start, end)


def main():
    paths = program_paths()
    with SimProcess(paths.sim) as sim, Session([paths.console]) as session:
        k = KeyboardSession(session, sim)
        session.application()
        main_window = window_titled(session, "Teravane Inc.")
        session.focus_program()  # Xvfb has no window manager to give it the keyboard

        # The port typed into its box, read back from the bus.
        k.tab_to("text", "TCP Port")
        session.key("ctrl+a")
        session.type_text(str(sim.port))
        port_box = node_named(session, main_window, "text", "TCP Port")
        session.wait_until(lambda: session.text_of(port_box) == str(sim.port),
                           what=f"the TCP Port box reading {sim.port}")

        # Connect: the status is told when it changes.
        k.tab_to("push button", "Connect")
        since = k.mark()
        session.key("space")
        k.heard(r"^Connection status: Connected$", since, "'Connection status: Connected'")

        # Login: the device opens a session, the RX pane says so.
        k.tab_to("push button", "Login")
        since = k.mark()
        session.key("space")
        k.wait_for_sim(r"^login Admin: session ")
        k.heard(r'session sid="', since, "the login answer in the RX pane")

        # Two splice rows: service 1 to 2 and 2 to 1, chosen with the arrows.
        for row, (source, destination) in enumerate(((1, 2), (2, 1)), start=1):
            k.tab_to("combo box", description=f"Source Service, row {row}")
            session.key(*["Down"] * source)
            k.tab_to("combo box", description=f"Destination Service, row {row}")
            session.key(*["Down"] * destination)
        k.tab_to("push button", "Send Splice All In")
        since = k.mark()
        session.key("space")
        for _ in range(2):
            k.wait_for_sim(r"^splice ")
        k.heard(r'id="G1002"', since, "a splice answer in the RX pane")
        # Each row sent and the end are told as the sweep button's description:
        # three changes. The bus carries no text with such an event, and the
        # simulator answers at once, so by the time they are read all three
        # say the last words: those are checked.
        def told_by_sweep():
            return [e for e in session.events[since:]
                    if e.type == "object:property-change:accessible-description"
                    and e.source_role == "push button" and e.source_name == "Send Splice All In"]
        session.wait_until(lambda: len(told_by_sweep()) >= 3,
                           what="three changes told by the sweep button")
        sweep_button = node_named(session, main_window, "push button", "Send Splice All In")
        if sweep_button.description != "Finished: every selected row sent":
            fail(f"after the sweep its button says {sweep_button.description!r}")

        # The Exchanges window by its key, pressed in a text box (where X11's
        # keys make Ctrl+E "end of line"): it opens in its table of records.
        focus = k.next_focus("alt+a")
        if (focus.source_role, focus.source_name) != ("text", "IP Address"):
            fail(f"Alt+A put the focus on the {focus.source_role} {focus.source_name!r}")
        since = k.mark()
        session.key("ctrl+e")
        exchanges = window_titled(session, "Exchanges")
        if role_of(exchanges) != "frame":
            fail(f"the Exchanges window is a {role_of(exchanges)!r} on the bus, not a frame")
        table = node_named(session, exchanges, "table", "Exchanges")
        session.wait_for_event(
            k.after(since, lambda e: is_focus(e) and e.source_role == "table"
                    and e.source_name == "Exchanges"),
            what="the focus in the Exchanges table")
        # connect, connected, login and answer, two splices and their answers.
        cells = table.queryTable()
        session.wait_until(lambda: cells.nRows >= 8, what="eight records in the table")
        ids = [cells.getAccessibleAt(r, 5).name for r in range(cells.nRows)]
        if ids.count("G1002") < 4:
            fail(f"the table's Id column reads {ids}: not two splices and their answers")
        if cells.getColumnDescription(5) != "Id":
            fail(f"the sixth column is called {cells.getColumnDescription(5)!r}, not Id")

        # The last record, the second splice's answer, shown in Raw.
        session.key("ctrl+End")
        raw = node_named(session, exchanges, "text", "Raw")
        session.wait_until(lambda: "G1002" in session.text_of(raw),
                           what="the last answer in the Raw view")

        # Find by its keys: Ctrl+F, the text, Enter; the result is told.
        focus = k.next_focus("ctrl+f")
        if (focus.source_role, focus.source_name) != ("text", "Find"):
            fail(f"Ctrl+F put the focus on the {focus.source_role} {focus.source_name!r}")
        session.type_text("G1002")
        since = k.mark()
        session.key("Return")
        found = k.heard(r"^Found on line \d+", since, "the result of the find").source_name
        if selected_text(raw) != "G1002":
            fail(f"the Raw view's selection reads {selected_text(raw)!r}, not G1002")
        # F3 finds the next: the answer holds one G1002, so the same line, told again.
        since = k.mark()
        session.key("F3")
        k.heard("^" + re.escape(found) + "$", since, f"{found!r} told again after F3")

        # The Hex view: the same find selects the bytes, read from its text.
        # Alt+X, the tab's mnemonic, shows Hex; the focus stays in Find.
        tabs = session.find(exchanges, role="page tab list")
        session.key("alt+x")
        session.wait_until(lambda: tabs.name == "Hex", what="the tab strip naming Hex as chosen")
        hex_view = node_named(session, exchanges, "text", "Hex")
        session.key("ctrl+f")
        since = k.mark()
        session.key("Return")
        told = k.heard(r"^Found at byte \d+", since, "the result of the find in Hex")
        # The view's text is its rows ("00000090  30 32 ...", 76 characters
        # with the newline): the selection runs from the hex of the byte told
        # to that of the fifth byte after, whichever rows they are on.
        byte = int(told.source_name.split()[-1])

        def hex_at(b):
            return b // 16 * 76 + 10 + 3 * (b % 16)

        text = hex_view.queryText()
        session.wait_until(lambda: text.getNSelections() == 1
                           and text.getSelection(0) == (hex_at(byte), hex_at(byte + 4) + 2),
                           what=f"the Hex view's selection on bytes {byte} to {byte + 4}")
        digits = [text.getText(hex_at(b), hex_at(b) + 2) for b in range(byte, byte + 5)]
        if digits != ["47", "31", "30", "30", "32"]:
            fail(f"the Hex view shows {digits} where G1002 was found")
        if text.caretOffset != hex_at(byte):
            fail(f"the Hex view's caret is at {text.caretOffset}, not at byte {byte}")

        # Escape goes back to the view, a second Escape closes the window.
        focus = k.next_focus("Escape")
        if (focus.source_role, focus.source_name) != ("text", "Hex"):
            fail(f"Escape put the focus on the {focus.source_role} {focus.source_name!r}")
        session.key("Escape")
        session.wait_until(
            lambda: not any((w.name or "").startswith("Exchanges") for w in session.windows()
                            if w.getState().contains(session.pyatspi.STATE_SHOWING)),
            what="the Exchanges window closed")
        print("a whole session by keyboard, every step heard on the bus")
        return 0


if __name__ == "__main__":
    sys.exit(main())

"""The RX pane read through the accessible text interface, for a 10 MB answer.

The pane shows the last arrival of an answer (a big one comes in many); what
it exposes is exactly the text it shows (CRLF shown as line ends, a long line
broken into lines), with a caret, lines and a selection. The RX byte count is
heard as a value change, its value the number it shows."""

import sys

from atspi_session import Session, SimProcess, fail, program_paths, skip_unless_ready

BODY_BYTES = 10_000_000
SHOWN_LINE_LIMIT = 4096  # the pane breaks a longer line after this many characters


def login_with_big_answer(session, window, sim_port):
    session.set_text(session.find(window, role="text", name="IP Address"), "127.0.0.1")
    session.set_text(session.find(window, role="text", name="TCP Port"), str(sim_port))
    session.press(session.find(window, role="push button", name="Connect"))
    session.wait_for_event(lambda e: e.source_name == "Connection status: Connected",
                           what="the connection")
    session.clear_events()
    session.press(session.find(window, role="push button", name="Login"))
    session.wait_for_event(
        lambda e: e.type.startswith("object:property-change:accessible-value")
        and e.source_name == "RX Bytes",
        timeout=120, what="the RX byte count's value change")


def rx_bytes(session, window):
    value = session.find(window, role="label", name="RX Bytes").queryValue().currentValue
    if value <= 0 or value != int(value):
        fail(f"the RX byte count's value is {value}")
    return int(value)


def as_received(shown):
    """The bytes a pane's text stands for: the pane's own long-line breaks
    taken out, its line ends CRLF again."""
    joined = []  # (the last piece was broken off at the limit, the line so far)
    for piece in shown.split("\n"):
        broken = len(piece) == SHOWN_LINE_LIMIT
        if joined and joined[-1][0]:
            joined[-1] = (broken, joined[-1][1] + piece)
        else:
            joined.append((broken, piece))
    return "\r\n".join(line for _, line in joined).encode("utf-8")


def check_text(session, window):
    """The pane shows the last arrival of the answer; its text interface
    exposes exactly that, as shown."""
    import pyatspi

    pane = session.find(window, role="text", name="RX pane")
    text = pane.queryText()

    def last_piece_shown():
        count = text.characterCount
        return count > 0 and text.getText(max(0, count - 40), count).endswith("</response>\n")

    session.wait_until(last_piece_shown, timeout=120, what="the answer's last piece in the pane")
    session.pump(0.5)
    count = text.characterCount
    shown = text.getText(0, count)
    if len(shown) != count:
        fail(f"the pane says it holds {count} characters and gives {len(shown)}")
    if "\r" in shown:
        fail("the pane exposes CR characters it does not show")
    received = rx_bytes(session, window)
    if len(as_received(shown)) != received:
        fail(f"the pane exposes {len(as_received(shown))} bytes' worth of text; "
             f"the RX count says {received} arrived last")
    longest = max(len(line) for line in shown.split("\n"))
    if longest > SHOWN_LINE_LIMIT:
        fail(f"a line of {longest} characters is exposed; the pane shows none over "
             f"{SHOWN_LINE_LIMIT}")
    # A line of the shown text, as the pane breaks it.
    middle = count // 2
    line, start, end = text.getTextAtOffset(middle, pyatspi.TEXT_BOUNDARY_LINE_START)
    if line != shown[start:end] or not start <= middle < end or "\n" in line.rstrip("\n"):
        fail(f"the line at {middle} reads {line[:40]!r}... from {start} to {end}")
    return pane, text, received


def check_caret_and_selection(session, pane, text):
    if text.caretOffset != 0:
        fail(f"the caret is at {text.caretOffset}, not at the start of a new answer")
    end = text.characterCount
    text.setCaretOffset(end - 5)
    session.wait_until(lambda: text.caretOffset == end - 5, what="the caret moving near the end")
    text.addSelection(end - 12, end - 1)
    session.wait_until(lambda: text.getNSelections() == 1, what="a selection")
    start, stop = text.getSelection(0)
    if (start, stop) != (end - 12, end - 1) or text.getText(start, stop) != "</response>":
        fail(f"the selection is {start}..{stop}: {text.getText(start, stop)!r}")


def main():
    paths = program_paths()
    skip_unless_ready()
    with SimProcess(paths.sim, ["--body-bytes", str(BODY_BYTES)]) as sim:
        with Session([paths.console]) as session:
            window = session.find(session.application(), role="frame",
                                  predicate=lambda n: "KYR-1000" in n.name)
            login_with_big_answer(session, window, sim.port)
            pane, text, received = check_text(session, window)
            check_caret_and_selection(session, pane, text)
    print(f"the RX pane exposes the last {received} bytes of a 10 MB answer as it shows them")
    return 0


if __name__ == "__main__":
    sys.exit(main())

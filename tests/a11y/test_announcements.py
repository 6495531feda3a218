"""What assistive technology hears while the console works, driven by the
keyboard alone (xdotool on the session's own display) against kyr-sim:
Connect and Login by their keys; a message box takes the focus, reads its text
as its description and gives the focus back; two rows chosen in their
selectors; both sweeps heard row by row and at their end; a test button's
request answered in the RX pane."""

import sys

import pyatspi_ready  # noqa: F401  (skips before anything starts where the bus cannot)
from atspi_session import Session, SimProcess, fail, program_paths, role_of

NO_DESTINATION = "There is no proper destination selected."


def gains_focus(description=None, name=None, role=None):
    """An event that says a control took the focus, as a screen reader follows it."""
    def check(e):
        return (e.type.startswith("object:state-changed:focused") and e.detail1 == 1
                and (description is None or e.source_description == description)
                and (name is None or e.source_name == name)
                and (role is None or e.source_role == role))
    return check


def message_box_round_trip(session, window):
    row_1 = "Source Service, row 1"
    session.clear_events()
    session.key("alt+d")  # the first splice row's source
    session.wait_for_event(gains_focus(description=row_1), what="the focus on row 1's source")
    session.clear_events()
    session.key("alt+u")  # Send Splice All Out with no destination chosen
    box = session.wait_until(
        lambda: next((w for w in session.windows() if role_of(w) in ("alert", "dialog")), None),
        what="the message box on the bus")
    if box.description != NO_DESTINATION:
        fail(f"the message box reads {box.description!r} as its description")
    if box.name != "Error":
        fail(f"the message box is called {box.name!r}")
    session.wait_for_event(gains_focus(name="OK", role="push button"),
                           what="the focus on the message box's OK")
    session.clear_events()
    session.key("Return")
    session.wait_until(lambda: all(role_of(w) not in ("alert", "dialog")
                                   for w in session.windows()),
                       what="the message box closing")
    session.wait_for_event(gains_focus(description=row_1), what="the focus back on row 1's source")


def choose_rows(session):
    # Row 1: service 1 to service 2; row 2: service 2 to service 3. The focus
    # is on row 1's source; Down picks the next item of a closed list.
    session.key("Down", "Tab", "Down", "Down", "Tab", "Down", "Down", "Tab", "Down", "Down",
                "Down")


def hear_sweep(session, window):
    """Each step is a change of the sweep button's description. The bus says
    which object changed, not the words: an assistive tool reads them when it
    hears the change, so steps that follow fast are read at the last words."""
    session.clear_events()
    session.key("alt+i")  # Send Splice All In
    button = session.find(window, role="push button", name="Send Splice All In")
    finished = "Finished: every selected row sent"
    session.wait_until(lambda: button.description == finished, what=f"'{finished}'")
    session.pump(0.5)
    changes = [e for e in session.events
               if e.type.startswith("object:property-change:accessible-description")
               and e.source_name == "Send Splice All In"]
    # Row 1 sent, row 2 sent, finished: three different words, three changes.
    if len(changes) < 3:
        fail(f"{len(changes)} changes of the sweep button were heard, not one per row and the end")


def hear_all_out_and_a_mux_button(session, window):
    """Send Splice All Out over the same rows, heard to its end; then the first
    test button, the answer to its request seen in the RX pane."""
    session.clear_events()
    session.key("alt+u")  # Send Splice All Out
    button = session.find(window, role="push button", name="Send Splice All Out")
    finished = "Finished: every selected row sent"
    session.wait_until(lambda: button.description == finished, what=f"All Out's '{finished}'")
    session.clear_events()
    session.key("alt+1")  # WXN_Lorimer_HD ACTIVE (Full Command)
    session.wait_for_event(
        lambda e: e.type.startswith("object:text-changed:insert") and e.source_name == "RX pane"
        and 'id="G1099"' in str(e.any_data),
        what="the answer to the test button's G1099 request in the RX pane")


def main():
    paths = program_paths()
    with SimProcess(paths.sim) as sim, Session([paths.console]) as session:
        app = session.application()
        window = session.find(app, role="frame", predicate=lambda n: "KYR-1000" in n.name)
        port = session.find(window, role="text", name="TCP Port")
        session.key("alt+p", "ctrl+a")  # to the TCP Port box, its text chosen
        session.type_text(str(sim.port))
        session.wait_until(lambda: session.text_of(port) == str(sim.port),
                           what="the port typed into TCP Port")
        session.key("alt+c")  # Connect
        session.wait_for_event(lambda e: e.source_name == "Connection status: Connected",
                               what="'Connection status: Connected'")
        session.key("alt+l")  # Login
        session.wait_for_event(
            lambda e: e.source_name == "RX Bytes" and "accessible-value" in e.type,
            what="the login's answer counted")
        message_box_round_trip(session, window)
        choose_rows(session)
        hear_sweep(session, window)
        hear_all_out_and_a_mux_button(session, window)
    print("message box, both sweeps and a test button were heard on the bus, by keys alone")
    return 0


if __name__ == "__main__":
    sys.exit(main())

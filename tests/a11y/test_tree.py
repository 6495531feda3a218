"""The main window's tree as assistive technology reads it, the connection
status heard on the bus when the console connects to kyr-sim, and a login
whose typed password never goes out on the bus.

Every push button, text box, combo box, check box and tab has a name, and not
the name of the frame around it; no two controls in one frame read alike; the
login and connection controls read as the design's captions."""

import sys

from atspi_session import (
    Session,
    SimProcess,
    fail,
    program_paths,
    role_of,
    skip_unless_ready,
)

INTERACTIVE = {"push button", "text", "password text", "entry", "combo box", "check box",
               "page tab", "radio button", "toggle button", "spin button"}

# The design's captions, as the screen shows them: (role, name).
DESIGNED = [
    ("text", "IP Address"),
    ("text", "TCP Port"),
    ("push button", "Connect"),
    ("push button", "Close"),
    ("text", "User Name"),
    ("password text", "Password"),
    ("push button", "Login"),
    ("push button", "Logout"),
]


def enclosing_frame(path):
    """The nearest group box (panel) or window around a node."""
    for ancestor in reversed(path):
        if role_of(ancestor) in ("panel", "frame", "dialog"):
            return ancestor
    return None


def labels_of(node):
    """The names of the labels a node is labelled by (its captions)."""
    import pyatspi

    names = []
    for relation in node.getRelationSet():
        if relation.getRelationType() != pyatspi.RELATION_LABELLED_BY:
            continue
        for index in range(relation.getNTargets()):
            target = relation.getTarget(index)
            if role_of(target) == "label":
                names.append(target.name)
    return names


def check_names(session, window):
    problems = []
    seen = {}  # (frame, name, description) -> control
    controls = 0
    for node, path in session.walk(window):
        role = role_of(node)
        if role not in INTERACTIVE:
            continue
        controls += 1
        frame = enclosing_frame(path)
        frame_name = frame.name if frame is not None else ""
        name = node.name or ""
        where = f"{role} in {frame_name!r}"
        if not name.strip():
            problems.append(f"{where} has no name")
            continue
        if name == frame_name:
            problems.append(f"{where} is named by its frame: {name!r}")
        key = (id(frame), hash(frame), name, node.description or "")
        if key in seen:
            problems.append(f"two controls in {frame_name!r} read {name!r} / {node.description!r}")
        seen[key] = node
    if controls < 100:
        problems.append(f"only {controls} controls were found; the window has more")
    return problems


def check_design_captions(session, window):
    problems = []
    for role, name in DESIGNED:
        if len(session.find_all(window, role=role, name=name)) != 1:
            problems.append(f"no single {role} named {name!r}")
    # A combo box on this desktop reads its chosen item as its name; its caption
    # is the label it is labelled by.
    firmware = session.find_all(window, role="combo box",
                                predicate=lambda n: "Kyr Firmware" in labels_of(n))
    if len(firmware) != 1:
        problems.append("the firmware selector is not labelled by its caption 'Kyr Firmware'")
    rows = session.find_all(window, role="combo box",
                            predicate=lambda n: (n.description or "").startswith(
                                ("Source Service, row ", "Destination Service, row ")))
    if len(rows) != 16:
        problems.append(f"{len(rows)} splice selectors tell their row, not 16")
    boxes = session.find_all(window, role="text", name="Input Line ID",
                             predicate=lambda n: n.description == "Input Line ID, service 3, input")
    if len(boxes) != 1:
        problems.append("service 3's Input Line ID box does not say which it is")
    return problems


PASSWORD = "Pw-7xq!"


def login_with_typed_password(session, window):
    """The password typed by keys logs in, and none of it goes out on the bus."""
    box = session.find(window, role="password text", name="Password")
    session.clear_events()
    session.key("alt+w")  # to the Password box
    session.type_text(PASSWORD)
    session.key("alt+l")  # Login
    session.wait_for_event(
        lambda e: e.type.startswith("object:text-changed:insert") and e.source_name == "RX pane"
        and 'id="G1000" status="ok"' in str(e.any_data),
        what="the login's answer 'ok' in the RX pane")
    from_box = [e for e in session.events if e.source_role == "password text"]
    told = [e for e in session.events if PASSWORD in str(e.any_data)]
    told += [e for e in from_box if e.type.startswith("object:text-changed")
             or (isinstance(e.any_data, str) and e.any_data)]
    if told:
        fail("the password box told the bus about its text:\n  " +
             "\n  ".join(repr(e) for e in told))
    if "Text" in box.get_interfaces():
        text = box.queryText()
        if text.characterCount or text.getText(0, -1):
            fail("the password box's text can be read from the bus")


def connect_and_hear_status(session, window, sim_path):
    with SimProcess(sim_path, password=PASSWORD) as sim:
        ip = session.find(window, role="text", name="IP Address")
        port = session.find(window, role="text", name="TCP Port")
        session.set_text(ip, "127.0.0.1")
        session.set_text(port, str(sim.port))
        session.clear_events()
        session.press(session.find(window, role="push button", name="Connect"))
        heard = session.wait_for_event(
            lambda e: e.type.startswith("object:property-change:accessible-name")
            and e.source_name == "Connection status: Connected",
            what="'Connection status: Connected'")
        if heard.source_role != "label":
            fail(f"the status was announced by a {heard.source_role!r}, not the status label")
        login_with_typed_password(session, window)
        session.press(session.find(window, role="push button", name="Close"))
        session.wait_for_event(
            lambda e: e.type.startswith("object:property-change:accessible-name")
            and e.source_name == "Connection status: Closed",
            what="'Connection status: Closed'")


def main():
    paths = program_paths()
    skip_unless_ready()
    with Session([paths.console]) as session:
        session.application()
        window = session.find(session.application(), role="frame",
                              predicate=lambda n: "KYR-1000 XML Test Program" in n.name)
        problems = check_names(session, window) + check_design_captions(session, window)
        if problems:
            fail("the tree reads wrong:\n  " + "\n  ".join(problems))
        if paths.sim is None:
            fail("no kyr-sim given (--sim)")
        connect_and_hear_status(session, window, paths.sim)
    print("every control is named; the status was heard on the bus")
    return 0


if __name__ == "__main__":
    sys.exit(main())

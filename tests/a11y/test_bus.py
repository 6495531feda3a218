"""The harness itself: the console appears on a private accessibility bus with
its main window, and stops with everything the session started."""

import os
import sys

from atspi_session import Session, fail, program_paths, skip_unless_ready


def main():
    paths = program_paths()
    skip_unless_ready()
    session = Session([paths.console])
    with session:
        app = session.application()
        names = [w.name for w in session.windows()]
        if not any("KYR-1000 XML Test Program" in name for name in names):
            fail(f"the console's main window is not on the bus; its windows: {names}")
        if app.get_process_id() != session.program.pid:
            fail("the application found is not the console started")
        started = [p.pid for _, p in session.processes]
    # Every process the session started is gone once it is stopped.
    for pid in started:
        try:
            os.kill(pid, 0)
        except ProcessLookupError:
            continue
        fail(f"process {pid} still runs after the session stopped")
    print("the console appeared on the bus and the session stopped cleanly")
    return 0


if __name__ == "__main__":
    sys.exit(main())

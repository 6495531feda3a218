"""Imported first by a test: ends it as skipped, saying what is missing,
where the accessibility bus cannot be started here."""

import shutil

from atspi_session import skip, skip_unless_ready

skip_unless_ready()
if shutil.which("xdotool") is None:
    skip("xdotool (package xdotool) is missing")

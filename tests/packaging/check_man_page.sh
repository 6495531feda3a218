#!/usr/bin/env bash
# A manual page as man-db reads it: no groff warnings, a NAME line that
# lexgrog (mandb's indexer) understands, and the hand-written sections.
# Usage: check_man_page.sh PAGE
set -u
page=$1
failures=0
fail() {
  echo "FAIL $(basename "$page") $*"
  failures=$((failures + 1))
}

warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man --warnings: $warnings"
lexgrog "$page" >/dev/null || fail "lexgrog cannot read its NAME section: $(lexgrog "$page")"
text=$(MANWIDTH=80 man -E UTF-8 -l "$page" 2>/dev/null)
for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES ENVIRONMENT "EXIT STATUS" "SEE ALSO"; do
  grep -q "^$section\$" <<<"$text" || fail "has no $section section"
done

[ "$failures" -eq 0 ] && echo "$(basename "$page"): clean"
exit $((failures > 0))

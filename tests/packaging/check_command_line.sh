#!/usr/bin/env bash
# One program's command line as a terminal user without a display meets it:
# --help and --version answer on stdout with exit 0, an unknown option is
# refused in one line on stderr with exit 2, and nothing waits for a window.
# A program whose --help lists "Commands:" (kyr) gets the same checks for each
# of them: `kyr show --help`, ... Usage: check_command_line.sh PROGRAM VERSION
set -u
program=$1
version=$2
program_name=$(basename "$program")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
  echo "FAIL $name $*"
  failures=$((failures + 1))
}

# Runs the program with the display variables removed; sets $rc.
run() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 30 "$program" "$@" \
    >"$scratch/out" 2>"$scratch/err" </dev/null
  rc=$?
}

# check [COMMAND]: the program's own options, or those of one of its commands.
check() {
  name="$program_name${1:+ $1}"
  run "$@" --help
  [ "$rc" -eq 0 ] || fail "--help: exit code $rc"
  head -n 1 "$scratch/out" | grep -Eq "^Usage: $name( |$)" ||
    fail "--help: first line is not 'Usage: $name ...': $(head -n 1 "$scratch/out")"
  grep -Eq -- '--version' "$scratch/out" || fail "--help does not list --version"
  [ ! -s "$scratch/err" ] || fail "--help wrote to stderr: $(cat "$scratch/err")"

  run "$@" --version
  [ "$rc" -eq 0 ] || fail "--version: exit code $rc"
  [ "$(cat "$scratch/out")" = "$program_name $version" ] ||
    fail "--version printed '$(cat "$scratch/out")', not '$program_name $version'"
  [ ! -s "$scratch/err" ] || fail "--version wrote to stderr: $(cat "$scratch/err")"

  run "$@" --no-such-option
  [ "$rc" -eq 2 ] || fail "unknown option: exit code $rc, not 2"
  [ ! -s "$scratch/out" ] || fail "unknown option wrote to stdout: $(cat "$scratch/out")"
  [ "$(wc -l <"$scratch/err")" -eq 1 ] || fail "unknown option: not one line: $(cat "$scratch/err")"
  grep -q "^$name: .*no-such-option" "$scratch/err" ||
    fail "unknown option: '$(cat "$scratch/err")' does not name the program and the option"
}

check
commands=$("$program" --help | sed -n '/^Commands:/,/^$/{s/^  \([a-z][a-z-]*\) .*/\1/p}')
for command in $commands; do
  check "$command"
done

if [ "$failures" -eq 0 ]; then
  echo "$program_name${commands:+ and its commands $(echo $commands)}: --help, --version and" \
    "an unknown option answered as expected"
fi
exit $((failures > 0))

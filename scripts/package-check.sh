#!/usr/bin/env bash
# Builds the .deb the way it is shipped (the "package" preset) and checks it as
# Debian would: lintian with no error and no warning on both packages, the
# desktop entry, the AppStream file, the changelog's version, and --help,
# --version, the manual page and the bash completion of every program, run
# from the unpacked package without a display.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh lintian desktop-file-utils appstream file dpkg-dev bash-completion

cmake --preset package >/dev/null
cmake --build --preset package -j"${KYR_JOBS:-8}"
build=build/package
rm -f "$build"/kyr-console*_*.deb "$build"/kyr-console*_*.ddeb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(echo "$build"/kyr-console_*.deb)
ddeb=$(echo "$build"/kyr-console-dbgsym_*.ddeb)
version=$(dpkg-deb -f "$deb" Version)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
passed=0
failed=0
check() {
  local what=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    echo "FAILED: $what"
    failed=$((failed + 1))
  fi
}

# lintian judges a package by its name: the debug package is a .deb to it.
cp "$ddeb" "$scratch/$(basename "${ddeb%.ddeb}").deb"
check "lintian" lintian --fail-on error,warning "$deb" "$scratch"/kyr-console-dbgsym_*.deb
check "changelog names version $version" \
  test "$(dpkg-parsechangelog -l packaging/changelog -S Version)" = "$version"
check "programs are stripped" \
  bash -c '! dpkg-deb --fsys-tarfile "$1" | tar -x -O ./usr/bin/kyr-console | file - | grep -q "not stripped"' _ "$deb"

root=$scratch/root
dpkg-deb -x "$deb" "$root"
check "desktop-file-validate" desktop-file-validate "$root"/usr/share/applications/*.desktop
check "appstreamcli validate" appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml

for program in "$root"/usr/bin/*; do
  name=$(basename "$program")
  check "$name command line" bash tests/packaging/check_command_line.sh "$program" "$version"
  check "$name manual page" bash tests/packaging/check_man_page.sh "$root/usr/share/man/man1/$name.1.gz"
  # What bash-completion offers after "--he" once it has loaded the program's
  # file, and after the first letters of a command for a program that has them.
  check "$name bash completion" bash -c '
    source /usr/share/bash-completion/bash_completion
    source "$1/usr/share/bash-completion/completions/$2"
    PATH=$1/usr/bin:$PATH
    COMP_WORDS=("$2" --he) COMP_CWORD=1 COMP_LINE="$2 --he" COMP_POINT=${#COMP_LINE}
    registration=$(complete -p "$2")
    function=${registration#*-F }
    "${function%% *}" "$2" --he "$2"
    [ "${COMPREPLY[*]}" = "--help" ] || { echo "completion of --he: ${COMPREPLY[*]}"; exit 1; }
    command=$("$2" --help | sed -n "/^Commands:/,/^\$/{s/^  \([a-z][a-z-]*\) .*/\1/p}" | tail -n 1)
    [ -n "$command" ] || exit 0
    COMP_WORDS=("$2" "${command:0:2}") COMP_LINE="$2 ${command:0:2}" COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    "${function%% *}" "$2" "${command:0:2}" "$2"
    [[ " ${COMPREPLY[*]} " == *" $command "* ]] ||
      { echo "completion of ${command:0:2}: ${COMPREPLY[*]}, not $command"; exit 1; }
  ' _ "$root" "$name"
done

echo "package-check: $(basename "$deb") and $(basename "$ddeb")"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]

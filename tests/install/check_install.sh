#!/usr/bin/env bash
# Installs a build tree into a fresh prefix and checks what lands there:
# the executable, which must run and report the project's version, and the
# manual page.
# Usage: check_install.sh CMAKE BUILD_DIR VERSION
set -euo pipefail

cmake=$1
build=$2
version=$3

prefix=$(mktemp -d "${TMPDIR:-/tmp}/tessarel-install-XXXXXX")
trap 'rm -rf "$prefix"' EXIT

"$cmake" --install "$build" --prefix "$prefix" >/dev/null

fail() {
    echo "install check: $*" >&2
    exit 1
}

[ -x "$prefix/bin/tessarel" ] || fail "no executable bin/tessarel"
[ -f "$prefix/share/man/man1/tessarel.1" ] || fail "no manual share/man/man1/tessarel.1"
cmp -s "$prefix/share/man/man1/tessarel.1" "$build/tessarel.1" || fail "installed manual differs from the build's"

got=$("$prefix/bin/tessarel" --version)
[ "$got" = "tessarel $version" ] || fail "--version printed '$got'"
"$prefix/bin/tessarel" --help | grep -q '^Usage: tessarel ' || fail "--help printed no usage"

# Nothing but the executable and the manual belongs to the package.
extra=$(cd "$prefix" && find . -type f ! -path ./bin/tessarel ! -path ./share/man/man1/tessarel.1)
[ -z "$extra" ] || fail "unexpected files installed: $extra"
echo "installed bin/tessarel and share/man/man1/tessarel.1"

#!/usr/bin/env bash
# cmake --install into a fresh prefix: the program and its asset archive land
# in <prefix>/bin and <prefix>/share/corvalane, and the installed program
# finds its archive there by itself.
#   install_test.sh <build directory>
set -euo pipefail
build=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
[[ -x "$prefix/bin/corvalane" ]] || fail "no program in $prefix/bin"
[[ -f "$prefix/share/corvalane/corvalane.vxar" ]] || fail "no archive in $prefix/share/corvalane"
cmp -s "$build/corvalane.vxar" "$prefix/share/corvalane/corvalane.vxar" || fail "archive differs"

status=0
env -u CORVALANE_ASSETS "$prefix/bin/corvalane" sysinfo >"$prefix/out" 2>"$prefix/err" || status=$?
cat "$prefix/err"
[[ $status -eq 0 ]] || fail "the installed program ended with status $status"
grep -q '^Platform: ' "$prefix/out" || fail "no system information"
echo "PASS"

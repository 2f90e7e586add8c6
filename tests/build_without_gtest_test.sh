#!/usr/bin/env bash
# A build of the program alone needs no test package: with GoogleTest out of
# reach the tree configures, without its tests, and still has the program and
# its archive; asking for the tests then stops with a message. Configures
# only; builds nothing.
#   build_without_gtest_test.sh <source dir>
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake -S "$source_dir" -B "$work/program" -G Ninja -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >/dev/null
grep -qx 'CORVALANE_BUILD_TESTS:BOOL=OFF' "$work/program/CMakeCache.txt" ||
  { echo "the tests are still on without GoogleTest"; exit 1; }
targets=$(cmake --build "$work/program" -- -t targets all)
for target in corvalane corvalane_archive; do
  grep -q "^$target:" <<<"$targets" || { echo "no $target target"; exit 1; }
done
if grep -q "^base_tests:" <<<"$targets"; then
  echo "test programs are built without GoogleTest"; exit 1
fi
echo "configures without GoogleTest: corvalane and corvalane_archive, no tests"

if cmake -S "$source_dir" -B "$work/tests" -G Ninja -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
     -DCORVALANE_BUILD_TESTS=ON >"$work/tests.log" 2>&1; then
  echo "the tests were configured without GoogleTest"; exit 1
fi
grep -q "GTest" "$work/tests.log" || { cat "$work/tests.log"; echo "no word of GoogleTest"; exit 1; }
echo "asking for the tests without GoogleTest fails and names it"

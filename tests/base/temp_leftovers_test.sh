#!/usr/bin/env bash
# The whole base_tests binary, death-test children included, leaves nothing
# in its temporary folder.
#   temp_leftovers_test.sh <base_tests>
set -euo pipefail
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
TEST_TMPDIR=$folder/ "$1" --gtest_brief=1 >/dev/null 2>&1 || { echo "base_tests failed"; exit 1; }
left=$(ls -A "$folder")
if [ -n "$left" ]; then
  echo "left behind:"; echo "$left"
  exit 1
fi

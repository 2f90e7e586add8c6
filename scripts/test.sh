#!/usr/bin/env bash
# Sets up, then builds and runs the whole test suite twice: a normal build and
# an AddressSanitizer + UndefinedBehaviorSanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --tests
jobs=$(nproc)
status=0
for kind in release asan; do
  echo "== $kind build"
  bash scripts/build.sh "$kind"
  echo "== $kind tests"
  if ! (cd "build/$kind" && ctest --output-on-failure -j "$jobs"); then
    status=1
  fi
done
exit $status

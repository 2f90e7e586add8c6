#!/usr/bin/env bash
# Sets up, then builds and runs the whole test suite twice: a normal build and
# an AddressSanitizer + UndefinedBehaviorSanitizer build; after the normal
# one, the AArch64 cross build and its tests under emulation.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --tests
bash scripts/setup_aarch64.sh
jobs=$(nproc)
status=0
for kind in release asan; do
  echo "== $kind build"
  bash scripts/build.sh "$kind"
  echo "== $kind tests"
  if ! (cd "build/$kind" && ctest --output-on-failure -j "$jobs"); then
    status=1
  fi
  if [[ $kind == release ]]; then
    # The program and the core libraries' tests on AArch64, under emulation.
    bash scripts/test_aarch64.sh || status=1
  fi
done
exit $status

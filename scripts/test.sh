#!/usr/bin/env bash
# Sets up, then builds and runs the whole test suite twice: a normal build and
# an AddressSanitizer + UndefinedBehaviorSanitizer build; after the normal
# one, the AArch64 cross build and its tests under emulation.
#
# The tests spend much of their time waiting (for a browser, a server, a
# timer), so once the normal tree is built the other two trees build behind
# its tests, at the lowest priority: they take only the processor time the
# tests leave.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --tests
bash scripts/setup_aarch64.sh
jobs=$(nproc)
status=0

# The C++ code keeps one formatting (.clang-format); a drifted file fails the
# run but the tests still run.
echo "== format"
if command -v clang-format >/dev/null 2>&1; then
  git ls-files -z '*.cc' '*.h' | grep -z -E '^(src|tests|tools)/' |
    xargs -0 clang-format --dry-run -Werror || status=1
else
  echo "format: clang-format not installed, not checked"
fi

echo "== release build"
bash scripts/build.sh release

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
(
  rc=0
  nice -n 19 bash scripts/test_aarch64.sh --build-only >"$logs/aarch64" 2>&1 || rc=$?
  echo $rc >"$logs/aarch64.rc"
  rc=0
  CORVALANE_HOST_TOOLS=$PWD/build/release/tools \
    nice -n 19 bash scripts/build.sh asan >"$logs/asan" 2>&1 || rc=$?
  echo $rc >"$logs/asan.rc"
) &
builds=$!
# Prints a background build's output once it has ended; fails if it failed.
finished() {
  while [[ ! -e $logs/$1.rc ]]; do
    kill -0 "$builds" 2>/dev/null || break
    sleep 1
  done
  cat "$logs/$1"
  [[ $(cat "$logs/$1.rc" 2>/dev/null) == 0 ]]
}

echo "== release tests"
(cd build/release && ctest --output-on-failure -j "$jobs") || status=1

# The program and the core libraries' tests on AArch64, under emulation.
if finished aarch64; then
  bash scripts/test_aarch64.sh || status=1
else
  echo "== aarch64: the cross build failed"; status=1
fi

if finished asan; then
  echo "== asan tests"
  (cd build/asan && ctest --output-on-failure -j "$jobs") || status=1
else
  echo "== asan: the build failed"; status=1
fi
wait "$builds" || true
exit $status

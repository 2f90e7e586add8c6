#!/usr/bin/env bash
# Sets up, builds and runs the main job: the processor benchmark with its
# default options. Arguments, when given, go to the corvalane command instead
# (scripts/run.sh --version, scripts/run.sh benchmark --iterations 1).
# Only the program and its asset archive are built, quietly: the build's
# lines show only when it fails; a note on standard error says it is building.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# The build prints nothing until it ends, so say what is happening.
echo "Building corvalane. The first build is about 570 processor-seconds of compiling: a minute" >&2
echo "or two on an idle 8-processor machine, several minutes on a smaller or busy one. To limit" >&2
echo "the compile jobs, run: CMAKE_BUILD_PARALLEL_LEVEL=2 bash scripts/run.sh" >&2
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! bash scripts/build.sh release corvalane corvalane_archive >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
rm -f "$log"
trap - EXIT
if [ "$#" -eq 0 ]; then
  exec build/release/corvalane benchmark
fi
exec build/release/corvalane "$@"

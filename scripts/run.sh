#!/usr/bin/env bash
# Sets up, builds and runs the main job: the processor benchmark with its
# default options. Arguments, when given, go to the corvalane command instead
# (scripts/run.sh --version, scripts/run.sh benchmark --iterations 1).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh release
if [ "$#" -eq 0 ]; then
  exec build/release/corvalane benchmark
fi
exec build/release/corvalane "$@"

#!/usr/bin/env bash
# Configures and builds one build tree: every target, or only those named.
#   scripts/build.sh [release|asan|tsan] [target...]   (default release, all targets)
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-release}
shift || true
case "$kind" in
  release) flags=() ;;
  asan) flags=(-DCORVALANE_SANITIZE=address) ;;
  tsan) flags=(-DCORVALANE_SANITIZE=thread) ;;
  *) echo "build.sh: unknown build kind '$kind' (release, asan, tsan)" >&2; exit 2 ;;
esac
cmake -S . -B "build/$kind" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${flags[@]}" >/dev/null
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "build/$kind" "${targets[@]}"

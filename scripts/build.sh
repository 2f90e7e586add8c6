#!/usr/bin/env bash
# Configures and builds one build tree: every target, or only those named.
#   scripts/build.sh [release|asan|tsan|aarch64] [target...]   (default release, all targets)
# aarch64 cross-builds for 64-bit ARM Linux (cmake/aarch64-linux-gnu.cmake;
# scripts/setup_aarch64.sh installs what it needs). On an ARM machine,
# release builds for it natively.
# CORVALANE_HOST_TOOLS, if set, names a folder of this machine's asset packer
# and input generators (another tree's tools/) to run instead of building them.
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-release}
shift || true
case "$kind" in
  release) flags=() ;;
  asan) flags=(-DCORVALANE_SANITIZE=address) ;;
  tsan) flags=(-DCORVALANE_SANITIZE=thread) ;;
  aarch64) flags=(-DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/aarch64-linux-gnu.cmake") ;;
  *) echo "build.sh: unknown build kind '$kind' (release, asan, tsan, aarch64)" >&2; exit 2 ;;
esac
cmake -S . -B "build/$kind" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${flags[@]}" \
  -DCORVALANE_HOST_TOOLS="${CORVALANE_HOST_TOOLS:-}" >/dev/null
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "build/$kind" "${targets[@]}"

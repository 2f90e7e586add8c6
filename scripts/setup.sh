#!/usr/bin/env bash
# Installs the Debian packages that building and running the program need,
# when missing; with --tests also the test tools (run.sh installs the first,
# test.sh both).
#   scripts/setup.sh [--tests]
# Runs as root with no terminal and no standard input (CI does).
set -euo pipefail

with_tests=0
case "${1:-}" in
  "") ;;
  --tests) with_tests=1 ;;
  *) echo "setup.sh: unknown option '$1' (--tests)" >&2; exit 2 ;;
esac

# Building and running: the compiler and build tools and the libraries the
# program links.
packages=(
  g++ cmake ninja-build pkg-config
  libbz2-dev libjpeg62-turbo-dev libpng-dev zlib1g-dev liblua5.2-dev
  libjansson-dev libssl-dev libcurl4-openssl-dev libicu-dev
  # the application's web server, and the upload tests' loopback servers
  libcpp-httplib-dev
)

# The tests' own tools.
test_packages=(
  # the unit tests are built only when GoogleTest is installed
  libgtest-dev libgmock-dev
  # independent tools the known-answer tests run
  bzip2 openssl libjpeg-turbo-progs lua5.2
  # the test command checks the C++ formatting with it
  clang-format
  # (the AArch64 cross build and emulator: scripts/setup_aarch64.sh)
  # the result pages' browser test and the application's end-to-end tests
  chromium nodejs
)
((with_tests)) && packages+=("${test_packages[@]}")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -q </dev/null
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q \
    --no-install-recommends "${missing[@]}" </dev/null
fi

((with_tests)) || exit 0

# npm comes with Debian's npm package or inside another nodejs build; install
# Debian's only when there is none.
if ! command -v npm >/dev/null 2>&1; then
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends npm </dev/null
fi

# The end-to-end tests' one npm package (playwright-core; it drives the
# Chromium above and downloads no browser).
e2e_dir="$(dirname "$0")/../tests/e2e"
if [[ ! -d "$e2e_dir/node_modules" ]]; then
  (cd "$e2e_dir" && npm ci --no-audit --no-fund </dev/null)
fi

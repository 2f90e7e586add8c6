#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
# Runs as root with no terminal and no standard input (CI does).
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libbz2-dev libjpeg62-turbo-dev libpng-dev zlib1g-dev liblua5.2-dev
  libjansson-dev libssl-dev libcurl4-openssl-dev libicu-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # loopback HTTP(S) servers in the upload tests
  libcpp-httplib-dev
  bzip2 openssl libjpeg-turbo-progs lua5.2
  # (the AArch64 cross build and emulator: scripts/setup_aarch64.sh)
  # the result pages' browser test and the application's end-to-end tests
  chromium nodejs
  # the application's web server
  libcpp-httplib-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -q </dev/null
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q \
    --no-install-recommends "${missing[@]}" </dev/null
fi

# npm comes with Debian's npm package or inside another nodejs build; install
# Debian's only when there is none.
if ! command -v npm >/dev/null 2>&1; then
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends npm </dev/null
fi

# The end-to-end tests' one npm package (playwright-core; it drives the
# Chromium above and downloads no browser).
e2e_dir="$(dirname "$0")/../tests/e2e"
if [[ ! -d "$e2e_dir/node_modules" ]]; then
  (cd "$e2e_dir" && npm ci --no-audit --no-fund </dev/null)
fi

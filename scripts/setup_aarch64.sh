#!/usr/bin/env bash
# Installs what the AArch64 cross build and its tests need on an x86_64 Debian
# machine, when missing: the cross compiler, qemu-user and the arm64 forms of
# the libraries the program and the core libraries' tests link. Test tooling
# only; scripts/test.sh runs it, the run command does not.
# Runs as root with no terminal and no standard input (CI does).
set -euo pipefail

if [[ $(dpkg --print-architecture) == arm64 ]]; then
  echo "setup_aarch64: this machine is arm64; scripts/setup.sh installs what a native build needs"
  exit 0
fi

packages=(
  g++-aarch64-linux-gnu qemu-user-static
  libbz2-dev:arm64 libjpeg62-turbo-dev:arm64 libpng-dev:arm64 zlib1g-dev:arm64
  liblua5.2-dev:arm64 libjansson-dev:arm64 libssl-dev:arm64
  libcurl4-openssl-dev:arm64 libicu-dev:arm64 libcpp-httplib-dev:arm64
  libgtest-dev:arm64 libgmock-dev:arm64
)

sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)

added_arch=0
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  echo "setup_aarch64: adding the arm64 architecture"
  "${sudo_cmd[@]}" dpkg --add-architecture arm64
  added_arch=1
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} || added_arch)); then
  ((${#missing[@]})) && echo "setup_aarch64: installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -q </dev/null
  if ((${#missing[@]})); then
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q \
      --no-install-recommends "${missing[@]}" </dev/null
  fi
fi

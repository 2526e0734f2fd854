#!/usr/bin/env bash
# Makes sure the Debian 12 packages the build and the tests need are installed: as
# root it installs what is missing, otherwise it prints the one apt-get line to run.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev
  qt6-base-dev qt6-httpserver-dev qt6-websockets-dev libqrencode-dev zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev libsqlite3-dev
  fonts-wine xvfb xauth chromium chromium-driver
  libsystemd-dev lintian udev dosfstools
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "Missing packages. Install them with:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi

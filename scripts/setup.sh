#!/usr/bin/env bash
# Installs what Lumora needs on Debian (when missing), then configures and builds it.
#   scripts/setup.sh [BUILD_DIR] [extra cmake arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev libpng-dev
          libsdl2-dev libgif-dev imagemagick netpbm xvfb xauth x11-apps
          giflib-tools graphicsmagick)  # the last two: peers of bench/compare_tools.sh
# A build with clang (CXX=clang++ or -DCMAKE_CXX_COMPILER=clang++) needs it and its sanitizer runtimes.
for arg in "${CXX:-}" "$@"; do
  case "$arg" in
    *clang*) PACKAGES+=(clang libclang-rt-dev); break ;;
  esac
done
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

BUILD_DIR="${1:-build}"
shift || true
cmake -S . -B "$BUILD_DIR" -G Ninja "$@" >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"

#!/usr/bin/env bash
# Installs what Lumora needs on Debian (when missing), then configures and builds the program and its tools.
#   scripts/setup.sh [BUILD_DIR] [extra cmake arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev libpng-dev
          libsdl2-dev libgif-dev imagemagick netpbm graphicsmagick giflib-tools xvfb xauth x11-apps
          x11-utils desktop-file-utils xdotool evilwm xfonts-base libx11-dev libfreetype-dev xfonts-75dpi
          xfonts-100dpi zlib1g-dev libcairo2-dev poppler-utils
          libimagequant-dev pngquant xclip libxfixes-dev cups cups-client python3)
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
# The program and its tools; scripts/test.sh builds the rest.
targets=(lumora-convert lumora-script)
grep -q '^LUMORA_SDL:BOOL=ON' "$BUILD_DIR/CMakeCache.txt" && targets+=(lumora)
cmake --build "$BUILD_DIR" -j "$(nproc)" --target "${targets[@]}"

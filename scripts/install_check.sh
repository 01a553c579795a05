#!/usr/bin/env bash
# Installs a build into a temporary prefix and runs the installed tools: the version, a conversion, the
# program headless with F1 finding its help file, and the desktop entry through desktop-file-validate.
#   scripts/install_check.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${1:-build}"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
DESTDIR="$root" cmake --install "$BUILD_DIR" --prefix /opt/lumora >/dev/null
prefix="$root/opt/lumora"
"$prefix/bin/lumora-convert" --version
"$prefix/bin/lumora-convert" samples/harbour.bmp "$root/harbour.gif"
"$prefix/bin/lumora-convert" --info "$root/harbour.gif" | grep -q '^format: GIF$'
help="$(printf 'key F1\nshow help\n' | "$prefix/bin/lumora-script" - samples/harbour.bmp | grep '^help:')"
echo "$help"
case "$help" in
  "help: closed") echo "install check: the installed program did not find its help file" >&2; exit 1 ;;
esac
desktop-file-validate "$prefix/share/applications/lumora.desktop"
for size in 16 32 48 64 128 256; do
  test -s "$prefix/share/icons/hicolor/${size}x${size}/apps/lumora.png"
done
test -s "$prefix/share/man/man1/lumora-convert.1"
echo "install check: passed"

#!/usr/bin/env bash
# Shows a picture in Lumora: in an SDL window where a display exists; without one, the program runs
# headless under the script runner, which prints the caption and writes the window to lumora-window.png.
#   scripts/view.sh [FILE]        (default: the bundled sample)
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${LUMORA_BUILD:-$root/build}"
file="${1:-$root/samples/harbour.bmp}"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  "$build/lumora" "$file"
  status=$?
  # 1: no display could be opened after all; anything else is the program's own exit code.
  [ "$status" -ne 1 ] && exit "$status"
  echo "Showing it headless instead."
fi
printf 'show caption\nscreenshot lumora-window.png window\nmenu File > Exit\n' |
  "$build/lumora-script" - "$file" || exit $?
echo "The window as it was shown: lumora-window.png"

#!/usr/bin/env bash
# Whole-process timings of lumora-convert beside ImageMagick's convert on a 4000 x 3000 picture:
# resize x2 by replication, Floyd-Steinberg dithering to the 16 VGA colours, rotation by 90 degrees, and
# writing a GIF. Prints the best of N runs for each and the ratio (ImageMagick time / ours).
#   bench/compare_tools.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${1:-build}"
RUNS="${2:-3}"
TOOL="$BUILD/lumora-convert"
MAGICK=/usr/bin/convert
[ -x "$TOOL" ] || { echo "build $TOOL first" >&2; exit 1; }
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

# Inputs: a 24-bit picture and its 256-colour version, both plain BMP; the VGA colours as a palette image.
"$MAGICK" -size 4000x3000 plasma:fractal -seed 11 -type TrueColor -compress none "BMP3:$WORK/rgb.bmp"
"$MAGICK" "$WORK/rgb.bmp" +dither -colors 256 -type Palette -compress none "BMP3:$WORK/pal.bmp"
"$MAGICK" xc:'#000000' xc:'#ffffff' xc:'#aa0000' xc:'#00aa00' xc:'#aaaa00' xc:'#0000aa' xc:'#aa00aa' \
  xc:'#00aaaa' xc:'#808080' xc:'#ff0000' xc:'#00ff00' xc:'#ffff00' xc:'#0000ff' xc:'#ff00ff' xc:'#00ffff' \
  xc:'#c0c0c0' +append "$WORK/vga.gif"

# Best wall time of RUNS runs, in seconds.
best() {
  local t best_t=""
  for _ in $(seq "$RUNS"); do
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc -l)
    if [ -z "$best_t" ] || [ "$(echo "$t < $best_t" | bc -l)" = 1 ]; then best_t=$t; fi
  done
  echo "$best_t"
}

row() {
  local name=$1 ours=$2 theirs=$3
  printf '%-28s %8.3f s %8.3f s %7.1fx\n' "$name" "$ours" "$theirs" "$(echo "$theirs / $ours" | bc -l)"
}

printf '%-28s %10s %10s %8s\n' job lumora imagemagick ratio
row "resize x2 (8-bit)" \
  "$(best "$TOOL" --resize x2 "$WORK/pal.bmp" "$WORK/a.bmp")" \
  "$(best "$MAGICK" "$WORK/pal.bmp" -sample 200% "BMP3:$WORK/b.bmp")"
row "dither to VGA (24-bit)" \
  "$(best "$TOOL" --dither vga "$WORK/rgb.bmp" "$WORK/a.bmp")" \
  "$(best "$MAGICK" "$WORK/rgb.bmp" -dither FloydSteinberg -remap "$WORK/vga.gif" "BMP3:$WORK/b.bmp")"
row "rotate 90 (24-bit)" \
  "$(best "$TOOL" --rotate "$WORK/rgb.bmp" "$WORK/a.bmp")" \
  "$(best "$MAGICK" "$WORK/rgb.bmp" -rotate 90 "BMP3:$WORK/b.bmp")"
row "rotate 90 (8-bit)" \
  "$(best "$TOOL" --rotate "$WORK/pal.bmp" "$WORK/a.bmp")" \
  "$(best "$MAGICK" "$WORK/pal.bmp" -rotate 90 "BMP3:$WORK/b.bmp")"
row "write GIF (8-bit)" \
  "$(best "$TOOL" "$WORK/pal.bmp" "$WORK/a.gif")" \
  "$(best "$MAGICK" "$WORK/pal.bmp" "$WORK/b.gif")"

#!/usr/bin/env bash
# lumora-convert --colors 256 beside ImageMagick's -colors 256 (and pngquant when installed) on the corpus
# photos: PSNR against the original (ImageMagick's compare) and the best wall time of N runs, one table row a photo.
#   bench/compare_palettes.sh [BUILD_DIR] [RUNS] [CORPUS_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${1:-build}"
RUNS="${2:-5}"
CORPUS="${3:-/work/shared/corpus}/gif-bmp-wuffs/test/data"
TOOL="$BUILD/lumora-convert"
[ -x "$TOOL" ] || { echo "build $TOOL first" >&2; exit 1; }
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

# Best wall time of RUNS runs, in seconds.
best() {
  local best_t=""
  for _ in $(seq "$RUNS"); do
    local start end t
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc)
    if [ -z "$best_t" ] || (( $(echo "$t < $best_t" | bc) )); then best_t=$t; fi
  done
  printf '%.3f' "$best_t"
}
# compare says how far apart the pictures are and exits 1 when they differ at all.
psnr() { { compare -metric PSNR "$1" "$2" null: 2>&1 || true; } | cut -d' ' -f1; }

printf '%-22s %9s %9s %9s %9s %9s %9s %9s %9s\n' photo lumora-dB lumora-s fs-dB fs-s magick-dB magick-s \
  pngquant-dB pngquant-s
for photo in harvesters.bmp hat.png hibiscus.regular.png bricks-color.png hippopotamus.regular.png; do
  # The originals as plain 24-bit PNGs.
  src="$WORK/${photo%.*}.png"
  convert "$CORPUS/$photo" -type TrueColor "PNG24:$src"
  t1=$(best "$TOOL" "$src" --colors 256 --dither none "$WORK/l.gif")
  t2=$(best "$TOOL" "$src" --colors 256 --dither fs "$WORK/f.gif")
  t3=$(best convert "$src" -colors 256 "$WORK/m.gif")
  q="-" tq="-"
  if command -v pngquant >/dev/null; then
    tq=$(best pngquant --force --output "$WORK/q.png" 256 "$src")
    q=$(psnr "$src" "$WORK/q.png")
  fi
  printf '%-22s %9s %9s %9s %9s %9s %9s %9s %9s\n' "$photo" "$(psnr "$src" "$WORK/l.gif")" "$t1" \
    "$(psnr "$src" "$WORK/f.gif")" "$t2" "$(psnr "$src" "$WORK/m.gif")" "$t3" "$q" "$tq"
done

#!/usr/bin/env bash
# Whole-process timings of lumora-convert beside the fastest installed peer for each job, on 4000 x 3000 pictures.
# Each job runs as RUNS interleaved pairs (ours, then the peer); the ratio is the median over the pairs of
# peer CPU time / our CPU time (user + system, whole process), so above 1 means Lumora is faster. Peak memory
# is each side's largest resident size.
#   bench/compare_tools.sh [BUILD_DIR] [RUNS] [JOB-NAME-FILTER]
# Peers: netpbm, giflib-tools (gif2rgb), GraphicsMagick (gm) and ImageMagick (convert).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${1:-build}"
RUNS="${2:-5}"
FILTER="${3:-}"
TOOL="$BUILD/lumora-convert"
MAGICK=/usr/bin/convert
[ -x "$TOOL" ] || { echo "build $TOOL first" >&2; exit 1; }
for t in "$MAGICK" bmptopnm pcxtoppm gif2rgb gm /usr/bin/time; do
  command -v "$t" >/dev/null || { echo "missing $t (scripts/setup.sh installs it)" >&2; exit 1; }
done
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

# Inputs: a 24-bit photo-like picture and its 256- and 16-colour versions, RLE8 pictures of a photo and of flat
# areas, an 8-bit PCX and an interlaced GIF; the VGA colours as a palette image.
"$MAGICK" -seed 11 -size 4000x3000 plasma:fractal -type TrueColor -compress none "BMP3:$WORK/rgb.bmp"
"$MAGICK" "$WORK/rgb.bmp" +dither -colors 256 -type Palette -compress none "BMP3:$WORK/pal.bmp"
"$MAGICK" "$WORK/rgb.bmp" +dither -colors 16 -type Palette -compress none "BMP3:$WORK/pal4.bmp"
"$MAGICK" "$WORK/pal.bmp" -compress RLE "BMP3:$WORK/rle8.bmp"
"$MAGICK" -size 4000x3000 xc:'#204080' -fill '#c03020' -draw 'rectangle 400,300 2400,2000' \
  -fill '#f0e0a0' -draw 'circle 3000,2000 3000,2900' +dither -colors 256 -type Palette -compress RLE \
  "BMP3:$WORK/flat.bmp"
"$MAGICK" "$WORK/pal.bmp" "$WORK/pal.pcx"
"$MAGICK" "$WORK/pal.bmp" -interlace GIF "$WORK/photo.gif"
"$MAGICK" xc:'#000000' xc:'#ffffff' xc:'#aa0000' xc:'#00aa00' xc:'#aaaa00' xc:'#0000aa' xc:'#aa00aa' \
  xc:'#00aaaa' xc:'#808080' xc:'#ff0000' xc:'#00ff00' xc:'#ffff00' xc:'#0000ff' xc:'#ff00ff' xc:'#00ffff' \
  xc:'#c0c0c0' +append "$WORK/vga.gif"

# One run of a command: prints "cpu-seconds peak-kB". cpu is user + system time to the microsecond, which a
# busy machine moves less than the wall time; the peak is the command's largest resident size.
once() {
  python3 -c '
import os, sys
pid = os.fork()
if pid == 0:
    null = os.open(os.devnull, os.O_WRONLY)
    os.dup2(null, 1)
    os.execv("/usr/bin/time", ["/usr/bin/time", "-f", "%M", "-o", sys.argv[1]] + sys.argv[2:])
_, status, usage = os.wait4(pid, 0)
if os.waitstatus_to_exitcode(status) != 0:
    sys.exit(1)
print("%.4f" % (usage.ru_utime + usage.ru_stime))
' "$WORK/mem" "$@" 2>"$WORK/err" >"$WORK/cpu" || { echo "failed: $*" >&2; cat "$WORK/err" >&2; exit 1; }
  echo "$(cat "$WORK/cpu") $(tail -1 "$WORK/mem")"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# job NAME PEER -- OUR COMMAND... -- PEER COMMAND...
job() {
  local name=$1 peer=$2
  shift 3
  local ours=() theirs=()
  while [ "$1" != -- ]; do ours+=("$1"); shift; done
  shift
  theirs=("$@")
  case "$name" in *"$FILTER"*) ;; *) return 0 ;; esac
  local ratios=() ot=() tt=() om=0 tm=0
  for _ in $(seq "$RUNS"); do
    read -r a am < <(once "${ours[@]}")
    read -r b bm < <(once "${theirs[@]}")
    ratios+=("$(echo "$b / $a" | bc -l)")
    ot+=("$a"); tt+=("$b")
    [ "$am" -gt "$om" ] && om=$am
    [ "$bm" -gt "$tm" ] && tm=$bm
  done
  printf '%-26s %-16s %7.3f s %7.3f s %6.2fx %7d MB %7d MB\n' "$name" "$peer" \
    "$(printf '%s\n' "${ot[@]}" | median)" "$(printf '%s\n' "${tt[@]}" | median)" \
    "$(printf '%s\n' "${ratios[@]}" | median)" $((om / 1024)) $((tm / 1024))
}

W=$WORK
printf '%-26s %-16s %9s %9s %7s %10s %10s\n' job peer lumora peer ratio "our peak" "peer peak"
job "GIF -> PPM (interlaced)" "giflib gif2rgb" -- "$TOOL" "$W/photo.gif" "$W/a.ppm" -- gif2rgb -1 -o "$W/b.rgb" "$W/photo.gif"
job "PCX 8-bit -> PPM" netpbm -- "$TOOL" "$W/pal.pcx" "$W/a.ppm" -- sh -c "exec pcxtoppm '$W/pal.pcx' >'$W/b.ppm'"
job "BMP 8-bit -> PPM" netpbm -- "$TOOL" "$W/pal.bmp" "$W/a.ppm" -- sh -c "exec bmptopnm '$W/pal.bmp' >'$W/b.ppm'"
job "BMP 24-bit -> PPM" netpbm -- "$TOOL" "$W/rgb.bmp" "$W/a.ppm" -- sh -c "exec bmptopnm '$W/rgb.bmp' >'$W/b.ppm'"
job "BMP 4-bit -> PPM" netpbm -- "$TOOL" "$W/pal4.bmp" "$W/a.ppm" -- sh -c "exec bmptopnm '$W/pal4.bmp' >'$W/b.ppm'"
job "RLE8 photo -> PPM" netpbm -- "$TOOL" "$W/rle8.bmp" "$W/a.ppm" -- sh -c "exec bmptopnm '$W/rle8.bmp' >'$W/b.ppm'"
job "RLE8 flat -> PPM" netpbm -- "$TOOL" "$W/flat.bmp" "$W/a.ppm" -- sh -c "exec bmptopnm '$W/flat.bmp' >'$W/b.ppm'"
job "BMP 8-bit -> GIF" GraphicsMagick -- "$TOOL" "$W/pal.bmp" "$W/a.gif" -- gm convert "$W/pal.bmp" "$W/b.gif"
job "BMP 8-bit -> PCX" ImageMagick -- "$TOOL" "$W/pal.bmp" "$W/a.pcx" -- "$MAGICK" "$W/pal.bmp" "$W/b.pcx"
job "resize x2 (8-bit)" ImageMagick -- "$TOOL" --resize x2 "$W/pal.bmp" "$W/a.bmp" \
  -- "$MAGICK" "$W/pal.bmp" -sample 200% "BMP3:$W/b.bmp"
job "dither to VGA (24-bit)" ImageMagick -- "$TOOL" --dither vga "$W/rgb.bmp" "$W/a.bmp" \
  -- "$MAGICK" "$W/rgb.bmp" -dither FloydSteinberg -remap "$W/vga.gif" "BMP3:$W/b.bmp"
job "rotate 90 (24-bit)" ImageMagick -- "$TOOL" --rotate "$W/rgb.bmp" "$W/a.bmp" \
  -- "$MAGICK" "$W/rgb.bmp" -rotate 90 "BMP3:$W/b.bmp"
job "rotate 90 (8-bit)" ImageMagick -- "$TOOL" --rotate "$W/pal.bmp" "$W/a.bmp" \
  -- "$MAGICK" "$W/pal.bmp" -rotate 90 "BMP3:$W/b.bmp"

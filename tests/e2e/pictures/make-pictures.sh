#!/usr/bin/env bash
# Makes the pictures the end-to-end scripts open, from the bundled sample, with the converter.
#   tests/e2e/pictures/make-pictures.sh BUILD_DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
convert="${1:?build folder}/lumora-convert"
sample="$here/../../../samples/sunset.bmp"
cd "$here"
"$convert" --dither mono "$sample" SUN1.BMP
"$convert" --dither vga "$sample" SUN4.BMP
"$convert" --bpp 24 "$sample" SUN24.BMP
"$convert" --format rle8 "$sample" SUNRLE8.BMP
"$convert" "$sample" SUN.PCX
"$convert" --interlace "$sample" SUNI.GIF
"$convert" --resize 320x200 --format rle8 "$sample" X.BMP
"$convert" --resize x3 "$sample" BIG.BMP
# A 4-bit picture of only 8 rows whose header leaves the colour count 0.
"$convert" --dither vga --resize 32x8 "$sample" SMALL4.BMP
python3 - <<'PY'
import struct
# The same picture with its rows stored top-down (negative height).
data = bytearray(open("../../../samples/sunset.bmp", "rb").read())
off, = struct.unpack_from("<I", data, 10)
w, h = struct.unpack_from("<ii", data, 18)
stride = (w * 8 + 31) // 32 * 4
rows = [data[off + i * stride: off + (i + 1) * stride] for i in range(h)]
struct.pack_into("<i", data, 22, -h)
data[off:off + h * stride] = b"".join(reversed(rows))
open("TOPDOWN.BMP", "wb").write(data)
# An RLE8 file cut short: its header promises more compressed bytes than the file holds.
rle = open("SUNRLE8.BMP", "rb").read()
open("BROKEN.BMP", "wb").write(rle[: len(rle) // 2])
# SMALL4.BMP with a colour count of 0 in its header.
small = bytearray(open("SMALL4.BMP", "rb").read())
struct.pack_into("<I", small, 14 + 32, 0)
open("SMALL4.BMP", "wb").write(small)
PY
printf 'These are notes, not a picture.\r\n' > NOTES.TXT

// The display driver's run-length codec for DIBs: RLE8 and RLE4 streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gdi {

// Decodes a stream of `size` bytes into width × height pixel values, one byte per pixel, rows bottom-up as
// stored. `written` (same size) marks the pixels the stream set; delta jumps and early ends of line or
// bitmap leave pixels unset. Nothing is read past `size` bytes or written outside the picture, whatever
// the stream says. Returns false when the stream ends without an end-of-bitmap (the pixels decoded so far
// stay).
bool RleDecode(const uint8_t* data, size_t size, int bits, int width, int height, std::vector<uint8_t>& pixels,
               std::vector<uint8_t>& written);

// The same stream decoded into plain rows at its own depth: `height` rows of `stride` bytes, bottom-up, one
// byte a pixel at 8 bits, two a byte (high nibble first) at 4. Pixels the stream leaves unset get `unset`;
// `everyPixelSet` tells whether there were none.
bool RleDecodeRows(const uint8_t* data, size_t size, int bits, int width, int height, uint8_t unset, uint8_t* rows,
                   size_t stride, bool& everyPixelSet);

// Encodes rows of pixel values (one byte per pixel, rows bottom-up, `width` values per row) as the standard
// stream: runs of equal pixels in encoded mode, others in absolute mode (at least 3 pixels, word-aligned),
// an end of line after each row but the last, and an end of bitmap.
void RleEncode(const uint8_t* pixels, int bits, int width, int height, std::vector<uint8_t>& out);

}  // namespace gdi

/*
 * Resizes a packed DIB by repeating and dropping whole pixels and rows, optionally dithering to a
 * small colour table. ResizeDib walks the source rows and repeats each a number of times chosen by
 * an accumulator. scaleRow widens or narrows each source row into one entry per output pixel.
 * Without a table, packRow packs that row at the source's bit count and copies it for the repeats.
 * With a table, DitherRow handles each output row: it picks indices with NearestColor, writes them
 * through the shared row sink and carries error from row to row in one buffer.
 */
#include "resize.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "control/operation_control.h"
#include "dialogs/settings.h"
#include "dib_view.h"
#include "dither_colors.h"
#include "formats/row_sink.h"
#include "image/gamma_map.h"
#include "image/packed_dib.h"
#include "image/palette_adjust.h"

namespace {

constexpr int kMonoFullScale = 3825;  // 15 x 255: 3 blue + 5 red + 7 green
// Sums above this, just over half of kMonoFullScale, become index 1.
constexpr int kMonoThreshold = 1913;
// Carried error may push a sum at most 1913 below 0 or above full scale (5738 = 3825 + 1913); the
// clamp holds it to that margin.
constexpr int kMonoLow = -1913;
constexpr int kMonoHigh = 5738;
// Colour channels get the same kind of margin, 128 on each side of 0..255.
constexpr int kColorLow = -128;
constexpr int kColorHigh = 383;
// This is larger than any distance clamped channels allow (at most 3 x 383 x 383 = 440067), so the
// first entry always replaces it.
constexpr int32_t kNoDistance = 16581376;

// Splits an error into 7/16 right, 1/16 below-right, 5/16 below and 3/16 below-left, the parts always
// adding up to the whole; shifts round toward minus infinity.
struct ErrorSplit {
    int right;
    int belowRight;
    int below;
    int belowLeft;
};
// For e = 16: h = 8, right = 7, below-right = 1, rest = 8, below = 5, below-left = 3. For e = -5:
// h = -3, right = -3, below-right = 0, rest = -2, below = -2, below-left = 0.
inline ErrorSplit splitError(int e) {
    int h = e >> 1;
    int right = (7 * h) >> 3;
    int rest = e - h;
    int below = (5 * rest) >> 3;
    return ErrorSplit{right, h - right, below, rest - below};
}

// One channel's carry to the right and its share waiting for the pixel below-right.
struct ChannelState {
    int carry = 0;
    int pending = 0;
};

// errors[x*step] takes this pixel's below share plus the previous pixel's below-right share.
inline void spreadError(int e, int16_t* errors, int x, int step, ChannelState& ch) {
    // errors[x] was already read for this pixel, so it can now take the next row's share.
    // errors[x+1] still holds this row's input for the next pixel, which is why the below-right
    // share waits in pending. errors[x-1] already holds the next row's value and takes the
    // below-left share.
    ErrorSplit s = splitError(e);
    ch.carry = s.right;
    errors[x * step] = int16_t(s.below + ch.pending);
    ch.pending = s.belowRight;
    if (x > 0) errors[(x - 1) * step] = int16_t(errors[(x - 1) * step] + s.belowLeft);
}

inline void shadow(int& b, int& g, int& r) {
    // Dark colours are darkened further. If every channel is under 16 the result is black.
    // Otherwise, with min under 75 and max under 96, all channels drop by the same amount: (40,
    // 50, 60) loses min(40, 35, 36) = 35 and becomes (5, 15, 25).
    int mn = std::min({b, g, r});
    int mx = std::max({b, g, r});
    if (mx < 16) {
        b = g = r = 0;
    } else if (mn < 75 && mx < 96) {
        int o = std::min({mn, 75 - mn, 96 - mx});
        b -= o;
        g -= o;
        r -= o;
    }
}

// Reads source row `src` into one entry per output pixel (three bytes for 24 bits): output column k takes
// source column ceil((k+1) * S / N) - 1.
void scaleRow(const BYTE* src, int bits, int32_t srcWidth, int32_t width, BYTE* out) {
    // Bresenham-style: each source column repeats q times, plus once more whenever the accumulated
    // remainder reaches S. For S = 3, N = 5 (q 1, r 2) the repeats are 1, 2, 2. For S = 5, N = 2
    // (q 0, r 2) only columns 2 and 4 are used.
    const int32_t q = width / srcWidth;
    const int32_t r = width % srcWidth;
    int32_t acc = 0;
    int32_t x = 0;
    // The repeats over all source columns add up to q*S + r = width, so x reaches width exactly at
    // the last column.
    for (int32_t i = 0; x < width; ++i) {
        int32_t reps = q;
        acc += r;
        if (acc >= srcWidth) {
            acc -= srcWidth;
            ++reps;
        }
        if (reps == 0) continue;
        switch (bits) {
            case 24:
                for (int32_t k = 0; k < reps; ++k) std::memcpy(out + 3 * (x + k), src + 3 * i, 3);
                break;
            case 8: std::memset(out + x, src[i], size_t(reps)); break;
            // Packed sources are widened to one index per byte, the form that packRow and
            // DitherRow read.
            case 4: std::memset(out + x, GetPixel4(src, i), size_t(reps)); break;
            default: std::memset(out + x, GetPixel1(src, i), size_t(reps)); break;
        }
        x += reps;
    }
}

// Packs a row of indices (or 24-bit pixels) at the output bit count; bits behind the last pixel are 0.
void packRow(const BYTE* row, int bits, int32_t width, BYTE* out) {
    switch (bits) {
        case 24: std::memcpy(out, row, size_t(width) * 3); break;
        case 8: std::memcpy(out, row, size_t(width)); break;
        case 4:
            for (int32_t x = 0; x < width; x += 2) {
                // A width of 3 gives two bytes: (p0, p1) and (p2, 0).
                out[x >> 1] = BYTE((row[x] << 4) | (x + 1 < width ? row[x + 1] & 0x0F : 0));
            }
            break;
        default:
            for (int32_t x = 0; x < width; x += 8) {
                BYTE b = 0;
                for (int32_t k = 0; k < 8; ++k) b = BYTE((b << 1) | (x + k < width ? row[x + k] & 1 : 0));
                out[x >> 3] = b;
            }
            break;
    }
}

// Finds the table entry nearest to (b, g, r) in squared distance; the lowest index wins a tie.
class NearestColor {
public:
    NearestColor(const RGBQUAD* table, int count) : table_(table), count_(count) {
#if defined(__SSE2__)
        // The SIMD path holds at most 16 entries, the capacity of four registers; larger tables
        // use the loop in find.
        simd_ = count <= 16;
        if (!simd_) return;
        // Four entries a register: (blue, green) word pairs for one multiply-add, (red, 0) for the other.
        // Unused places repeat entry 0, which can never win over index 0 itself.
        alignas(16) int16_t bg[4][8];
        alignas(16) int16_t r[4][8];
        // Entry i goes to register i / 4, word pair i % 4, so 32-bit lane j of register k holds
        // entry 4k + j.
        for (int i = 0; i < 16; ++i) {
            const RGBQUAD& c = table[i < count ? i : 0];
            bg[i / 4][2 * (i % 4)] = c.rgbBlue;
            bg[i / 4][2 * (i % 4) + 1] = c.rgbGreen;
            r[i / 4][2 * (i % 4)] = c.rgbRed;
            r[i / 4][2 * (i % 4) + 1] = 0;
        }
        for (int k = 0; k < 4; ++k) {
            bg_[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(bg[k]));
            r_[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(r[k]));
        }
#endif
    }

    int find(int b, int g, int r) const {
#if defined(__SSE2__)
        if (simd_) return findSimd(b, g, r);
#endif
        int32_t best = kNoDistance;
        int index = 0;
        for (int i = 0; i < count_; ++i) {
            int db = b - table_[i].rgbBlue;
            int dg = g - table_[i].rgbGreen;
            int dr = r - table_[i].rgbRed;
            int32_t d = db * db + dg * dg + dr * dr;
            // The strict comparison keeps the earlier index on a tie.
            if (d < best) {
                best = d;
                index = i;
            }
        }
        return index;
    }

private:
#if defined(__SSE2__)
    // The differences fit in 16 bits (-383 .. 383) and a distance in 32.
    int findSimd(int b, int g, int r) const {
        // b goes in the low word and g in the high word of every lane, matching bg_. Masking b
        // keeps a negative value's sign bits out of g's word.
        return findPairs(_mm_set1_epi32(int(uint32_t(g) << 16 | (uint32_t(b) & 0xFFFF))),
                         _mm_set1_epi32(int(uint32_t(r) & 0xFFFF)));
    }
    // sbg: (blue, green) in every 32-bit lane; sr: (red, 0) in every lane.
    int findPairs(__m128i sbg, __m128i sr) const {
        const __m128i d0 = distance(sbg, sr, 0);
        const __m128i d1 = distance(sbg, sr, 1);
        const __m128i d2 = distance(sbg, sr, 2);
        const __m128i d3 = distance(sbg, sr, 3);
        // Sixteen distances reduce to one minimum, and the two shuffles spread it to every lane.
        __m128i m = min32(min32(d0, d1), min32(d2, d3));
        m = min32(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(1, 0, 3, 2)));
        m = min32(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(2, 3, 0, 1)));
        // One bit per entry that reaches the minimum; the lowest one is the answer.
        __m128i e01 = _mm_packs_epi32(_mm_cmpeq_epi32(d0, m), _mm_cmpeq_epi32(d1, m));
        __m128i e23 = _mm_packs_epi32(_mm_cmpeq_epi32(d2, m), _mm_cmpeq_epi32(d3, m));
        // The saturating packs turn each all-ones compare into a -1 word, then a -1 byte, keeping
        // d0..d3 in order, so bit i of the byte mask is entry i.
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_packs_epi16(e01, e23)));
        // The minimum equals at least one lane, so mask is never 0 here.
        return mask ? __builtin_ctz(mask) : 0;
    }
    __m128i distance(__m128i sbg, __m128i sr, int k) const {
        __m128i x = _mm_sub_epi16(sbg, bg_[k]);
        __m128i y = _mm_sub_epi16(sr, r_[k]);
        // _mm_madd_epi16 adds the products of each word pair: db² + dg² from the first, dr² + 0
        // from the second.
        return _mm_add_epi32(_mm_madd_epi16(x, x), _mm_madd_epi16(y, y));
    }
    static __m128i min32(__m128i a, __m128i b) {
        // SSE2 has no 32-bit signed minimum, so one is built from a compare and a bitwise select.
        __m128i less = _mm_cmplt_epi32(a, b);
        return _mm_or_si128(_mm_and_si128(less, a), _mm_andnot_si128(less, b));
    }
    bool simd_ = false;
    __m128i bg_[4];
    __m128i r_[4];
#endif
    const RGBQUAD* table_;
    int count_;
};

struct Buffer {
    HGLOBAL handle;
    BYTE* bytes = nullptr;
    // On failure both bytes and handle end as 0, so a later release does nothing.
    bool alloc(DWORD size, UINT flags) {
        handle = GlobalAlloc(flags, size);
        bytes = static_cast<BYTE*>(GlobalLock(handle));
        if (!bytes && handle) {
            GlobalFree(handle);
            handle = 0;
        }
        return bytes != nullptr;
    }
    void release() {
        if (!handle) return;
        GlobalUnlock(handle);
        GlobalFree(handle);
        handle = 0;
        bytes = nullptr;
    }
};

}  // namespace

void DitherRow(RowSinkRecord& sink, const BYTE* row, BYTE* outRow, int width, const RGBQUAD* sourceColors,
               const RGBQUAD* table, int count, int16_t* errors) {
    // Each row points the sink at its own output row, with the pixel and byte counts at 0.
    sink.rowPointer = outRow;
    sink.pixelIndex = 0;
    sink.byteIndex = 0;
    ChannelState ch[3];
    // Two or fewer entries take the threshold path, which never reads the table's colours and
    // treats index 1 as full intensity. In that case NearestColor is built with no entries.
    const bool mono = count <= 2;
    const NearestColor nearest(table, mono ? 0 : count);
    for (int x = 0; x < width; ++x) {
        // After a stop request, the rest of the row is written as index 0 and no error is spread.
        if (StopRequested) {
            PutPixel(sink, 0);
            continue;
        }
        int b, g, r;
        if (sourceColors) {
            const RGBQUAD& c = sourceColors[row[x]];
            b = c.rgbBlue;
            g = c.rgbGreen;
            r = c.rgbRed;
        } else {
            b = row[3 * x];
            g = row[3 * x + 1];
            r = row[3 * x + 2];
        }
        if (ShadowDither) shadow(b, g, r);
        if (mono) {
            // The weighted sum reaches kMonoFullScale at white. errors[x] is the share from the
            // row above, and carry is the share from the pixel to the left.
            int v = std::clamp(3 * b + 5 * r + 7 * g + errors[x] + ch[0].carry, kMonoLow, kMonoHigh);
            int e = v;
            BYTE index = 0;
            if (v > kMonoThreshold) {
                index = 1;
                // v = 3000 gives index 1 and error 3000 - 3825 = -825; v = 1000 gives index 0 and
                // error 1000.
                e = v - kMonoFullScale;
            }
            PutPixel(sink, index);
            spreadError(e, errors, x, 1, ch[0]);
            continue;
        }
        // There are three words per pixel, blue, green and red at 3x, 3x + 1 and 3x + 2. This is
        // why the calls below use step 3 and offsets 0, 1, 2.
        int16_t* err = errors + 3 * x;
        int s[3] = {std::clamp(b + ch[0].carry + err[0], kColorLow, kColorHigh),
                    std::clamp(g + ch[1].carry + err[1], kColorLow, kColorHigh),
                    std::clamp(r + ch[2].carry + err[2], kColorLow, kColorHigh)};
        int index = nearest.find(s[0], s[1], s[2]);
        PutPixel(sink, BYTE(index));
        // A quit returns once the pixel is written, leaving its error unspread and the rest of the
        // row untouched.
        if (QuitRequested) return;
        const RGBQUAD& t = table[index];
        spreadError(s[0] - t.rgbBlue, errors + 0, x, 3, ch[0]);
        spreadError(s[1] - t.rgbGreen, errors + 1, x, 3, ch[1]);
        spreadError(s[2] - t.rgbRed, errors + 2, x, 3, ch[2]);
    }
}

HGLOBAL ResizeDib(HGLOBAL dib, int16_t width, int16_t height, const RGBQUAD* table, int16_t count, HDC dc,
                  const BITMAPINFOHEADER* drawHeader) {
    RowSinkRecord& sink = RowSink;
    StopRequested = 0;
    // A null table turns dithering off, whatever count says.
    if (!table) count = 0;
    // The sizes arrive as 16-bit numbers: one that wrapped below 1 is no size at all.
    if (width < 1 || height < 1 || count < 0 || count > 256) return 0;
    // Unlocked when the view goes, on every way out.
    DibView src;
    if (!src.Lock(dib, DibRules{.rows = RowLengthFrom::kSizeImage})) return 0;
    const bool dither = count > 0;
    const bool source24 = src.bits == 24;

    Buffer row;
    // The buffer holds one byte per output pixel (an unpacked index or an 8-bit value), or three
    // for a 24-bit source.
    if (!row.alloc(DWORD(width) * (source24 ? 3 : 1), GMEM_MOVEABLE)) return 0;
    int outBits = src.bits;
    Buffer errors;
    if (dither) {
        DiscardSavedColors();
        // 2 colours give 1 bit, up to 16 give 4 bits, and more give 8.
        outBits = count <= 2 ? 1 : count <= 16 ? 4 : 8;
        // GHND zeroes the block, so the first row starts with no carried error. 6 bytes is 3 words
        // per pixel; the mono path uses only the first width words.
        if (!errors.alloc(DWORD(width) * 6, GHND)) {
            row.release();
            return 0;
        }
    }

    const DWORD rowLength = RowStride(DWORD(width), DWORD(outBits));
    const DWORD imageSize = rowLength * DWORD(height);
    // Without dithering, the source's colour table is copied unchanged: all bytes between its
    // header and its pixels.
    const DWORD tableBytes = dither ? DWORD(count) * 4 : src.headerBytes - src.header.biSize;
    const DWORD headerBytes = src.header.biSize + tableBytes;

    HGLOBAL result = AllocResult(uint64_t(headerBytes) + imageSize);
    auto* out = static_cast<BYTE*>(GlobalLock(result));
    if (!out) {
        if (result) GlobalFree(result);
        errors.release();
        row.release();
        return 0;
    }
    BYTE* outPixels = out + headerBytes;
    // The sink never moves the row pointer: each dithered row sets it.
    RowSinkSetup setup;
    setup.pixelArea = outPixels;
    setup.pixelAreaBytes = imageSize;
    setup.rowStride = int32_t(rowLength);
    // Output is 24 bits only without dithering, where rows are packed directly rather than written
    // through the sink.
    setup.bitsPerPixel = int16_t(outBits == 24 ? 8 : outBits);
    setup.width = width;
    setup.height = height;
    setup.rowsStayAtBase = TRUE;
    setup.deviceContext = dc;
    setup.drawingHeader = drawHeader;
    // Messages are served more often while a colour dither runs: each pixel costs more there.
    setup.serveInterval = count > 2 ? 80 : 320;
    StartRowSink(sink, setup);

    // The source header is copied first, then its size fields and bit count are set below.
    std::memcpy(out, src.block, src.header.biSize);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(out);
    auto* srcColors = reinterpret_cast<RGBQUAD*>(src.block + src.header.biSize);
    const int srcColorCount = int(ColorCount(&src.header));

    // Colours looked up by pixel value; values beyond the table read as black.
    RGBQUAD lookup[256] = {};
    RGBQUAD searchCopy[256];
    const RGBQUAD* search = table;
    if (dither) {
        header->biClrUsed = DWORD(count);
        // Indices are searched in WinVgaDitherColors, but the output's colour table, copied below,
        // is still `table`.
        if (WinVGADither) search = WinVgaDitherColors;
        if (CompensatedDither && !source24 && !ShadowDither) {
            // The source's own colour table is gamma-mapped in place, before lookup copies it. The
            // caller's table is mapped into searchCopy instead, and only for more than 2 colours,
            // since the mono path does not search.
            float gamma = 1.0f / ScreenGamma;
            GammaMapColors(srcColorCount, gamma, 7, srcColors, srcColors);
            if (count > 2) {
                GammaMapColors(count, gamma, 7, search, searchCopy);
                search = searchCopy;
            }
        }
        std::memcpy(out + src.header.biSize, table, tableBytes);
        if (!source24) std::memcpy(lookup, srcColors, sizeof(RGBQUAD) * size_t(std::min(srcColorCount, 256)));
    } else {
        std::memcpy(out + src.header.biSize, srcColors, tableBytes);
    }
    header->biWidth = width;
    header->biHeight = height;
    header->biSizeImage = imageSize;
    header->biBitCount = WORD(outBits);

    const int32_t srcHeight = src.height;
    // Rows repeat by the same accumulator as columns in scaleRow: 3 source rows scaled to 5 give
    // 1, 2, 2 output rows.
    const int32_t qy = height / srcHeight;
    const int32_t ry = height % srcHeight;
    int32_t acc = 0;
    int32_t y = 0;
    auto* errorWords = reinterpret_cast<int16_t*>(errors.bytes);
    for (int32_t s = 0; s < srcHeight && y < height; ++s) {
        int32_t reps = qy;
        acc += ry;
        if (acc >= srcHeight) {
            acc -= srcHeight;
            ++reps;
        }
        if (reps == 0) continue;
        scaleRow(src.pixels + DWORD(s) * src.rowLength, src.bits, src.width, width, row.bytes);
        if (dither) {
            bool quit = false;
            // The same error words carry through every output row, repeated rows included.
            for (int32_t k = 0; k < reps; ++k, ++y) {
                // Storage is bottom-up, so the sink's row counted from the top is height - 1 - y.
                sink.currentRow = height - 1 - y;
                DitherRow(sink, row.bytes, outPixels + DWORD(y) * rowLength, width, source24 ? nullptr : lookup, search,
                          count, errorWords);
                if (QuitRequested) {
                    quit = true;
                    break;
                }
            }
            if (quit) break;
        } else {
            BYTE* first = outPixels + DWORD(y) * rowLength;
            // Padding is zeroed before packing, which may then overwrite part of those 4 bytes
            // with pixels.
            std::memset(first + rowLength - 4, 0, 4);
            packRow(row.bytes, outBits, width, first);
            // Repeats copy the packed row instead of packing it again.
            for (int32_t k = 1; k < reps; ++k) std::memcpy(first + DWORD(k) * rowLength, first, rowLength);
            y += reps;
            // A quit is noticed only after a whole group of repeated rows.
            if (QuitRequested) break;
        }
    }

    EndRowSink(sink);
    GlobalUnlock(result);
    errors.release();
    row.release();
    return result;
}

#include "orient.h"

#include <algorithm>
#include <cstring>

#include "dib_view.h"
#include "image/packed_dib.h"

bool MirrorDib(HGLOBAL dib) {
    DibView v(dib, DibRules{});
    if (!v) return false;
    // Rows may be wider than a local block allows; the buffer comes from global memory.
    HGLOBAL bufferHandle = GlobalAlloc(GMEM_MOVEABLE, v.rowLength);
    auto* buffer = static_cast<BYTE*>(GlobalLock(bufferHandle));
    if (!buffer) {
        if (bufferHandle) GlobalFree(bufferHandle);
        return false;
    }
    const int32_t w = v.width;
    for (int32_t y = 0; y < v.height; ++y) {
        BYTE* row = v.pixels + DWORD(y) * v.rowLength;
        // Every byte behind the last pixel lies in the row's last 4 bytes.
        std::memset(buffer + v.rowLength - 4, 0, 4);
        switch (v.bits) {
            case 8: std::reverse_copy(row, row + w, buffer); break;
            case 24:
                for (int32_t x = 0; x < w; ++x) std::memcpy(buffer + 3 * x, row + 3 * (w - 1 - x), 3);
                break;
            case 4:
                std::memset(buffer, 0, DWORD(w + 1) / 2);
                for (int32_t x = 0; x < w; ++x) OrPixel4(buffer, x, GetPixel4(row, w - 1 - x));
                break;
            default:
                std::memset(buffer, 0, DWORD(w + 7) / 8);
                for (int32_t x = 0; x < w; ++x) OrPixel1(buffer, x, GetPixel1(row, w - 1 - x));
                break;
        }
        std::memcpy(row, buffer, v.rowLength);
    }
    GlobalUnlock(bufferHandle);
    GlobalFree(bufferHandle);
    return true;
}

void FlipDib(HGLOBAL dib) {
    DibView v(dib, DibRules{});
    if (!v) return;
    for (int32_t i = 0, j = v.height - 1; i < j; ++i, --j) {
        std::swap_ranges(v.pixels + DWORD(i) * v.rowLength, v.pixels + DWORD(i + 1) * v.rowLength,
                         v.pixels + DWORD(j) * v.rowLength);
    }
}

namespace {

// Output rows are made in groups so that each source row is visited once per group, not once per row, and
// the bytes a group reads from a source row share a few cache lines.
template <int Bits>
constexpr int32_t kRotateGroup = Bits == 24 ? 64 : 128;

template <int Bits>
void rotateInto(const DibView& v, BYTE* outPixels, DWORD outStride) {
    const int32_t w = v.width;
    const int32_t h = v.height;
    // Output row k (storage order) is source column u = w - 1 - k read from the bottom row up.
    for (int32_t k0 = 0; k0 < w; k0 += kRotateGroup<Bits>) {
        const int32_t k1 = std::min(w, k0 + kRotateGroup<Bits>);
        for (int32_t s = 0; s < h; ++s) {
            const BYTE* src = v.pixels + DWORD(s) * v.rowLength;
            BYTE* dst = outPixels + DWORD(k0) * outStride;
            for (int32_t k = k0; k < k1; ++k, dst += outStride) {
                const int32_t u = w - 1 - k;
                if constexpr (Bits == 8) {
                    dst[s] = src[u];
                } else if constexpr (Bits == 24) {
                    dst[3 * s] = src[3 * u];
                    dst[3 * s + 1] = src[3 * u + 1];
                    dst[3 * s + 2] = src[3 * u + 2];
                } else if constexpr (Bits == 4) {
                    OrPixel4(dst, s, GetPixel4(src, u));
                } else {
                    OrPixel1(dst, s, GetPixel1(src, u));
                }
            }
        }
    }
}

}  // namespace

HGLOBAL RotateDib(HGLOBAL dib) {
    DibView v(dib, DibRules{.rows = RowLengthFrom::kSizeImage});
    if (!v) return 0;
    const int32_t w = v.width;
    const int32_t h = v.height;
    BYTE* out = nullptr;
    HGLOBAL result = NewPictureLike(v, h, w, out);
    if (!result) return 0;
    const DWORD outStride = RowStride(DWORD(h), DWORD(v.bits));
    BYTE* outPixels = out + v.headerBytes;
    // Packed pixels are ORed into zeroed rows; whole-byte pixels need only the padding cleared.
    if (v.bits < 8) {
        std::memset(outPixels, 0, size_t(outStride) * size_t(w));
    } else {
        for (int32_t k = 0; k < w; ++k) std::memset(outPixels + DWORD(k) * outStride + outStride - 4, 0, 4);
    }
    switch (v.bits) {
        case 8: rotateInto<8>(v, outPixels, outStride); break;
        case 24: rotateInto<24>(v, outPixels, outStride); break;
        case 4: rotateInto<4>(v, outPixels, outStride); break;
        default: rotateInto<1>(v, outPixels, outStride); break;
    }
    GlobalUnlock(result);
    return result;
}

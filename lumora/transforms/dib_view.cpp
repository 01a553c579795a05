#include "dib_view.h"

#include <cstring>

HGLOBAL AllocResult(uint64_t bytes) {
    if (bytes > 0x7FFFFFFF) return 0;
    return GlobalAlloc(GMEM_MOVEABLE, DWORD(bytes));
}

HGLOBAL NewPictureLike(const DibView& view, int32_t width, int32_t height, BYTE*& out) {
    const DWORD stride = RowStride(DWORD(width), DWORD(view.bits));
    HGLOBAL result = AllocResult(uint64_t(view.headerBytes) + uint64_t(stride) * DWORD(height));
    out = static_cast<BYTE*>(GlobalLock(result));
    if (!out) {
        if (result) GlobalFree(result);
        return 0;
    }
    std::memcpy(out, view.block, view.headerBytes);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(out);
    header->biWidth = width;
    header->biHeight = height;
    // The size of the rows actually made, so that later row lengths taken from it stay inside the block.
    header->biSizeImage = stride * DWORD(height);
    return result;
}

#include "dib_view.h"

#include <cstring>

#include "image/packed_dib.h"

bool LockDibView(HGLOBAL dib, RowLengthFrom rows, DibView& view) {
    view = DibView{};
    BITMAPINFOHEADER& h = view.header;
    if (GlobalSize(dib) < sizeof h || !GetDibHeader(dib, &h) || h.biSize != 40) return false;
    int bits = h.biBitCount;
    if ((bits != 1 && bits != 4 && bits != 8 && bits != 24) || h.biCompression != BI_RGB) return false;
    if (h.biWidth < 1 || h.biHeight < 1) return false;
    DWORD minRow = RowStride(DWORD(h.biWidth), DWORD(bits));
    if (uint64_t(DWORD(h.biWidth)) * DWORD(bits) > 0xFFFFFFE0u) return false;
    DWORD rowLength = rows == RowLengthFrom::kWidth ? minRow : h.biSizeImage / DWORD(h.biHeight);
    if (rowLength < minRow) return false;
    DWORD tableBytes = ColorTableBytes(&h);
    uint64_t need = uint64_t(h.biSize) + tableBytes + uint64_t(rowLength) * DWORD(h.biHeight);
    if (need > GlobalSize(dib)) return false;
    auto* block = static_cast<BYTE*>(GlobalLock(dib));
    if (!block) return false;
    view.handle = dib;
    view.block = block;
    view.headerBytes = h.biSize + tableBytes;
    view.pixels = block + view.headerBytes;
    view.rowLength = rowLength;
    view.width = h.biWidth;
    view.height = h.biHeight;
    view.bits = bits;
    return true;
}

void UnlockDibView(DibView& view) {
    if (view.block) GlobalUnlock(view.handle);
    view.block = nullptr;
}

HGLOBAL AllocResult(uint64_t bytes) {
    if (bytes > 0x7FFFFFFF) return 0;
    return GlobalAlloc(GMEM_MOVEABLE, DWORD(bytes));
}

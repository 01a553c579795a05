/*
 * Gives the number of colours a device bitmap's planes and bits per pixel allow, capped at 256, or
 * 0 for no bitmap or a failed query.
 */
#include "packed_dib.h"

UINT BitmapColorCount(HBITMAP bitmap) {
    if (!bitmap) return 0;
    BITMAP bm{};
    if (GetObject(bitmap, 14, &bm) == 0) return 0;
    int n = bm.bmPlanes * bm.bmBitsPixel;
    return n >= 8 ? 256 : UINT(1) << n;
}

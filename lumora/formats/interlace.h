// The four passes of an interlaced GIF image: every 8th row from row 0, every 8th from row 4, every 4th
// from row 2, every 2nd from row 1.
#pragma once

#include <cstdint>

struct InterlacePass {
    int32_t firstRow;
    int32_t step;
};
inline constexpr int kInterlacePasses = 4;
inline constexpr InterlacePass kInterlacePass[kInterlacePasses] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};

// Moves `row` (in pass `pass`, 0-3) to the next row of the interlaced rows top..bottom-1, going on to the
// next passes where one runs out. False once the last pass is over: `pass` is then 4 and `row` is past
// `bottom`.
template <class PassNumber>
bool NextInterlacedRow(int32_t& row, PassNumber& pass, int32_t top, int32_t bottom) {
    row += kInterlacePass[pass].step;
    while (row >= bottom) {
        if (++pass >= kInterlacePasses) return false;
        row = top + kInterlacePass[pass].firstRow;
    }
    return true;
}

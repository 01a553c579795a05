// The little-endian reader and writer of file structures, and the interlaced row order.
#include "formats/byte_order.h"

#include <gtest/gtest.h>

#include <vector>

#include "formats/interlace.h"

namespace {

// Seven of the eight bytes are read: 0x01, then 34 12 as 0x1234, then 78 56 34 F2 as 0xF2345678, a
// negative int32_t; the one byte left cannot hold a u16.
TEST(LittleEndianReader, ReadsFieldsLowByteFirstAndFailsPastTheEnd) {
    const uint8_t bytes[] = {0x01, 0x34, 0x12, 0x78, 0x56, 0x34, 0xF2, 0xAA};
    LittleEndianReader in(bytes, sizeof bytes);
    EXPECT_EQ(in.u8(), 0x01);
    EXPECT_EQ(in.u16(), 0x1234);
    EXPECT_EQ(in.i32(), int32_t(0xF2345678));
    EXPECT_TRUE(in.ok());
    EXPECT_EQ(in.u16(), 0) << "one byte left: a 2-byte field does not fit";
    EXPECT_FALSE(in.ok());
    EXPECT_EQ(in.u8(), 0) << "a failed reader stays failed";

    LittleEndianReader seeking(bytes, sizeof bytes);
    // Seeking to the size itself keeps the reader good, and one byte further fails it.
    seeking.seek(sizeof bytes);
    EXPECT_TRUE(seeking.ok()) << "the end itself is a position";
    seeking.seek(sizeof bytes + 1);
    EXPECT_FALSE(seeking.ok());

    // A zero-length reader fails on its first read and gives 0.
    LittleEndianReader empty(bytes, 0);
    EXPECT_EQ(empty.u32(), 0u);
    EXPECT_FALSE(empty.ok());
}

TEST(LittleEndianWriter, WritesFieldsLowByteFirstAndDropsOneThatDoesNotFit) {
    uint8_t bytes[9] = {};
    // The writer gets 8 bytes of a 9-byte array, so bytes[8] shows whether anything lands past its
    // bound.
    LittleEndianWriter out(bytes, 8);  // the ninth byte stands for whatever lies behind the structure
    out.bytes("BM", 2);
    out.u16(0xBEEF);
    // The seek to 4 skips nothing, because "BM" and 0xBEEF already fill bytes 0 to 3.
    out.seek(4);
    out.u32(0x12345678);
    const std::vector<uint8_t> written(bytes, bytes + sizeof bytes);
    EXPECT_EQ(written, (std::vector<uint8_t>{'B', 'M', 0xEF, 0xBE, 0x78, 0x56, 0x34, 0x12, 0}));
    // A 4-byte field at 6 and a 2-byte field at 7 both overrun the bound; bytes 6 and 7 must keep
    // 0x34 and 0x12, so a field that does not fit writes none of its bytes.
    out.seek(6);
    out.u32(0xFFFFFFFF);
    out.seek(7);
    out.u16(0xFFFF);
    EXPECT_EQ(bytes[6], 0x34);
    EXPECT_EQ(bytes[7], 0x12);
    EXPECT_EQ(bytes[8], 0) << "nothing is written past the end";
    // A seek past the end stops at the end, position 8, and a byte written there is dropped.
    out.seek(100);
    EXPECT_EQ(out.position(), 8u);
    out.u8(0xFF);
    EXPECT_EQ(bytes[8], 0);
}

// Rows of an interlaced picture in the order the passes give them.
std::vector<int32_t> InterlacedOrder(int32_t top, int32_t bottom) {
    // Starts at top and asks NextInterlacedRow for each next row until it gives false; an empty
    // range returns no rows and skips the pass check.
    std::vector<int32_t> rows;
    int32_t row = top;
    int pass = 0;
    if (top >= bottom) return rows;
    do rows.push_back(row);
    while (NextInterlacedRow(row, pass, top, bottom));
    EXPECT_EQ(pass, kInterlacePasses) << "the walk ends after the last pass";
    return rows;
}

// With 5 rows, row 0 comes from the first pass, 4 from the second, 2 from the third, and the odd
// rows 1 and 3 from the last.
TEST(Interlace, PassesGiveEveryRowOnceInPassOrder) {
    struct Case {
        int32_t top, bottom;
        std::vector<int32_t> rows;
    } cases[] = {
        {0, 1, {0}},
        {0, 2, {0, 1}},
        {0, 5, {0, 4, 2, 1, 3}},
        {0, 10, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}},
        {0, 17, {0, 8, 16, 4, 12, 2, 6, 10, 14, 1, 3, 5, 7, 9, 11, 13, 15}},
        {3, 8, {3, 7, 5, 4, 6}},  // rows counted from the rectangle's top
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.top << ".." << c.bottom);
        EXPECT_EQ(InterlacedOrder(c.top, c.bottom), c.rows);
    }
}

}  // namespace

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/lzw_decoder.h"
#include "gif_fixture.h"
#include "platform_control.h"
#include "scoped_state.h"
#include "shell/document.h"
#include "test_support.h"

namespace {

using giftest::Code;
using giftest::PackCodes;
using giftest::SubBlocks;
using giftest::WithWidths;

std::vector<uint8_t> emitted;
void collect(void*, const BYTE* p, int32_t n) { emitted.insert(emitted.end(), p, p + n); }

struct LzwRun {
    std::vector<uint8_t> pixels;
    int16_t stop = 0;
    std::vector<std::string> messages;
    long position = 0;  // file position after the decode
};

// Writes `padding` bytes, the minimum code size and `data` to a file and decodes it from the padding on.
LzwRun RunLzw(int m, const std::vector<uint8_t>& data, int padding = 0) {
    testsupport::TempDir dir;
    std::vector<uint8_t> file(size_t(padding), 0xEE);
    file.push_back(uint8_t(m));
    file.insert(file.end(), data.begin(), data.end());
    testsupport::WriteFileBytes(dir / "data.bin", file);
    PlatformInit();
    PlatformMessageBoxLog().clear();
    OFSTRUCT of;
    HFILE f = OpenFile((dir / "data.bin").c_str(), &of, OF_READ);
    EXPECT_NE(f, HFILE_ERROR);
    _llseek(f, padding, FILE_BEGIN);
    EXPECT_TRUE(AllocateLzwTables(LzwTables));
    emitted.clear();
    StopRequested = 5;
    QuitRequested = 0;
    ResetGifReader(GifReader, f);
    EXPECT_EQ(StopRequested, 0) << "the reset clears a stop request";
    LzwOutput output;
    output.put = collect;
    DecodeLzw(GifReader, LzwTables, ReadGifByte(GifReader), output);
    FreeLzwTables(LzwTables);
    LzwRun run;
    run.pixels = emitted;
    run.stop = StopRequested;
    for (const auto& r : PlatformMessageBoxLog()) run.messages.push_back(r.text);
    run.position = GifReader.bufferPosition;
    _lclose(f);
    return run;
}

std::vector<uint8_t> Bytes(std::initializer_list<int> v) { return std::vector<uint8_t>(v.begin(), v.end()); }

// Roots 0,1,2,3,0,1,... after a clear, enough to fill the table of m = 2 up to 4096 codes.
std::vector<int> FillTable() {
    std::vector<int> codes{4};
    for (int i = 0; i < 4091; ++i) codes.push_back(i % 4);
    return codes;
}
std::vector<uint8_t> FillTablePixels() {
    std::vector<uint8_t> p;
    for (int i = 0; i < 4091; ++i) p.push_back(uint8_t(i % 4));
    return p;
}

struct StreamCase {
    const char* name;
    std::vector<int> codes;
    std::vector<uint8_t> pixels;
};

TEST(LzwDecoder, CraftedStreamsDecode) {
    std::vector<StreamCase> cases = {
        {"no clear at the start", {0, 1, 6, 5}, Bytes({0, 1, 0, 1})},
        {"two clears in a row", {4, 4, 0, 1, 6, 5}, Bytes({0, 1, 0, 1})},
        {"code equal to the next free code", {4, 1, 6, 7, 5}, Bytes({1, 1, 1, 1, 1, 1})},
        {"clear after 4096 codes resets the code size", {}, {}},
        {"growth stops at 12 bits", {}, {}},
    };
    // Fill the table, clear, and go on at 3 bits.
    cases[3].codes = FillTable();
    cases[3].pixels = FillTablePixels();
    for (int c : {4, 3, 2, 6, 5}) cases[3].codes.push_back(c);
    for (int p : {3, 2, 3, 2}) cases[3].pixels.push_back(uint8_t(p));
    // Fill the table and go on without a clear: codes stay 12 bits wide and nothing more is added; code
    // 4095 is the last entry, made from the roots at positions 4089 and 4090.
    cases[4].codes = FillTable();
    cases[4].pixels = FillTablePixels();
    for (int c : {1, 2, 4095, 3, 5}) cases[4].codes.push_back(c);
    for (int p : {1, 2, 1, 2, 3}) cases[4].pixels.push_back(uint8_t(p));

    for (const auto& c : cases) {
        auto coded = WithWidths(2, c.codes);
        LzwRun run = RunLzw(2, SubBlocks(PackCodes(coded), 255));
        EXPECT_EQ(run.pixels, c.pixels) << c.name;
        EXPECT_EQ(run.stop, 0) << c.name;
        EXPECT_TRUE(run.messages.empty()) << c.name;
    }
    // The width model of the fixture agrees that the growth ended at 12 bits.
    EXPECT_EQ(WithWidths(2, cases[4].codes).back().width, 12);
    auto restarted = WithWidths(2, cases[3].codes);
    EXPECT_EQ(restarted[4092].width, 12);
    EXPECT_EQ(restarted[4093].width, 3);
}

TEST(LzwDecoder, SubBlockAndBufferBoundariesDoNotMatter) {
    // A long stream of 12-bit codes: codes cross sub-block and 512-byte buffer boundaries at every bit
    // position, and size bytes fall on the last and first byte of a buffer.
    std::vector<uint8_t> pixels;
    uint32_t seed = 7;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1103515245 + 12345;
        pixels.push_back(uint8_t((seed >> 16) % 200));
    }
    auto packed = PackCodes(WithWidths(8, giftest::EncodeLzw(8, pixels)));
    ASSERT_GT(packed.size(), 4 * 512u);
    for (int blockSize : {1, 2, 3, 6, 72, 254, 255}) {
        for (int padding : {0, 1, 511}) {
            LzwRun run = RunLzw(8, SubBlocks(packed, blockSize), padding);
            EXPECT_EQ(run.pixels, pixels) << "blocks of " << blockSize << ", padding " << padding;
            EXPECT_EQ(run.stop, 0);
            EXPECT_TRUE(run.messages.empty());
        }
    }
}

TEST(LzwDecoder, EndsOfDataAndTheirMessages) {
    auto body = PackCodes(WithWidths(2, {4, 0, 1, 2, 3, 5}));
    const auto pixels = Bytes({0, 1, 2, 3});
    const std::vector<std::string> eof{"Premature EOF Found"};

    // The end code followed by the block terminator: clean, and the reader stands after the terminator.
    LzwRun clean = RunLzw(2, SubBlocks(body, 255));
    EXPECT_EQ(clean.pixels, pixels);
    EXPECT_EQ(clean.stop, 0);
    EXPECT_TRUE(clean.messages.empty());

    // Cut right after the end code: one warning, stop -1, the pixels stay.
    LzwRun cut = RunLzw(2, SubBlocks(body, 255, false));
    EXPECT_EQ(cut.pixels, pixels);
    EXPECT_EQ(cut.stop, -1);
    EXPECT_EQ(cut.messages, eof);

    // Cut inside the codes: the same single warning.
    auto partial = SubBlocks(body, 255, false);
    partial.pop_back();
    LzwRun inside = RunLzw(2, partial);
    EXPECT_EQ(inside.stop, -1);
    EXPECT_EQ(inside.messages, eof);

    // A sub-block that says it is longer than the file.
    auto longer = SubBlocks(body, 255, false);
    longer[0] = 200;
    LzwRun lying = RunLzw(2, longer);
    EXPECT_EQ(lying.pixels, pixels);
    EXPECT_EQ(lying.messages, eof);

    // A terminator where a code would begin, without an end code: silent stop 1, no further pixel.
    auto firstCodes = PackCodes(WithWidths(2, {4, 0, 1, 2, 3}));
    ASSERT_EQ(firstCodes.size(), 2u) << "the codes end on a byte boundary";
    auto truncatedBlocks = SubBlocks(firstCodes, 255);
    truncatedBlocks.push_back(0x3B);
    LzwRun stopped = RunLzw(2, truncatedBlocks);
    EXPECT_EQ(stopped.pixels, pixels);
    EXPECT_EQ(stopped.stop, 1);
    EXPECT_TRUE(stopped.messages.empty());
}

TEST(LzwDecoder, CodesOutsideTheTableStopWithoutWritingElsewhere) {
    struct Bad {
        const char* name;
        int m;
        std::vector<Code> codes;
        std::vector<uint8_t> pixels;
    };
    const std::vector<Bad> cases = {
        {"code beyond the next free code", 2, {{4, 3}, {0, 3}, {7, 3}, {5, 3}}, Bytes({0})},
        {"first code after a clear is not a root", 2, {{4, 3}, {6, 3}, {5, 3}}, {}},
        {"unknown code with no string before it", 2, {{7, 3}, {5, 3}}, {}},
        {"minimum code size 1", 1, {{2, 2}, {0, 2}, {1, 2}, {3, 2}}, {}},
        {"minimum code size 0", 0, {{1, 1}, {0, 1}}, {}},
        {"minimum code size 12", 12, {{0, 12}, {1, 12}}, {}},
    };
    for (const auto& c : cases) {
        LzwRun run = RunLzw(c.m, SubBlocks(PackCodes(c.codes), 255));
        EXPECT_EQ(run.pixels, c.pixels) << c.name;
        EXPECT_EQ(run.stop, 1) << c.name;
        EXPECT_TRUE(run.messages.empty()) << c.name;
    }
}

TEST(LzwDecoder, ReadGifCodeFollowsTheSubBlocks) {
    // Codes of every width from 2 to 12, in sub-blocks of 1 and of 255 bytes, then a block terminator.
    std::vector<Code> codes;
    for (int i = 0; i < 600; ++i) {
        const int width = 2 + i % 11;
        codes.push_back({int((uint32_t(i) * 2654435761u >> 7) & ((1u << width) - 1)), width});
    }
    const auto packed = PackCodes(codes);
    for (int blockSize : {1, 255}) {
        testsupport::TempDir dir;
        auto file = SubBlocks(packed, blockSize);
        file.insert(file.begin(), uint8_t(7));
        testsupport::WriteFileBytes(dir / "codes.bin", file);
        OFSTRUCT of;
        HFILE f = OpenFile((dir / "codes.bin").c_str(), &of, OF_READ);
        ResetGifReader(GifReader, f);
        EXPECT_EQ(ReadGifByte(GifReader), 7);
        for (const Code& c : codes)
            ASSERT_EQ(ReadGifCode(GifReader, int16_t(c.width)), c.value) << "blocks of " << blockSize;
        EXPECT_EQ(StopRequested, 0);
        // What is left of the last byte holds no full 12-bit code: the terminator stops the reading.
        EXPECT_EQ(ReadGifCode(GifReader, 12), -1);
        EXPECT_EQ(StopRequested, 1);
        _lclose(f);
    }
}

// The output may serve messages once it has taken `serveAt` pixels; a quit let in there ends the decoding
// after the code whose string reached that pixel, however the strings were gathered.
TEST(LzwDecoder, StopsAfterTheCodeDuringWhichAQuitCame) {
    // Strings: [0] [1] [2] [3] [0 1] [1 2] [2 3] ...
    auto data = SubBlocks(PackCodes(WithWidths(2, {4, 0, 1, 2, 3, 6, 7, 8, 9, 5})), 255);
    testsupport::TempDir dir;
    testsupport::ScopedValue quit(QuitRequested, 0);
    std::vector<uint8_t> file = data;
    file.insert(file.begin(), uint8_t(2));
    testsupport::WriteFileBytes(dir / "q.bin", file);
    static size_t serveAt;
    LzwOutput output;
    output.put = [](void* target, const BYTE* p, int32_t n) {
        collect(target, p, n);
        if (emitted.size() >= serveAt) QuitRequested = 1;
    };
    output.room = [](void*) -> int32_t {
        return emitted.size() < serveAt ? int32_t(serveAt - emitted.size()) : 1 << 20;
    };
    struct Case {
        size_t serveAt;
        bool quitBefore;
        std::vector<uint8_t> pixels;
    };
    const Case cases[] = {
        {5, false, Bytes({0, 1, 2, 3, 0, 1})},
        {1, false, Bytes({0})},
        {4, false, Bytes({0, 1, 2, 3})},
        {1000, true, {}},  // a quit already there ends the decoding after the clear code
    };
    for (const Case& c : cases) {
        OFSTRUCT of;
        HFILE f = OpenFile((dir / "q.bin").c_str(), &of, OF_READ);
        ASSERT_TRUE(AllocateLzwTables(LzwTables));
        emitted.clear();
        serveAt = c.serveAt;
        QuitRequested = c.quitBefore;
        ResetGifReader(GifReader, f);
        DecodeLzw(GifReader, LzwTables, ReadGifByte(GifReader), output);
        FreeLzwTables(LzwTables);
        _lclose(f);
        EXPECT_EQ(emitted, c.pixels) << "serve at " << c.serveAt;
    }
}

}  // namespace

/*
 * Checks the row sink that stores decoded pixels into a bottom-up DIB area, one row at a time. It
 * covers sub-byte packing, row order and wrap-around, interlaced pass order, progress captions,
 * message serving and quitting, and rows outside the area. A RowSinkScreenProbe replaces the
 * screen calls so that drawn rows, captions and serve rounds are recorded. SetUp installs the
 * probe and clears the stop and quit flags, and TearDown removes it. ConfigureSink must run before
 * any pixel is put: it resets the global RowSink and starts it on a freshly filled area.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/row_sink.h"
#include "formats/row_sink_screen.h"
#include "shell/document.h"

namespace {

// Watches the screen calls of the sink and sets up a bottom-up area of H rows.
class RowSinkTest : public ::testing::Test {
protected:
    std::vector<int32_t> drawnRows;
    std::vector<std::string> captions;
    int serveRounds = 0;
    std::function<void()> onServe;
    RowSinkScreenProbe probe;
    std::vector<BYTE> area;

    void SetUp() override {
        probe.drawRow = [this](const RowSinkRecord& s) { drawnRows.push_back(s.currentRow); };
        probe.showProgress = [this](LPCSTR c) { captions.emplace_back(c); };
        probe.serveOne = [this]() -> BOOL {
            ++serveRounds;
            if (onServe) onServe();
            return FALSE;
        };
        SetRowSinkScreenProbe(&probe);
        StopRequested = 0;
        QuitRequested = 0;
    }
    void TearDown() override {
        SetRowSinkScreenProbe(nullptr);
        StopRequested = 0;
        QuitRequested = 0;
    }

    void ConfigureSink(int32_t width, int32_t height, int16_t bits, BYTE fill = 0) {
        // Rows are padded to whole 32-bit words; for example, 13 pixels at 1 bit give (13 + 31) /
        // 32 = 1 word, which is 4 bytes.
        int32_t stride = ((width * bits + 31) / 32) * 4;
        area.assign(size_t(stride * height), fill);
        RowSink = RowSinkRecord{};
        RowSinkSetup setup;
        setup.pixelArea = area.data();
        setup.pixelAreaBytes = DWORD(area.size());
        setup.rowStride = stride;
        setup.bitsPerPixel = bits;
        setup.width = width;
        setup.height = height;
        StartRowSink(RowSink, setup);
    }
    // Byte `i` of picture row y (0 = top).
    BYTE At(int32_t y, int32_t i) const {
        return area[size_t((RowSink.height - 1 - y) * RowSink.rowStride + i)];
    }
};

TEST_F(RowSinkTest, PacksSubBytePixelsFromTheHighBits) {
    // 13 pixels at 1 bit: pixels 8-12 land in the top five bits of the second byte, zeros below.
    ConfigureSink(13, 2, 1, 0xFF);
    // The first eight bits 1 0 1 1 0 0 0 1 make 0xB1, and the last five 1 1 0 1 1 fill the high
    // bits of 0xD8.
    const int bits[13] = {1, 0, 1, 1, 0, 0, 0, 1, 1, 1, 0, 1, 1};
    for (int b : bits) PutPixel(RowSink, BYTE(b));
    EXPECT_EQ(At(0, 0), 0xB1);
    EXPECT_EQ(At(0, 1), 0xD8);
    EXPECT_EQ(At(0, 2), 0) << "the row's last 4 bytes are cleared";
    EXPECT_EQ(At(0, 3), 0);
    EXPECT_EQ(At(1, 0), 0xFF) << "the next row is untouched until it starts";

    // 5 pixels at 4 bits: the odd last pixel in the high half, low half zero.
    ConfigureSink(5, 1, 4, 0xEE);
    for (BYTE v : {1, 2, 3, 4, 5}) PutPixel(RowSink, v);
    EXPECT_EQ(At(0, 0), 0x12);
    EXPECT_EQ(At(0, 1), 0x34);
    EXPECT_EQ(At(0, 2), 0x50);
    EXPECT_EQ(At(0, 3), 0x00);
}

TEST_F(RowSinkTest, RowsGoBottomUpAndWrapToTheTop) {
    ConfigureSink(3, 3, 8);
    std::vector<BYTE> values;
    for (int i = 0; i < 12; ++i) values.push_back(BYTE(i + 1));
    PutPixels(RowSink, values.data(), 9);
    EXPECT_EQ(At(0, 0), 1);
    EXPECT_EQ(At(1, 1), 5);
    EXPECT_EQ(At(2, 2), 9);
    // area[0] begins the bottom stored row, which is picture row 2; its first pixel is the seventh
    // value.
    EXPECT_EQ(area[0], 7) << "the top row is stored last in the block";
    EXPECT_EQ(RowSink.currentRow, 0) << "after the last row y wraps to 0";
    PutPixelRun(RowSink, 0x42, 3);
    EXPECT_EQ(At(0, 0), 0x42);
}

// Rows follow the GIF interlace passes relative to interlaceTop: every 8th row from 0, then every
// 8th from 4, every 4th from 2, and every 2nd from 1. With top 2 that gives 2, 10, 6, 4, 8, 3, 5,
// 7, 9, 11, and with 3 rows it gives 0, 2, 1.
TEST_F(RowSinkTest, InterlacedRowsFollowThePasses) {
    struct Case {
        int32_t top, rows, height;
        std::vector<int32_t> order;
    };
    const Case cases[] = {
        {0, 3, 3, {0, 2, 1}},
        {2, 10, 12, {2, 10, 6, 4, 8, 3, 5, 7, 9, 11}},
        {0, 1, 1, {0}},
    };
    for (const Case& c : cases) {
        ConfigureSink(2, c.height, 8);
        RowSink.deviceContext = HDC(1);
        RowSink.interlaced = TRUE;
        RowSink.interlaceTop = c.top;
        RowSink.interlaceBottom = c.top + c.rows;
        RowSink.currentRow = c.top;
        RowSink.rowPointer = RowSinkRowAddress(RowSink, c.top);
        drawnRows.clear();
        for (size_t r = 0; r < c.order.size(); ++r) PutPixelRun(RowSink, BYTE(r + 1), 2);
        EXPECT_EQ(drawnRows, c.order) << "top " << c.top;
        // Each 2-pixel run fills one whole row, so the row drawn r-th holds r + 1.
        for (size_t r = 0; r < c.order.size(); ++r) EXPECT_EQ(At(c.order[r], 1), r + 1);
        EXPECT_TRUE(RowSink.rowsExhausted);
        // Pixels after the last pass go nowhere.
        std::vector<BYTE> before = area;
        PutPixelRun(RowSink, 0x77, 8);
        EXPECT_EQ(area, before);
    }
}

TEST_F(RowSinkTest, CaptionShowsEachNewPercentage) {
    ConfigureSink(1, 3, 8);
    for (int i = 0; i < 3; ++i) PutPixel(RowSink, 0);
    // The caption shows the whole-number percentage of rows done: 1 of 3 rows gives 100 / 3 = 33
    // and 2 of 3 gives 66. With 300 rows it changes only every third row, so 100 captions appear
    // from 1% to 100%.
    EXPECT_EQ(captions, (std::vector<std::string>{"Lumora (33%)", "Lumora (66%)", "Lumora (100%)"}));

    captions.clear();
    ConfigureSink(1, 300, 8);
    for (int i = 0; i < 300; ++i) PutPixel(RowSink, 0);
    EXPECT_EQ(captions.size(), 100u) << "a caption only when the percentage changes";
    EXPECT_EQ(captions.front(), "Lumora (1%)");
}

TEST_F(RowSinkTest, ServesTheQueueOnceEveryIntervalPlusOnePixels) {
    ConfigureSink(50, 100, 8);
    RowSink.serveInterval = 320;
    std::vector<BYTE> px(5000, 3);
    // Mixed single pixels and batches count alike.
    for (int i = 0; i < 1000; ++i) PutPixel(RowSink, 1);
    PutPixels(RowSink, px.data(), 2000);
    PutPixelRun(RowSink, 2, 2000);
    // A serve round comes after every serveInterval + 1 = 321 pixels, and the counter keeps the
    // rest: 5000 pixels give 15 rounds with 185 pixels left.
    EXPECT_EQ(serveRounds, 5000 / 321);
    EXPECT_EQ(RowSink.serveCounter, 5000 % 321);
}

TEST_F(RowSinkTest, ServingStopsAtQuitAndPutPixelReportsIt) {
    ConfigureSink(10, 10, 8);
    RowSink.serveInterval = 3;
    int messages = 5;
    // Every call reports a message served; the third call sets the quit flag, which must end the
    // serving loop.
    probe.serveOne = [&]() -> BOOL {
        ++serveRounds;
        if (--messages == 2) QuitRequested = 1;
        return TRUE;
    };
    EXPECT_EQ(PutPixel(RowSink, 0), 0);
    EXPECT_EQ(PutPixel(RowSink, 0), 0);
    EXPECT_EQ(PutPixel(RowSink, 0), 0);
    EXPECT_EQ(PutPixel(RowSink, 0), 1) << "the fourth pixel serves; the third message asks to quit";
    EXPECT_EQ(serveRounds, 3) << "no message is taken once a quit is requested";
    EXPECT_EQ(ServeMessages(), 1);
    EXPECT_EQ(serveRounds, 3);
    QuitRequested = 0;
}

TEST_F(RowSinkTest, RowsOutsideTheAreaAreNeverWritten) {
    ConfigureSink(4, 2, 8);
    // The area is cut to one row, so only the bottom stored row (picture row 1) is inside it, and
    // the top row's address comes back null.
    RowSink.pixelAreaBytes = DWORD(RowSink.rowStride);  // room for the bottom row only
    RowSink.rowPointer = RowSinkRowAddress(RowSink, 0);
    EXPECT_EQ(RowSink.rowPointer, nullptr);
    std::vector<BYTE> before = area;
    PutPixelRun(RowSink, 9, 4);
    EXPECT_EQ(area, before);
    // The sink goes on to the next row, which is inside the area, so it is written.
    PutPixelRun(RowSink, 9, 4);
    EXPECT_EQ(At(1, 0), 9);
}

}  // namespace

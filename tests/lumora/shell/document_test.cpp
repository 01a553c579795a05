// The document's data: its handles and flags, DiscardDocument, MessageAlert.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform_control.h"
#include "scoped_state.h"
#include "shell/document.h"

namespace {

// Each test starts and ends with an empty document and an empty message-box log, because the
// document's handles and flags are shared globals that would otherwise carry from one test into
// the next.
class Document : public ::testing::Test {
protected:
    void SetUp() override {
        // Discarding first means a test that failed part way, leaving blocks behind, does not
        // shift the next test's block counts or break its ExpectEmpty check.
        DiscardDocument();
        PlatformMessageBoxLog().clear();
        // With no answerer set, a box is logged with IDOK as its answer, as
        // MessageAlertFormatsAndShowsAWarning checks.
        PlatformSetMessageBoxAnswerer(nullptr);
    }
    void TearDown() override {
        DiscardDocument();
        PlatformMessageBoxLog().clear();
    }

    // Movable and zero-filled. EXPECT_TRUE is not fatal, so a failed allocation returns 0 and the
    // test goes on to fail later at its own checks.
    static HGLOBAL Block(DWORD size) {
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
        EXPECT_TRUE(h);
        return h;
    }
    // A failed lock is taken to mean a freed block. The unlock follows at once so the block's lock
    // count is left as it was.
    static bool Live(HGLOBAL h) {
        if (!GlobalLock(h)) return false;
        GlobalUnlock(h);
        return true;
    }
    // The state DiscardDocument must leave: every handle 0, the loaded and palette-colour flags 0,
    // an all-zero selection and no invariant violations.
    static void ExpectEmpty() {
        EXPECT_FALSE(ImageDib);
        EXPECT_FALSE(DisplayInfo);
        EXPECT_FALSE(ImagePalette);
        EXPECT_FALSE(OldPalette);
        EXPECT_FALSE(DisplayBitmap);
        EXPECT_FALSE(GrayInfo);
        EXPECT_FALSE(SavedColorTable);
        EXPECT_FALSE(QuickDitherTable);
        EXPECT_FALSE(PendingResizeResult);
        EXPECT_EQ(ImageLoaded, 0);
        EXPECT_EQ(DibPalColors, 0);
        EXPECT_EQ(SelectionRect.left, 0);
        EXPECT_EQ(SelectionRect.top, 0);
        EXPECT_EQ(SelectionRect.right, 0);
        EXPECT_EQ(SelectionRect.bottom, 0);
        EXPECT_EQ(DocumentInvariantViolations(), "");
    }
};

// After SetUp's discard the document is empty, AdjustChannels is 7, and the busy, stop and quit
// flags are clear.
TEST_F(Document, StartsEmpty) {
    ExpectEmpty();
    EXPECT_EQ(AdjustChannels, 7);
    EXPECT_EQ(Busy, 0);
    EXPECT_EQ(StopRequested, 0);
    EXPECT_EQ(QuitRequested, 0);
}

TEST_F(Document, DiscardFreesEveryBlockAndKeepsTheFileName) {
    // Blocks are counted against this baseline, so blocks that other parts of the program hold do
    // not affect the result.
    int live = PlatformLiveGlobalBlocks();
    ImageDib = Block(40 + 1024 + 64);
    DisplayInfo = Block(40 + 512);
    GrayInfo = Block(40 + 1024);
    SavedColorTable = Block(40 + 1024);
    QuickDitherTable = Block(256 * 16);
    PendingResizeResult = Block(100);
    // The handles are copied because DiscardDocument zeroes the globals, and the old values are
    // needed to check that each block was freed.
    HGLOBAL blocks[] = {ImageDib, DisplayInfo, GrayInfo, SavedColorTable, QuickDitherTable, PendingResizeResult};
    ImageLoaded = 1;
    DibPalColors = 1;
    SelectionRect = RECT{1, 2, 30, 40};
    std::strcpy(CurrentFileName, "C:\\PICS\\CAT.GIF");
    ReopenEnabled = 1;
    FileIsGif = 1;
    FileIsPcx = 0;
    ImageDibCompressed = 1;
    ImageDataOffset = 1234;
    testsupport::ScopedValue channels(AdjustChannels, 5);
    // The document built here passes the invariant check, so any failure after the discard comes
    // from the discard itself.
    EXPECT_EQ(DocumentInvariantViolations(), "");
    // One live block for each of the six allocations above.
    EXPECT_EQ(PlatformLiveGlobalBlocks(), live + 6);

    DiscardDocument();
    ExpectEmpty();
    EXPECT_EQ(PlatformLiveGlobalBlocks(), live);
    for (HGLOBAL h : blocks) EXPECT_FALSE(Live(h));
    // Left as they are: the file name, ReopenEnabled, the file-kind flags, the pixel layout and the channels.
    EXPECT_STREQ(CurrentFileName, "C:\\PICS\\CAT.GIF");
    EXPECT_EQ(ReopenEnabled, 1);
    EXPECT_EQ(FileIsGif, 1);
    EXPECT_EQ(FileIsPcx, 0);
    EXPECT_EQ(ImageDibCompressed, 1);
    EXPECT_EQ(ImageDataOffset, 1234);
    EXPECT_EQ(AdjustChannels, 5);
}

// When DisplayInfo and ImageDib name one block, the discard frees that block once and clears both
// handles.
TEST_F(Document, DisplayInfoThatIsTheBlockOfImageDibIsFreedOnce) {
    int live = PlatformLiveGlobalBlocks();
    ImageDib = Block(40 + 1024 + 64);
    DisplayInfo = ImageDib;  // after a paste or a re-capture
    ImageLoaded = 1;
    EXPECT_EQ(DocumentInvariantViolations(), "");
    // A block that is not the document's must come through untouched.
    HGLOBAL neighbour = Block(16);
    DiscardDocument();
    ExpectEmpty();
    // The starting count plus one: the shared block was freed and counted once, and the neighbour
    // is still live.
    EXPECT_EQ(PlatformLiveGlobalBlocks(), live + 1) << "one block freed, the neighbour left alone";
    EXPECT_TRUE(Live(neighbour));
    // The neighbour is freed here so that later tests start from the same block count.
    GlobalFree(neighbour);
}

// Two pairs of handles, each pair sharing a block. The count returns to the baseline, so each
// block was freed once: two frees, not four.
TEST_F(Document, AnyTwoHandlesOnOneBlockFreeItOnce) {
    int live = PlatformLiveGlobalBlocks();
    ImageDib = Block(64);
    PendingResizeResult = ImageDib;
    GrayInfo = Block(64);
    SavedColorTable = GrayInfo;
    DiscardDocument();
    ExpectEmpty();
    EXPECT_EQ(PlatformLiveGlobalBlocks(), live);
}

TEST_F(Document, DiscardingTwiceOrAnEmptyDocumentIsHarmless) {
    DiscardDocument();
    DiscardDocument();
    ExpectEmpty();
}

// Each case sets up one broken state, finds its message in the report, and then undoes it, so the
// next check sees only its own violation.
TEST_F(Document, InvariantViolationsAreReported) {
    ImageLoaded = 1;
    EXPECT_NE(DocumentInvariantViolations().find("ImageLoaded without DisplayInfo"), std::string::npos);
    ImageLoaded = 0;

    HGLOBAL h = Block(64);
    GlobalFree(h);
    GrayInfo = h;  // freed but not set to 0
    EXPECT_NE(DocumentInvariantViolations().find("GrayInfo names a freed block"), std::string::npos);
    GrayInfo = 0;

    // Any non-zero handle will do. ImageDib is 0, so the bitmap has no image behind it.
    DisplayBitmap = HBITMAP(uint16_t(0x1234));
    EXPECT_NE(DocumentInvariantViolations().find("DisplayBitmap without ImageDib"), std::string::npos);
    DisplayBitmap = 0;

    ImageDib = Block(100);
    // Eight bytes are fewer than the 40-byte header used for the other blocks in these tests.
    DisplayInfo = Block(8);
    ImageLoaded = 1;
    EXPECT_NE(DocumentInvariantViolations().find("DisplayInfo holds no header"), std::string::npos);
    // The discard frees both blocks and clears ImageLoaded, so the report comes back empty.
    DiscardDocument();
    EXPECT_EQ(DocumentInvariantViolations(), "");
}

TEST_F(Document, FreeDocumentBlockZeroesTheHandle) {
    HGLOBAL h = Block(10);
    HGLOBAL copy = h;
    // The handle is passed by reference: the call frees the block and also sets the caller's
    // variable to 0.
    FreeDocumentBlock(h);
    EXPECT_FALSE(h);
    EXPECT_FALSE(Live(copy));
    // Freeing a 0 handle leaves it at 0 and does not fail.
    FreeDocumentBlock(h);  // 0 stays 0
    EXPECT_FALSE(h);
}

// MessageAlert returns 0 and logs one box for each call: the formatted text, the caption "Error",
// only the exclamation icon as its type, and IDOK as the answer.
TEST_F(Document, MessageAlertFormatsAndShowsAWarning) {
    std::strcpy(CurrentFileName, "C:\\PICS\\CAT.GIF");
    EXPECT_EQ(MessageAlert("Can't open file '%ls'", CurrentFileName), 0);
    ASSERT_EQ(PlatformMessageBoxLog().size(), 1u);
    const MessageBoxRecord& box = PlatformMessageBoxLog().back();
    EXPECT_EQ(box.text, "Can't open file 'C:\\PICS\\CAT.GIF'");
    EXPECT_EQ(box.caption, "Error") << "no caption: the system's default";
    EXPECT_EQ(box.type, MB_ICONEXCLAMATION);
    EXPECT_EQ(box.answer, IDOK);

    EXPECT_EQ(MessageAlert("Unable to read image description"), 0);
    EXPECT_EQ(PlatformMessageBoxLog().back().text, "Unable to read image description");
    // Worked case: int16_t -1 prints as -1; 40000 read as 16 bits wraps to 40000 - 65536 = -25536;
    // %ld reads 32 bits, so 100000 comes through whole.
    EXPECT_EQ(MessageAlert("%d x %d, %ld bytes", int16_t(-1), 40000, int32_t(100000)), 0);
    EXPECT_EQ(PlatformMessageBoxLog().back().text, "-1 x -25536, 100000 bytes") << "%d is 16-bit";
    EXPECT_EQ(PlatformMessageBoxLog().size(), 3u);
}

// Texts of up to 129 characters are shown whole. Texts of 130, 131 or 500 characters show only
// their first 129.
TEST_F(Document, MessageAlertCutsAt130Bytes) {
    struct Case {
        size_t length;    // of the formatted text
        size_t shown;     // characters in the box
    } cases[] = {{0, 0}, {128, 128}, {129, 129}, {130, 129}, {131, 129}, {500, 129}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        std::string name(c.length, 'n');
        // The letters cycle a to z, so a cut taken from the wrong place would compare unequal, not
        // just differ in length.
        for (size_t i = 0; i < name.size(); ++i) name[i] = char('a' + i % 26);
        // Through an argument (a long file name) and through the format itself.
        MessageAlert("%ls", name.c_str());
        EXPECT_EQ(PlatformMessageBoxLog().back().text, name.substr(0, c.shown));
        // The name has no % in it, so used as the format it comes out unchanged and is cut in the
        // same way.
        MessageAlert(name.c_str());
        EXPECT_EQ(PlatformMessageBoxLog().back().text, name.substr(0, c.shown));
    }
    // A long name inside a message: the end of the message is what is lost.
    std::string longName = "C:\\" + std::string(150, 'X') + ".GIF";
    MessageAlert("Can't open file '%ls'", longName.c_str());
    const std::string& text = PlatformMessageBoxLog().back().text;
    // Only the first 129 characters are kept, so the prefix survives and the closing quote and
    // file extension are lost.
    EXPECT_EQ(text.size(), 129u);
    EXPECT_EQ(text.substr(0, 20), "Can't open file 'C:\\");
}

}  // namespace

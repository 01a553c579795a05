// Copy by delayed rendering, paste of a DIB or a bitmap, and paste of the palette alone.
#include "../fixtures/edit_fixture.h"
#include "host.h"
#include "image/dib_to_rgb.h"
#include "output/clipboard.h"

namespace edittest {
namespace {

class ClipboardTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        // Each test starts, and leaves, with an empty clipboard and no owner.
        PlatformResetClipboard();
    }
    void TearDown() override {
        PlatformResetClipboard();
        EditTest::TearDown();
    }

    // Twelve index values arranged in blocks three pixels wide, e.g. (7, 1) gives (2 + 2) % 12 =
    // 4.
    static uint32_t Value(int x, int y) { return uint32_t((x / 3 + 2 * y) % 12); }
    static HGLOBAL Pattern(int width, int height) { return dibtest::MakeDib(width, height, 8, Distinct(12), Value); }

    static RgbPicture Rgb(HGLOBAL dib) {
        RgbPicture p;
        std::string why;
        // Expands any DIB form to RGB triples, so pictures that come by different routes can be
        // compared; a failure reports its reason.
        EXPECT_TRUE(DibToRgb(dib, p, why)) << why;
        return p;
    }
    // Copies rows top to bottom - 1 and columns left to right - 1 at 3 bytes a pixel; the offset
    // of (x, y) is 3·(y·width + x).
    static std::vector<uint8_t> Crop(const RgbPicture& p, const RECT& r) {
        std::vector<uint8_t> out;
        for (int y = r.top; y < r.bottom; ++y)
            out.insert(out.end(), p.rgb.begin() + 3 * (y * p.width + r.left),
                       p.rgb.begin() + 3 * (y * p.width + r.right));
        return out;
    }

    // Another program's view: the data of `format`, rendered by the owner when it was only promised.
    static WORD Take(UINT format) {
        // Returns 0 when the clipboard cannot be opened, for example while another caller still
        // holds it open.
        if (!OpenClipboard(HWND())) return 0;
        WORD h = GetClipboardData(format);
        CloseClipboard();
        return h;
    }

    // Another program puts data on the clipboard, with no window of its own.
    static void Put(std::initializer_list<std::pair<UINT, WORD>> items) {
        ASSERT_TRUE(OpenClipboard(HWND()));
        // Emptying first drops every earlier format, so only the listed items remain.
        EmptyClipboard();
        for (auto [format, h] : items) SetClipboardData(format, h);
        CloseClipboard();
    }

    static HPALETTE PaletteOf(const std::vector<RGBQUAD>& colors) {
        std::vector<BYTE> record(sizeof(LOGPALETTE) + colors.size() * sizeof(PALETTEENTRY));
        auto* lp = reinterpret_cast<LOGPALETTE*>(record.data());
        // 0x300 is the version number LOGPALETTE records carry; each entry's flags are 0.
        lp->palVersion = 0x300;
        lp->palNumEntries = WORD(colors.size());
        for (size_t i = 0; i < colors.size(); ++i)
            lp->palPalEntry[i] = PALETTEENTRY{colors[i].rgbRed, colors[i].rgbGreen, colors[i].rgbBlue, 0};
        return CreatePalette(lp);
    }

    // A DIB in the 12-byte core form, as older programs hand it over: 3-byte colour entries.
    static HGLOBAL CoreDib(int width, int height, const std::vector<RGBQUAD>& colors) {
        const DWORD stride = dibtest::Stride(width, 8);
        // Room is always made for 256 three-byte entries, however many colours are filled in.
        HGLOBAL block = GlobalAlloc(GHND, 12 + 3 * 256 + stride * DWORD(height));
        auto* p = static_cast<BYTE*>(GlobalLock(block));
        BITMAPCOREHEADER core{12, WORD(width), WORD(height), 1, 8};
        std::memcpy(p, &core, sizeof core);
        for (size_t i = 0; i < colors.size(); ++i) {
            p[12 + 3 * i] = colors[i].rgbBlue;
            p[12 + 3 * i + 1] = colors[i].rgbGreen;
            p[12 + 3 * i + 2] = colors[i].rgbRed;
        }
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) p[12 + 3 * 256 + DWORD(height - 1 - y) * stride + DWORD(x)] = BYTE(Value(x, y));
        GlobalUnlock(block);
        return block;
    }

    // A DIB whose header promises more pixels than its block holds.
    static HGLOBAL ShortDib() {
        HGLOBAL dib = dibtest::MakeDib(64, 64, 8, Distinct(12), [](int, int) { return 1u; });
        // A 64×64 8-bit picture needs 4096 pixel bytes, but the block keeps 40 header bytes, 48
        // bytes for 12 colours and only 100 pixel bytes.
        return GlobalReAlloc(dib, 40 + 48 + 100, 0);
    }

    void ExpectPastedDocument() {
        // A pasted document has no file behind it: its name is the marker, its display header is
        // the image block itself, and Reopen and Delete are grayed out.
        EXPECT_STREQ(CurrentFileName, "<Clipboard>");
        EXPECT_EQ(ImageLoaded, 1);
        EXPECT_TRUE(ImageDib);
        EXPECT_EQ(DisplayInfo, ImageDib);
        EXPECT_EQ(ReopenEnabled, 0);
        EXPECT_TRUE(Grayed(CMD_REOPEN));
        EXPECT_TRUE(Grayed(CMD_DELETE_CURRENT));
    }
};

TEST_F(ClipboardTest, CopyPromisesAndTheSelectionInForceWhenAskedDecides) {
    enum class Doc { kOpened, kNoDisplayBitmap, kPasted };
    const RECT part{10, 20, 110, 70};
    for (Doc doc : {Doc::kOpened, Doc::kNoDisplayBitmap, Doc::kPasted})
        for (bool select : {false, true}) {
            SCOPED_TRACE(testing::Message() << "document " << int(doc) << ", selection " << select);
            if (doc == Doc::kPasted)
                Paste(Pattern(200, 100));
            else
                Open(Pattern(200, 100));
            // A comma expression that deletes the bitmap and clears its handle in one statement,
            // so rendering must manage without it.
            if (doc == Doc::kNoDisplayBitmap) DeleteObject(DisplayBitmap), DisplayBitmap = 0;
            const RgbPicture whole = Rgb(ImageDib);
            // The image's exact bytes, for comparison with an unselected copy.
            const std::vector<BYTE> own = dibtest::DibReader(ImageDib).bytes;

            Command(CMD_COPY);
            const std::vector<std::pair<UINT, bool>> promised = {
                {CF_BITMAP, false}, {CF_DIB, false}, {CF_PALETTE, false}};
            ASSERT_EQ(PlatformClipboardFormats(), promised) << "nothing is rendered at Copy";
            EXPECT_EQ(GetClipboardOwner(), window_);
            // Made after Copy, the selection decides what a reader gets.
            SelectionRect = select ? part : RECT{};

            HGLOBAL dib = HGLOBAL(Take(CF_DIB));
            ASSERT_TRUE(dib);
            if (select) {
                // With a selection the DIB holds only that 100×50 part, compared pixel by pixel as
                // RGB.
                EXPECT_EQ(Rgb(dib).rgb, Crop(whole, part));
            } else {
                EXPECT_EQ(dibtest::DibReader(dib).bytes, own) << "an exact copy of the picture";
            }
            HBITMAP bitmap = HBITMAP(Take(CF_BITMAP));
            BITMAP bm{};
            ASSERT_TRUE(GetObject(bitmap, sizeof bm, &bm));
            EXPECT_EQ(bm.bmWidth, select ? 100 : 200);
            EXPECT_EQ(bm.bmHeight, select ? 50 : 100);
            HPALETTE palette = HPALETTE(Take(CF_PALETTE));
            ASSERT_TRUE(palette);
            // A distinct handle, so the reader may delete it without touching the document's
            // palette.
            EXPECT_NE(palette, ImagePalette) << "the clipboard holds a copy";
            EXPECT_EQ(PaletteColors(palette), PaletteColors(ImagePalette));
            // Cleared between passes so the next Copy starts from an empty clipboard.
            PlatformResetClipboard();
        }
}

TEST_F(ClipboardTest, TheOwnerRendersWhatIsLeftWhenItGoes) {
    Open(Pattern(40, 30));
    const std::vector<BYTE> own = dibtest::DibReader(ImageDib).bytes;
    Command(CMD_COPY);
    // Another program already took the DIB; the rest is rendered as the window goes.
    ASSERT_TRUE(Take(CF_DIB));
    DestroyWindow(window_);
    // Every format is held as real data once the window is destroyed, including the one taken
    // earlier.
    const std::vector<std::pair<UINT, bool>> rendered = {{CF_BITMAP, true}, {CF_DIB, true}, {CF_PALETTE, true}};
    EXPECT_EQ(PlatformClipboardFormats(), rendered);
    HGLOBAL dib = HGLOBAL(Take(CF_DIB));
    ASSERT_TRUE(dib);
    EXPECT_EQ(dibtest::DibReader(dib).bytes, own);
}

TEST_F(ClipboardTest, NothingIsRenderedWithoutAPicture) {
    Open(Pattern(40, 30));
    Command(CMD_COPY);
    // Promises made while a picture existed render to nothing once it is gone.
    DiscardDocument();
    EXPECT_FALSE(Take(CF_DIB));
    EXPECT_FALSE(Take(CF_BITMAP));
    EXPECT_FALSE(Take(CF_PALETTE));
    Open(Pattern(40, 30));
    // A format that was never promised renders to 0.
    EXPECT_EQ(RenderClipboardFormat(CF_TEXT), 0);
    // The command reports 1 when Copy had a picture to offer.
    EXPECT_EQ(SendMessage(window_, WM_COMMAND, CMD_COPY, 0), 1);
    DiscardDocument();
    EXPECT_EQ(SendMessage(window_, WM_COMMAND, CMD_COPY, 0), 0) << "Copy without a picture";
}

TEST_F(ClipboardTest, PasteTakesTheDibFirstThenTheBitmap) {
    const std::vector<RGBQUAD> other = Grays({0, 40, 80, 120, 160, 200, 220, 240, 250, 252, 254, 255});
    struct Case {
        const char* name;
        std::function<void()> put;
        int width;
        std::vector<RGBQUAD> palette;  // the pasted document's palette
    };
    const Case cases[] = {
        {"DIB alone: palette from its colour table", [] { Put({{CF_DIB, Pattern(30, 20).value}}); }, 30,
         Distinct(12)},
        {"DIB with the owner's palette", [&] { Put({{CF_DIB, Pattern(30, 20).value}, {CF_PALETTE, PaletteOf(other).value}}); },
         30, other},
        {"core-header DIB", [] { Put({{CF_DIB, CoreDib(30, 20, Distinct(12)).value}}); }, 30, {}},
        {"bitmap with palette",
         [&] {
             Open(Pattern(25, 20));
             HBITMAP copy = CopyBitmap(DisplayBitmap);
             HPALETTE palette = CopyPaletteHandle(ImagePalette);
             Put({{CF_BITMAP, copy.value}, {CF_PALETTE, palette.value}});
         },
         25, Distinct(12)},
        {"unusable DIB beside a bitmap",
         [&] {
             Open(Pattern(25, 20));
             HBITMAP copy = CopyBitmap(DisplayBitmap);
             // The short DIB is offered first but cannot be used, so the paste must fall back to
             // the bitmap.
             Put({{CF_DIB, ShortDib().value}, {CF_BITMAP, copy.value}, {CF_PALETTE, CopyPaletteHandle(ImagePalette).value}});
         },
         25, Distinct(12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(Pattern(60, 40));
        // Reopen is turned on beforehand so that the paste must be seen to turn it off.
        ReopenEnabled = 1;
        c.put();
        Command(CMD_PASTE);
        ExpectPastedDocument();
        RgbPicture pasted = Rgb(ImageDib);
        // The expected picture is rebuilt in the case's width, since a bitmap route has no DIB of
        // its own to compare.
        RgbPicture expected = Rgb(Pattern(c.width, 20));
        EXPECT_EQ(pasted.width, c.width);
        EXPECT_EQ(pasted.rgb, expected.rgb);
        if (!c.palette.empty()) {
            EXPECT_EQ(PaletteColors(ImagePalette), c.palette);
        }
        char caption[80];
        GetWindowText(window_, caption, sizeof caption);
        // The caption must begin with the program name and the clipboard marker.
        EXPECT_EQ(std::string(caption).find("Lumora (<Clipboard> "), 0u) << caption;
    }
}

TEST_F(ClipboardTest, ACompressedDibStaysCompressed) {
    Put({{CF_DIB, MakeRleDib(16, 8, 8, Distinct(12), Value).value}});
    Command(CMD_PASTE);
    ExpectPastedDocument();
    EXPECT_EQ(Header(ImageDib).biCompression, DWORD(BI_RLE8));
    // The flag tells later code that the image is still compressed.
    EXPECT_EQ(ImageDibCompressed, 1) << "the transforms expand it first";
}

TEST_F(ClipboardTest, PasteLeavesTheDocumentWhenThereIsNothingToTake) {
    const std::function<void()> states[] = {
        [] {},                                         // empty clipboard
        [] { Put({{CF_DIB, ShortDib().value}}); },     // only an unusable DIB
        [] { Put({{CF_TEXT, GlobalAlloc(GHND, 4).value}}); },
        [] { Put({{CF_DIB, Pattern(8, 8).value}}); ASSERT_TRUE(OpenClipboard(HWND())); },  // held open
    };
    for (const auto& state : states) {
        Open(Pattern(60, 40));
        HGLOBAL before = ImageDib;
        state();
        Command(CMD_PASTE);
        Command(CMD_PASTE_PALETTE);
        // Releases the clipboard held open by the last state.
        CloseClipboard();
        EXPECT_EQ(ImageDib, before);
        // The document, including its file name, is untouched when neither paste can take
        // anything.
        EXPECT_STREQ(CurrentFileName, "C:\\PICS\\TEST.BMP");
        PlatformResetClipboard();
    }
}

TEST_F(ClipboardTest, PasteWithoutMemoryLeavesTheDocumentEmpty) {
    Open(Pattern(60, 40));
    Put({{CF_DIB, Pattern(300, 200).value}});
    DiscardDocument();
    // Only 1000 bytes are allowed above current use, far less than the 60000 pixel bytes of a
    // 300×200 8-bit picture.
    PlatformSetMemoryBudget(PlatformGlobalBytesInUse() + 1000);
    Command(CMD_PASTE);
    EXPECT_EQ(ImageLoaded, 0);
    EXPECT_FALSE(ImageDib);
    // Exactly one message box is shown for the failure.
    EXPECT_EQ(boxes_, std::vector<std::string>{"No Memory Available!"});
}

TEST_F(ClipboardTest, PalettePasteChangesOnlyThePalette) {
    Open(Pattern(30, 20));
    const std::vector<RGBQUAD> table = Colors(ImageDib);
    const std::vector<RGBQUAD> other = Grays({0, 40, 80, 120, 160, 200, 220, 240, 250, 252, 254, 255});
    Put({{CF_PALETTE, PaletteOf(other).value}});
    Command(CMD_PASTE_PALETTE);
    EXPECT_EQ(PaletteColors(ImagePalette), other);
    // The image's own colour table is unchanged; only the palette is replaced.
    EXPECT_EQ(Colors(ImageDib), table);
    ASSERT_TRUE(DisplayBitmap);
    // The display bitmap is made again: it shows the picture's indices in the new colours.
    const std::vector<uint8_t> shown = Shown();
    for (int y = 0; y < 20; y += 7)
        for (int x = 0; x < 30; x += 5) {
            // The pixel's index from the pattern picks its colour from the pasted palette.
            const RGBQUAD& c = other[Value(x, y)];
            const uint8_t* px = &shown[3 * (y * 30 + x)];
            EXPECT_EQ((std::vector<uint8_t>{px[0], px[1], px[2]}), (std::vector<uint8_t>{c.rgbRed, c.rgbGreen, c.rgbBlue}))
                << x << "," << y;
        }
    EXPECT_STREQ(CurrentFileName, "C:\\PICS\\TEST.BMP");
}

}  // namespace
}  // namespace edittest

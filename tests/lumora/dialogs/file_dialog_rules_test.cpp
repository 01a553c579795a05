// The file dialog's rules: pattern texts, names and extensions, format words, depths and save forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/file_dialog_rules.h"

namespace {

TEST(FileDialogRules, PatternTextsSplitIntoDirectoryAndPatterns) {
    struct Case {
        const char* text;
        const char* directory;
        const char* patterns;
        std::vector<std::string> single;
    };
    const Case cases[] = {
        {"*.GIF", ".", "*.GIF", {"*.GIF"}},
        {"DIR\\*.BMP;*.PCX", "DIR", "*.BMP;*.PCX", {"*.BMP", "*.PCX"}},
        {"*.BMP; *.RLE; *.GIF; *.PCX", ".", "*.BMP; *.RLE; *.GIF; *.PCX", {"*.BMP", "*.RLE", "*.GIF", "*.PCX"}},
        {"My Pictures/Holiday 2024/*.gif", "My Pictures/Holiday 2024", "*.gif", {"*.gif"}},
        // Only the first pattern's directory counts; a slash in a later one stays in the patterns.
        {"*.GIF;SUB\\*.BMP", ".", "*.GIF;SUB\\*.BMP", {"*.GIF", "SUB\\*.BMP"}},
        // A slash at the very start leaves the whole text as patterns.
        {"\\*.GIF", ".", "\\*.GIF", {"\\*.GIF"}},
        {"C:\\PICS\\*.PCX", "C:\\PICS", "*.PCX", {"*.PCX"}},
        {";;*.GIF;  ", ".", ";;*.GIF;  ", {"*.GIF"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PatternText split = SplitPatternText(c.text);
        EXPECT_EQ(split.directory, c.directory);
        EXPECT_EQ(split.patterns, c.patterns);
        EXPECT_EQ(SplitPatterns(split.patterns), c.single);
    }
}

// A typed name with no extension gets the chosen format's extension in upper case, and the typed
// part keeps its own case; a name that already has an extension, in any case, is left as typed.
TEST(FileDialogRules, TypedNamesKeepTheirCaseAndGetTheDefaultExtension) {
    struct Case {
        const char* typed;
        uint16_t flags;
        const char* name;
    };
    // When the GIF and BMP flags are both set the GIF extension wins, RLE4 and RLE8 both give
    // ".RLE", and the depth flags make no difference in these cases.
    const Case cases[] = {
        {"cat", kFormatGif | kFormat8Bits, "cat.GIF"},
        {"Holiday Photo", kFormatBmp, "Holiday Photo.BMP"},
        {"cat", kFormatPcx | kFormat8Bits, "cat.PCX"},
        {"cat", kFormatRle4 | kFormat4Bits, "cat.RLE"},
        {"cat", kFormatRle8, "cat.RLE"},
        {"cat", kFormatGif | kFormatBmp, "cat.GIF"},
        {"cat.bmp", kFormatGif, "cat.bmp"},
        {"archive.tar.GIF", kFormatGif, "archive.tar.GIF"},
        // The relative steps and dotted folders before the name do not count as its extension.
        {"..\\cat", kFormatGif, "..\\cat.GIF"},
        {".\\..\\cat", kFormatBmp, ".\\..\\cat.BMP"},
        {"pics.old\\cat", kFormatGif, "pics.old\\cat.GIF"},
        {"pics.old/cat", kFormatPcx, "pics.old/cat.PCX"},
        {"..", kFormatGif, ".."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Only the part after the last slash is searched for a dot, so "pics.old\\cat" still gets
        // ".GIF", while ".." comes back unchanged.
        EXPECT_EQ(NameWithExtension(c.typed, c.flags), c.name);
    }
}

// The directory comes from the parsed path, which these cases show in upper case, and the last
// name from what was typed, so its case survives: "..\\Cat.gif" parsed to "P:\\CAT.GIF" becomes
// "P:\\Cat.gif".
TEST(FileDialogRules, FullPathsKeepTheTypedName) {
    struct Case {
        const char* parsed;
        const char* typed;
        const char* full;
    };
    // A drive prefix on the typed name is dropped before its name is taken, so "P:a.gif" adds only
    // "a.gif" to "P:\\X\\".
    const Case cases[] = {
        {"C:\\HOME\\ME\\CAT.GIF", "cat.GIF", "C:\\HOME\\ME\\cat.GIF"},
        {"P:\\SUB\\HOLIDAY PHOTO.BMP", "sub\\Holiday Photo.BMP", "P:\\SUB\\Holiday Photo.BMP"},
        {"P:\\CAT.GIF", "..\\Cat.gif", "P:\\Cat.gif"},
        {"P:\\X\\A.GIF", "P:a.gif", "P:\\X\\a.gif"},
        // Nothing to carry over when the parts do not line up.
        {"P:\\X", "..", "P:\\X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(FullPathKeepingName(c.parsed, c.typed), c.full);
    }
}

// Folder entries in the lists end in a slash, which DirectoryEntryName drops, while a bare drive
// such as "p:" gains a trailing "."; SplitNameList cuts only at commas, so "c d.gif" keeps its
// space.
TEST(FileDialogRules, NamesFromTheLists) {
    EXPECT_EQ(TrimTrailingSlash("SUB\\"), "SUB");
    EXPECT_EQ(TrimTrailingSlash("sub/"), "sub");
    EXPECT_EQ(TrimTrailingSlash("cat"), "cat");
    EXPECT_EQ(DirectoryEntryName("Holiday 2024\\"), "Holiday 2024");
    EXPECT_EQ(DirectoryEntryName("p:"), "p:.");
    EXPECT_EQ(DirectoryEntryName("..\\"), "..");
    EXPECT_EQ(SplitNameList("A.GIF,B.GIF,c d.gif"), (std::vector<std::string>{"A.GIF", "B.GIF", "c d.gif"}));
    EXPECT_EQ(SplitNameList("A.GIF"), (std::vector<std::string>{"A.GIF"}));
}

// For each format, the depth bits it allows and the depth put in place of one it refuses; BMP
// allows all of kDepthBits, and every format but RLE4 falls back to 8 bits.
TEST(FileDialogRules, DepthsEachFormatAllows) {
    struct Case {
        uint16_t format;
        uint16_t allowed;
        uint16_t replacement;
    };
    const Case cases[] = {
        {kFormatRle4, kFormat4Bits, kFormat4Bits},
        {kFormatRle8, kFormat8Bits, kFormat8Bits},
        {kFormatBmp, kDepthBits, kFormat8Bits},
        {kFormatGif, kFormat1Bit | kFormat4Bits | kFormat8Bits, kFormat8Bits},
        {kFormatPcx, kFormat8Bits, kFormat8Bits},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        EXPECT_EQ(AllowedDepths(c.format), c.allowed);
        EXPECT_EQ(ReplacementDepth(c.format), c.replacement);
        EXPECT_NE(AllowedDepths(c.format) & ReplacementDepth(c.format), 0) << "the replacement is allowed";
    }
}

// Only the size, compression and bit count are set; every other field stays zero.
BITMAPINFOHEADER Header(DWORD compression, WORD bits) {
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biCompression = compression;
    h.biBitCount = bits;
    return h;
}

TEST(FileDialogRules, TheSaveWordFromThePictureAndTheFormItAsksFor) {
    // BI_RGB maps to the BMP flag and each RLE compression to its own flag, biBitCount adds the
    // matching depth flag, and kFormatInterlace is added only when the second argument is true.
    EXPECT_EQ(InitialSaveFlags(Header(BI_RGB, 8), false), kFormatBmp | kFormat8Bits);
    EXPECT_EQ(InitialSaveFlags(Header(BI_RLE4, 4), false), kFormatRle4 | kFormat4Bits);
    EXPECT_EQ(InitialSaveFlags(Header(BI_RLE8, 8), true), kFormatRle8 | kFormat8Bits | kFormatInterlace);
    EXPECT_EQ(InitialSaveFlags(Header(BI_RGB, 24), false), kFormatBmp | kFormat24Bits);
    EXPECT_EQ(InitialSaveFlags(Header(BI_RGB, 1), false), kFormatBmp | kFormat1Bit);

    struct Case {
        const char* name;
        uint16_t flags;
        BITMAPINFOHEADER header;
        DWORD compression;
        WORD bits;
    };
    // BMP, GIF and PCX all give BI_RGB and the chosen depth, except that PCX of a 4-bit picture
    // stays at 4 bits; with both 1 and 24 set, 24 is taken, and with no format flag the picture's
    // compression is kept.
    const Case cases[] = {
        {"RLE4 at 4 bits from an 8-bit picture", kFormatRle4 | kFormat4Bits, Header(BI_RGB, 8), BI_RLE4, 4},
        {"RLE8 from RLE4", kFormatRle8 | kFormat8Bits, Header(BI_RLE4, 4), BI_RLE8, 8},
        {"BMP expands RLE", kFormatBmp | kFormat8Bits, Header(BI_RLE8, 8), BI_RGB, 8},
        {"GIF at 1 bit", kFormatGif | kFormat1Bit, Header(BI_RGB, 8), BI_RGB, 1},
        {"PCX keeps 4 bits whatever is chosen", kFormatPcx | kFormat8Bits, Header(BI_RGB, 4), BI_RGB, 4},
        {"PCX of a 24-bit picture takes the chosen depth", kFormatPcx | kFormat8Bits, Header(BI_RGB, 24), BI_RGB, 8},
        {"the last depth wins", kFormat1Bit | kFormat24Bits | kFormatBmp, Header(BI_RGB, 8), BI_RGB, 24},
        {"no format keeps the compression", kFormat4Bits, Header(BI_RLE8, 8), BI_RLE8, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveForm form = SaveFormFor(c.flags, c.header);
        EXPECT_EQ(form.compression, c.compression);
        EXPECT_EQ(form.bits, c.bits);
    }
}

TEST(FileDialogRules, TheOfferedSaveNameDropsTheExtension) {
    // The cut is at the first dot among the last four characters, so only extensions of up to
    // three letters go: ".jpeg" stays, and ".gif" alone leaves an empty name.
    EXPECT_EQ(NameWithoutExtension("C:\\PICS\\CAT.GIF"), "C:\\PICS\\CAT");
    EXPECT_EQ(NameWithoutExtension("P:\\Holiday.jpeg"), "P:\\Holiday.jpeg") << "a dot five from the end stays";
    EXPECT_EQ(NameWithoutExtension("P:\\a.b.c"), "P:\\a") << "the first dot among the last four ends it";
    EXPECT_EQ(NameWithoutExtension("P:\\NOEXT"), "P:\\NOEXT");
    EXPECT_EQ(NameWithoutExtension(".gif"), "");
}

TEST(FileDialogRules, TheDeleteQuestionCutsALongNameAtItsStart) {
    EXPECT_EQ(DeleteQuestion("C:\\PICS\\CAT.GIF", 128), "Are you sure you want to delete C:\\PICS\\CAT.GIF?");
    // The name is 3 + 120 + 12 = 135 bytes; "Are you sure you want to delete " is 32 bytes, "..."
    // and "?" add 4 more, so at most 127 - 36 = 91 bytes of the name's end fit.
    std::string longName = "P:\\" + std::string(120, 'd') + "\\the end.gif";
    std::string question = DeleteQuestion(longName, 128);
    // One less than the 128 passed.
    EXPECT_EQ(question.size(), 127u);
    EXPECT_EQ(question.rfind("Are you sure you want to delete ...", 0), 0u);
    EXPECT_TRUE(question.ends_with("\\the end.gif?"));
    // A name of two-byte characters is never cut inside one.
    std::string wide;
    // 60 two-byte characters make 120 bytes; a 91-byte tail would start inside a character, so the
    // kept tail must be of even length and begin on the lead byte 0xC3.
    for (int i = 0; i < 60; ++i) wide += "\xC3\xA9";
    question = DeleteQuestion(wide, 128);
    EXPECT_LE(question.size(), 127u);
    // Position 35 skips the question text and "...", and the length leaves out the closing "?".
    std::string kept = question.substr(35, question.size() - 36);
    EXPECT_EQ(kept.size() % 2, 0u);
    EXPECT_EQ(static_cast<unsigned char>(kept[0]), 0xC3);
}

}  // namespace

// Caption text, the help file's path and the help contexts: the parts of the shell that need no window.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dib_builder.h"
#include "platform_control.h"
#include "resources/command_ids.h"
#include "shell/document.h"
#include "shell/shell.h"

namespace {

using testsupport::DibHeader;

// attributes 1 adds size, colour count and compression to the file's name; 0 shows the name alone.
struct CaptionCase {
    const char* path;
    BITMAPINFOHEADER header;
    int16_t attributes;
    const char* expected;
};

TEST(Caption, Formats) {
    // With 16-bit numbers, 40000 wraps to 40000 - 65536 = -25536 and 70000 to 70000 - 65536 =
    // 4464.
    const CaptionCase cases[] = {
        {"C:\\PICS\\CAT.GIF", DibHeader(640, 480, 8, BI_RGB, 256), 1, "Lumora (CAT.GIF 640x480x256 RGB)"},
        {"D:\\ART\\X.BMP", DibHeader(320, 200, 8, BI_RLE8, 256), 1, "Lumora (X.BMP 320x200x256 RLE8)"},
        {"D:\\ART\\X.BMP", DibHeader(320, 200, 8, BI_RLE8, 256), 0, "Lumora (X.BMP)"},
        // No biClrUsed: 2 to the bit count.
        {"D:\\ART\\X.BMP", DibHeader(32, 16, 4, BI_RLE4, 0), 1, "Lumora (X.BMP 32x16x16 RLE4)"},
        {"A:X.PCX", DibHeader(2, 2, 1, BI_RGB, 0), 1, "Lumora (X.PCX 2x2x2 RGB)"},
        // Any compression other than 0 and 1 reads RLE4.
        {"X.BMP", DibHeader(1, 1, 8, 7, 0), 1, "Lumora (X.BMP 1x1x256 RLE4)"},
        // Sizes and counts are 16-bit numbers.
        {"X.BMP", DibHeader(40000, 70000, 8, BI_RGB, 70000), 1, "Lumora (X.BMP -25536x4464x4464 RGB)"},
        // A 24-bit image shows its true colour count rather than 2^24 cut to 16 bits.
        {"C:\\A\\TRUE.BMP", DibHeader(100, 50, 24, BI_RGB, 0), 1, "Lumora (TRUE.BMP 100x50x16777216 RGB)"},
        {"<Clipboard>", DibHeader(10, 20, 8, BI_RGB, 12), 1, "Lumora (<Clipboard> 10x20x12 RGB)"},
    };
    for (const CaptionCase& c : cases) {
        char out[60];
        // The caption is formatted into 60 bytes, the size the cut test below relies on.
        FormatCaption(out, CaptionFileName(c.path), &c.header, c.attributes);
        EXPECT_STREQ(out, c.expected) << c.path;
    }
}

// The name is what follows the last backslash or colon; a path ending in a separator, or an empty
// one, gives an empty name.
TEST(Caption, FileNameIsBehindLastSeparator) {
    EXPECT_STREQ(CaptionFileName("C:\\PICS\\CAT.GIF"), "CAT.GIF");
    EXPECT_STREQ(CaptionFileName("C:CAT.GIF"), "CAT.GIF");
    EXPECT_STREQ(CaptionFileName("CAT.GIF"), "CAT.GIF");
    EXPECT_STREQ(CaptionFileName("C:\\PICS\\"), "");
    EXPECT_STREQ(CaptionFileName(""), "");
}

TEST(Caption, LongNameIsCutKeepingAttributes) {
    BITMAPINFOHEADER h = DibHeader(640, 480, 8, BI_RGB, 256);
    std::string name(100, 'N');
    char out[60];
    FormatCaption(out, name.c_str(), &h, 1);
    std::string text = out;
    // 59 characters and the terminating 0 fill the 60 bytes exactly; the name is cut and marked
    // with "..." while the attributes stay whole.
    EXPECT_EQ(text.size(), 59u);
    EXPECT_EQ(text.rfind("Lumora (NNN", 0), 0u);
    EXPECT_NE(text.find("N... 640x480x256 RGB)"), std::string::npos) << text;

    FormatCaption(out, name.c_str(), &h, 0);
    text = out;
    EXPECT_EQ(text.size(), 59u);
    EXPECT_EQ(text.substr(text.size() - 4), "...)");
}

TEST(Caption, NoDocumentShowsProgramName) {
    char out[60];
    // Without a header the caption is the program's name alone, whatever the file name and
    // attributes.
    FormatCaption(out, "CAT.GIF", nullptr, 1);
    EXPECT_STREQ(out, "Lumora");
}

class HelpPath : public ::testing::Test {
protected:
    void SetUp() override {
        PlatformInit();
        // moduleFile is saved after PlatformInit and put back in TearDown, so the paths set by
        // these tests do not reach later ones.
        saved_ = PlatformConfig().moduleFile;
    }
    void TearDown() override { PlatformConfig().moduleFile = saved_; }
    std::string saved_;
};

TEST_F(HelpPath, BesideTheProgram) {
    PlatformConfig().moduleFile = "/TOOLS/LUMORA.EXE";
    char path[128];
    // "/TOOLS/LUMORA.EXE" becomes a C: path with backslashes, the program's file name replaced by
    // lumora.hlp.
    BuildHelpPath(path);
    EXPECT_STREQ(path, "C:\\TOOLS\\lumora.hlp");
}

TEST_F(HelpPath, LongDirectoryGetsQuestionMark) {
    // Directory parts of 115 characters (separator at 114) still fit; from 116 on the name is "?".
    struct Case {
        size_t directoryLength;  // "C:\" plus folder names, with the trailing "\"
        bool fits;
    };
    for (Case c : {Case{115, true}, Case{116, false}, Case{126, false}}) {
        // "C:\" + folder + "\" = directoryLength characters.
        std::string folder(c.directoryLength - 4, 'D');
        PlatformConfig().moduleFile = "/" + folder + "/LUMORA.EXE";
        char path[128];
        // Filling with 'x' first makes a missing terminator show as extra characters in the
        // compared text.
        std::memset(path, 'x', sizeof path);
        BuildHelpPath(path);
        std::string expected = "C:\\" + folder + "\\" + (c.fits ? "lumora.hlp" : "?");
        if (expected.size() > 127) expected.resize(127);
        EXPECT_EQ(std::string(path), expected) << c.directoryLength;
    }
}

TEST(HelpContexts, CommandsAndTheirTopics) {
    struct Case {
        UINT command;
        DWORD context;
    };
    const Case cases[] = {
        {1002, 100}, {1015, 101}, {1011, 102}, {1010, 103}, {1003, 104}, {1084, 105}, {1085, 106}, {1083, 107},
        {1030, 201}, {1033, 201}, {1036, 201}, {1050, 202}, {1051, 202}, {1041, 203}, {1042, 204}, {1043, 205},
        {1020, 207}, {1012, 208}, {1040, 209}, {1070, 210}, {1071, 211}, {1018, 301}, {1046, 302}, {1006, 303},
        {1017, 304}, {1082, 305}, {1072, 306}, {1019, 308}, {1047, 309}, {1023, 310}, {1049, 311}, {1053, 500},
        {1057, 500}, {1061, 501}, {1062, 501}, {1063, 502}, {1064, 502}, {1058, 503}, {1059, 504}, {1073, 505},
        {1080, 506}, {1081, 506},
        // The Help menu's items and keys without menu items have none.
        {1004, 0}, {1075, 0}, {1076, 0}, {1060, 0}, {1065, 0}, {1037, 0}, {1052, 0}, {1001, 0},
    };
    // Several commands share one topic; 0 marks a command with no topic.
    for (const Case& c : cases) EXPECT_EQ(HelpContextFor(c.command), c.context) << c.command;
}

}  // namespace

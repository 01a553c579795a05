// wsprintf's conversions and its bounds, AnsiUpper, lstrcpy, lstrlen, lstrcmp.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "kernel.h"

namespace {

// Wraps one wsprintfN call so Check can run it into a buffer of its own choosing; size defaults to
// 64, which every CASE uses, and only CUT sets it.
struct FormatCase {
    const char* expected;
    std::function<int(char*, size_t)> format;
    size_t size = 64;
};

// Runs one case into a buffer of `size` bytes inside a larger one, and checks that nothing beyond it moved.
void Check(const FormatCase& c, int line) {
    SCOPED_TRACE(::testing::Message() << "case at line " << line << ": \"" << c.expected << "\"");
    // The area is 16 bytes longer than the buffer and filled with '#', so any write past c.size
    // shows up as a changed guard byte; e.g. size 4 gives an area of 20 with guards at indexes 4
    // to 19.
    std::vector<char> area(c.size + 16, '#');
    int n = c.format(area.data(), c.size);
    for (size_t i = c.size; i < area.size(); ++i) ASSERT_EQ(area[i], '#') << "overrun at " << i;
    // A zero-size buffer leaves no room even for the terminator, so only the count is checked and
    // area[0] is not read as text.
    if (c.size == 0) {
        EXPECT_EQ(n, 0);
        return;
    }
    EXPECT_STREQ(area.data(), c.expected);
    EXPECT_EQ(n, int(std::strlen(c.expected)));
}

// The arguments go into a captureless lambda so the variadic call runs inside Check with the
// buffer Check made; __LINE__ names the failing case.
#define CASE(expected, ...) \
    Check({expected, [](char* b, size_t s) { return wsprintfN(b, s, __VA_ARGS__); }}, __LINE__)
#define CUT(size, expected, ...) \
    Check({expected, [](char* b, size_t s) { return wsprintfN(b, s, __VA_ARGS__); }, size}, __LINE__)

TEST(Wsprintf, Conversions) {
    CASE("plain text", "plain text");
    CASE("-5", "%d", int16_t(-5));
    CASE("32767 -32768", "%d %d", int16_t(32767), int16_t(-32768));
    // 40000 taken as 16 bits is 40000 - 65536 = -25536.
    CASE("-25536", "%d", 40000);  // %d takes a 16-bit value: the callers pass 16-bit ints
    CASE("7", "%i", 7);
    CASE("65535", "%u", uint16_t(65535));
    CASE("65535", "%u", -1);
    CASE("ff FF 0xff 0XFF", "%x %X %#x %#X", 255, 255, 255, 255);
    CASE("ffff", "%x", int16_t(-1));
    CASE("-100000", "%ld", int32_t(-100000));
    CASE("-2147483648", "%ld", INT32_MIN);
    CASE("4000000000", "%lu", uint32_t(4000000000u));
    CASE("deadbeef", "%lx", uint32_t(0xDEADBEEF));
    // With a zero flag the sign comes before the padding: -42 in width 5 gives "-0042".
    CASE("   42|42   |00042|-0042|  -42", "%5d|%-5d|%05d|%05d|%5d", 42, 42, 42, -42, -42);
    // A precision sets the least number of digits, and the sign is not counted: -7 with %.3d gives
    // "-007".
    CASE("007|  007|-007", "%.3d|%5.3d|%.3d", 7, 7, -7);
    CASE("0000ff|    ff", "%06x|%6x", 255, 255);
    CASE("abc|  abc|abc  |ab", "%s|%5s|%-5s|%.2s", "abc", "abc", "abc", "abc");
    CASE("Lumora far", "%ls %ls", "Lumora", "far");
    CASE("(null)", "%s", static_cast<const char*>(nullptr));
    CASE("x|  x|x  |", "%c|%3c|%-3c|", 'x', 'x', 'x');
    CASE("100%", "%d%%", 100);
    CASE("100", "100%");  // a lone '%' at the end is dropped
    CASE("q", "%q");      // an unknown conversion shows its letter
    CASE("Lumora (CAT.GIF 640x480x256 RGB)", "%ls (%ls %dx%dx%d%ls)", "Lumora", "CAT.GIF", 640, 480, 256, " RGB");
    CASE("Lumora (CAT.GIF 50%)", "%ls (%ls %d%%)", "Lumora", "CAT.GIF", 50);
    CASE("Can't open file 'C:\\PICS\\CAT.GIF'", "Can't open file '%ls'", "C:\\PICS\\CAT.GIF");
}

TEST(Wsprintf, TheBufferIsNeverOverrun) {
    CUT(0, "", "abc");
    // One byte holds only the terminator, so the text is empty and the count is 0.
    CUT(1, "", "abc");
    CUT(4, "abc", "abcdef");
    CUT(4, "abc", "%s", "abcdef");
    // "%5d" of 123 would be "  123"; four bytes keep three characters and the terminator, giving "
    // 1".
    CUT(4, "  1", "%5d", 123);
    CUT(4, "-12", "%d", -1234);
    CUT(4, "-00", "%05d", -1);
    // The full text would be "0xdeadbeef"; the cut keeps its first three characters.
    CUT(4, "0xd", "%#lx", uint32_t(0xDEADBEEF));
    CUT(4, "abc", "abc%%");
    CUT(5, "ab  ", "%-9s|", "ab");
    CUT(10, "         ", "%4000d", 1);              // a wide field fills only what fits
    CUT(10, "         ", "%99999999999999999999d", 1);  // an absurd width does not overflow
    // The precision would ask for a huge run of zeros; an 8-byte buffer holds seven of them.
    CUT(8, "0000000", "%.99999999999999999999d", 1);
    CUT(6, "abcde", "%s%s", "abc", "def");
}

TEST(Wsprintf, APrecisionLooksNoFurtherThanItSays) {
    // No terminator follows these bytes, so the test passes only if %.3s reads no more than three.
    const char unterminated[3] = {'a', 'b', 'c'};
    char out[16];
    EXPECT_EQ(wsprintfN(out, sizeof out, "%.3s|", unterminated), 4);
    EXPECT_STREQ(out, "abc|");
}

TEST(Wsprintf, ArrayFormsTakeTheirSizeFromTheArray) {
    char caption[8];
    // The size 8 comes from the array type: "Lumora (12345)" is cut to its first seven characters.
    EXPECT_EQ(wsprintf(caption, "%ls (%d)", "Lumora", 12345), 7);
    EXPECT_STREQ(caption, "Lumora ");
    // Taking the array by reference keeps its size in the type, so wvsprintf can take its bound
    // from it as wsprintf does.
    auto viaList = [](char (&out)[8], const char* format, ...) {
        va_list args;
        va_start(args, format);
        int n = wvsprintf(out, format, args);
        va_end(args);
        return n;
    };
    EXPECT_EQ(viaList(caption, "%d-%d", 1, 2), 3);
    EXPECT_STREQ(caption, "1-2");
}

TEST(Strings, AnsiUpperTouchesAsciiLettersOnly) {
    // Bytes above 0x7F and the punctuation '~' and '{', which follow 'z' in ASCII, must come
    // through unchanged.
    char name[] = "c:\\pics\\caf\xC3\xA9 z~{.gif";
    // The conversion is done in place and the same pointer is returned.
    EXPECT_EQ(AnsiUpper(name), name);
    EXPECT_STREQ(name, "C:\\PICS\\CAF\xC3\xA9 Z~{.GIF");
    EXPECT_EQ(AnsiUpper(nullptr), nullptr);
    char lower[] = "ABC\xC3\x89";
    EXPECT_STREQ(AnsiLower(lower), "abc\xC3\x89");
}

TEST(Strings, CopyLengthCompare) {
    char buf[16];
    EXPECT_EQ(lstrcpy(buf, "Lumora"), buf);
    EXPECT_STREQ(buf, "Lumora");
    EXPECT_STREQ(lstrcat(buf, ".INI"), "Lumora.INI");
    EXPECT_EQ(lstrlen(buf), 10);
    EXPECT_EQ(lstrlen(""), 0);
    EXPECT_EQ(lstrlen(nullptr), 0);
    // cmp and cmpi are exactly -1, 0 or 1; "HPPCL" sorts before "hppcl" because 'H' is 0x48 and
    // 'h' 0x68, and the last case holds because byte 0xC3 compared unsigned exceeds 'e' (0x65).
    struct {
        const char* a;
        const char* b;
        int cmp;
        int cmpi;
    } cases[] = {
        {"HPPCL", "HPPCL", 0, 0},     {"HPPCL", "hppcl", -1, 0}, {"abc", "abd", -1, -1},
        {"abd", "abc", 1, 1},         {"ab", "abc", -1, -1},     {"", "", 0, 0},
        {"\xC3\xA9", "e", 1, 1},  // bytes compare unsigned
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(lstrcmp(c.a, c.b), c.cmp);
        EXPECT_EQ(lstrcmpi(c.a, c.b), c.cmpi);
    }
}

}  // namespace

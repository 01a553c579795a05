// The settings file LUMORA.INI [Options], read by LoadSettings and written by SaveSettings only
// where the file differs. Each test runs against its own Windows directory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "dialogs/settings.h"
#include "platform_control.h"
#include "scoped_state.h"
#include "shell/document.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// The defaults of every key, which are also the globals' initial values.
void SetDefaults() {
    ResizeToScale = 1;
    CleanBg = 0;
    DecodeToScreen = 1;
    AltDitherPalette = 0;
    WinVGAPalette = 0;
    ShadowDither = 0;
    DIBOnly = 0;
    AutoMin = 0;
    StretchPrint = 0;
    LTEGray = 0;
    NoAutoResize = 0;
    SVGADisplay = 1;
    CompensatedDither = 1;
    WinVGADither = 0;
    QuickDither = 0;
    ScreenGamma = 2.2f;
    LabelAttributes = 1;
    ListOpenLoop = 0;
    DelaySeconds = 5;
    SixteenColorDisplay = 0;
}

// Each test gets a fresh temporary Windows directory, named through LUMORA_WINDIR, where
// LUMORA.INI is read and written.
class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        // canonical resolves the temporary path, so the directory handed to the platform is
        // absolute and free of symbolic links.
        windir = fs::canonical(tmp.path()) / "windows";
        fs::create_directories(windir);
        windirEnv.Set(windir.c_str());
        // PlatformInit runs after the variable is set, so the platform takes the new directory;
        // AFailedWriteIsIgnored relies on the same order.
        PlatformInit();
        // LoadSettings takes some defaults from the globals' current values, so they must be reset
        // before each test.
        SetDefaults();
    }
    // Restores the globals, so no test's changes outlive it.
    void TearDown() override { SetDefaults(); }

    fs::path Ini() const { return windir / "LUMORA.INI"; }
    void Put(const std::string& text) {
        testsupport::WriteFileBytes(Ini(), std::vector<uint8_t>(text.begin(), text.end()));
    }
    // These files use LF line ends; a file SaveSettings creates uses CRLF, while one it edits
    // keeps its existing LF lines, as the expected texts show.
    void PutOptions(const std::string& lines) { Put("[Options]\n" + lines); }
    std::string FileText() const {
        auto bytes = testsupport::ReadFileBytes(Ini());
        return std::string(bytes.begin(), bytes.end());
    }
    // Every write replaces the file by a new one, so a changed inode means the file was written.
    ino_t Inode() const {
        struct stat st;
        // 0 stands for no file, so a file absent both before and after also compares as not
        // written.
        return ::stat(Ini().c_str(), &st) == 0 ? st.st_ino : 0;
    }

    // Declared before tmp, so it is destroyed after the temporary directory and the variable is
    // restored last.
    testsupport::ScopedEnv windirEnv{"LUMORA_WINDIR", nullptr};
    testsupport::TempDir tmp;
    fs::path windir;
};

// With no file, every global takes its default, and no file is created because each value equals
// its default and no key is there to differ.
TEST_F(Settings, AMissingFileGivesEveryDefaultAndSavingThenWritesNothing) {
    LoadSettings();
    EXPECT_EQ(ResizeToScale, 1);
    EXPECT_EQ(CleanBg, 0);
    EXPECT_EQ(DecodeToScreen, 1);
    EXPECT_EQ(AltDitherPalette, 0);
    EXPECT_EQ(WinVGAPalette, 0);
    EXPECT_EQ(ShadowDither, 0);
    EXPECT_EQ(DIBOnly, 0);
    EXPECT_EQ(AutoMin, 0);
    EXPECT_EQ(StretchPrint, 0);
    EXPECT_EQ(LTEGray, 0);
    EXPECT_EQ(NoAutoResize, 0);
    EXPECT_EQ(SVGADisplay, 1);
    EXPECT_EQ(CompensatedDither, 1);
    EXPECT_EQ(WinVGADither, 0);
    EXPECT_EQ(QuickDither, 0);
    EXPECT_EQ(ScreenGamma, 2.2f);
    EXPECT_EQ(LabelAttributes, 1);
    EXPECT_EQ(ListOpenLoop, 0);
    EXPECT_EQ(DelaySeconds, 5);
    SaveSettings();
    EXPECT_FALSE(fs::exists(Ini()));
}

TEST_F(Settings, SavingReportsAFileThatCannotBeWritten) {
    // A directory at the file's path makes every write fail.
    fs::create_directories(Ini());  // a folder where the file belongs
    LoadSettings();
    // SaveSettings returns true when there was nothing to write and false when a needed write
    // failed; SaveBoolSetting(key, value, default) reports the same way.
    EXPECT_TRUE(SaveSettings()) << "nothing differs: nothing to write";
    CleanBg = 1;
    ScreenGamma = 1.5f;
    EXPECT_FALSE(SaveSettings());
    EXPECT_FALSE(SaveBoolSetting("CleanBg", 1, 0));
    EXPECT_TRUE(fs::is_directory(Ini()));
}

// A present text is true when it starts with "y", "t" or "1", or with "on", letters in any case,
// once surrounding quotes go; any other present text is false, and only an absent key gives the
// default.
TEST_F(Settings, BooleanTexts) {
    struct Case {
        const char* text;  // nullptr: key absent
        int16_t withDefault0;
        int16_t withDefault1;
    } cases[] = {
        {"On", 1, 1},     {"TRUE", 1, 1},  {"y", 1, 1},         {"1", 1, 1},      {"yes", 1, 1},
        {"Yes", 1, 1},    {"oN", 1, 1},    {"t", 1, 1},         {"10", 1, 1},     {"\"yes\"", 1, 1},
        {"yesyesyesyes", 1, 1},  // only the first 8 characters are read; the first decides
        {"OFF", 0, 0},    {"no", 0, 0},    {"0", 0, 0},         {"x", 0, 0},      {"O", 0, 0},
        {"o n", 0, 0},    {"2", 0, 0},     {"-1", 0, 0},        {"", 0, 0},  // present but empty: false
        {"dyes", 0, 0},  // a value beginning with "d" reads as false at start
        {nullptr, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(absent)");
        // Removed each time, so the absent case finds no file left by the case before.
        fs::remove(Ini());
        if (c.text) PutOptions(std::string("ResizeToScale=") + c.text + "\n");
        // Reading with both defaults tells a parsed false apart from a fall-back to the default.
        EXPECT_EQ(ReadBoolSetting("ResizeToScale", 0), c.withDefault0);
        EXPECT_EQ(ReadBoolSetting("ResizeToScale", 1), c.withDefault1);
    }
}

// A key that disagrees with the held value is rewritten in place as "yes" or "no", and the file
// keeps its LF line ends.
TEST_F(Settings, ResizeToScaleWrittenOnlyWhereTheFileDiffers) {
    PutOptions("ResizeToScale=0\n");
    LoadSettings();
    EXPECT_EQ(ResizeToScale, 0);
    ResizeToScale = 1;  // turned back on: the key is present with another value
    SaveSettings();
    EXPECT_EQ(FileText(), "[Options]\nResizeToScale=yes\n");

    fs::remove(Ini());
    PutOptions("");
    // Taken before loading, so the check covers LoadSettings as well as SaveSettings.
    ino_t before = Inode();
    LoadSettings();
    ResizeToScale = 0;
    ResizeToScale = 1;  // turned off and on again with the key absent: nothing to write
    SaveSettings();
    // The absent key is compared with the fixed default 1, so nothing is written.
    EXPECT_EQ(Inode(), before);
    EXPECT_EQ(FileText(), "[Options]\n");
}

// A value counts when its size lies strictly between 0.1 and 10, of either sign; it is parsed as
// atof would, so "3abc" is 3, and "abc" is 0, which is out of range; any rejected text gives 2.2.
TEST_F(Settings, ScreenGammaTexts) {
    struct Case {
        const char* text;  // nullptr: key absent
        float expected;
    } cases[] = {
        {nullptr, 2.2f}, {"10", 2.2f},    {"0.1", 2.2f},   {"9.99", 9.99f},  {"-1.5", -1.5f},
        {"-9.99", -9.99f}, {"10.0", 2.2f}, {"-10", 2.2f},  {"-0.1", 2.2f},   {"0.11", 0.11f},
        {"2.2", 2.2f},   {"1e0", 1.0f},   {"3abc", 3.0f},  {"  3  ", 3.0f},  {"abc", 2.2f},
        {"0", 2.2f},     {"", 2.2f},      {"d", 2.2f},     {"dummy", 2.2f},  {"D5", 2.2f},
        // Read as their first 8 characters: "0.100000" is the bound itself, "9.999999" is within.
        {"0.1000001", 2.2f}, {"9.9999999", float(9.999999)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(absent)");
        fs::remove(Ini());
        if (c.text) PutOptions(std::string("ScreenGamma=") + c.text + "\n");
        EXPECT_EQ(ReadRealSetting("ScreenGamma", 2.2f), c.expected);
        ScreenGamma = 0.5f;
        LoadSettings();
        EXPECT_EQ(ScreenGamma, c.expected) << "LoadSettings uses the fixed default 2.2";
    }
}

// A whole number, negatives included, compared with the file on save, and with 5 when the key is
// absent.
TEST_F(Settings, DelaySeconds) {
    PutOptions("DelaySeconds=7\n");
    LoadSettings();
    EXPECT_EQ(DelaySeconds, 7);
    ino_t before = Inode();
    SaveSettings();
    EXPECT_EQ(Inode(), before) << "7 in the file and 7 held: nothing written";
    DelaySeconds = 12;
    SaveSettings();
    // The existing LF file is edited in place with the new number.
    EXPECT_EQ(FileText(), "[Options]\nDelaySeconds=12\n");

    fs::remove(Ini());
    LoadSettings();
    EXPECT_EQ(DelaySeconds, 5);
    SaveSettings();
    EXPECT_FALSE(fs::exists(Ini())) << "absent and 5: nothing written";
    DelaySeconds = 8;
    SaveSettings();
    // A file made from nothing gets an "[Options]" header and CRLF line ends.
    EXPECT_EQ(FileText(), "[Options]\r\nDelaySeconds=8\r\n") << "written with %g of its value as a real";

    PutOptions("DelaySeconds=-3\n");
    LoadSettings();
    EXPECT_EQ(DelaySeconds, -3);
    before = Inode();
    SaveSettings();
    EXPECT_EQ(Inode(), before);
}

// When saving, a flag whose text begins with lower-case "d" counts as absent, so the held value is
// compared with the default rather than with the false read from the file.
TEST_F(Settings, ABooleanBeginningWithLowerCaseDIsAbsentForSaving) {
    PutOptions("ResizeToScale=dunno\n");
    LoadSettings();
    EXPECT_EQ(ResizeToScale, 0) << "reads as false at start";
    ResizeToScale = 1;  // equal to the default: an absent key needs nothing
    ino_t before = Inode();
    SaveSettings();
    EXPECT_EQ(Inode(), before);
    // Nothing was written, so "dunno" stays.
    EXPECT_EQ(FileText(), "[Options]\nResizeToScale=dunno\n");
    ResizeToScale = 0;  // differs from the default
    SaveSettings();
    // Once the value differs from the default, the key is rewritten in place.
    EXPECT_EQ(FileText(), "[Options]\nResizeToScale=no\n");

    // "Dunno" with a capital is present: it parses as false.
    PutOptions("CleanBg=Dunno\n");
    // SaveSettings reads the file itself, with no LoadSettings first; CleanBg matches 0 and stays,
    // and ResizeToScale, still 0 and absent from the new file, is appended as "no".
    CleanBg = 0;
    SaveSettings();
    EXPECT_EQ(FileText(), "[Options]\nCleanBg=Dunno\nResizeToScale=no\n");
}

// The AutoResize key holds the opposite of NoAutoResize, so "no" loads as 1, and saving 1 against
// "no" writes nothing.
TEST_F(Settings, AutoResizeIsHeldInverted) {
    PutOptions("AutoResize=no\n");
    LoadSettings();
    EXPECT_EQ(NoAutoResize, 1);
    ino_t before = Inode();
    SaveSettings();
    EXPECT_EQ(Inode(), before);

    fs::remove(Ini());
    NoAutoResize = 1;
    // With no key, LoadSettings keeps the current value, but saving compares with the fixed
    // default AutoResize=yes, so the held 1 is written out as "no".
    LoadSettings();
    EXPECT_EQ(NoAutoResize, 1) << "the default is the current value";
    SaveSettings();
    EXPECT_EQ(FileText(), "[Options]\r\nAutoResize=no\r\n");

    fs::remove(Ini());
    NoAutoResize = 0;
    // 0 matches that default, so no file is made.
    SaveSettings();
    EXPECT_FALSE(fs::exists(Ini()));
    PutOptions("AutoResize=yes\n");
    NoAutoResize = 1;
    LoadSettings();
    EXPECT_EQ(NoAutoResize, 0);
}

// SixteenColorDisplay set makes 1 the default of WinVGAPalette, WinVGADither and QuickDither for
// loading and saving alike, so nothing is written while it stays 1.
TEST_F(Settings, SixteenColorDisplaySetsThreeDefaults) {
    SixteenColorDisplay = 1;
    LoadSettings();
    EXPECT_EQ(WinVGAPalette, 1);
    EXPECT_EQ(WinVGADither, 1);
    EXPECT_EQ(QuickDither, 1);
    SaveSettings();
    EXPECT_FALSE(fs::exists(Ini()));

    SixteenColorDisplay = 0;
    // Cleared, the three defaults fall to 0, so the held 1s differ and are written in table order.
    SaveSettings();
    EXPECT_EQ(FileText(), "[Options]\r\nWinVGAPalette=yes\r\nWinVGADither=yes\r\nQuickDither=yes\r\n");
    // SixteenColorDisplay is still 0, so these 1s come from the file.
    LoadSettings();
    EXPECT_EQ(WinVGAPalette, 1);
    EXPECT_EQ(QuickDither, 1);
}

// With no file, CleanBg, DIBOnly, LTEGray, SVGADisplay and ResizeToScale keep their current
// values, while CompensatedDither, LabelAttributes, ListOpenLoop, ScreenGamma and DelaySeconds
// return to fixed defaults.
TEST_F(Settings, LoadTakesCurrentValuesOrFixedDefaults) {
    CleanBg = 1;
    DIBOnly = 1;
    LTEGray = 1;
    SVGADisplay = 0;
    ResizeToScale = 0;
    CompensatedDither = 0;
    LabelAttributes = 0;
    ListOpenLoop = 1;
    ScreenGamma = 1.0f;
    DelaySeconds = 9;
    WinVGAPalette = 1;
    LoadSettings();
    EXPECT_EQ(CleanBg, 1);
    EXPECT_EQ(DIBOnly, 1);
    EXPECT_EQ(LTEGray, 1);
    EXPECT_EQ(SVGADisplay, 0);
    EXPECT_EQ(ResizeToScale, 0);
    EXPECT_EQ(CompensatedDither, 1);
    EXPECT_EQ(LabelAttributes, 1);
    EXPECT_EQ(ListOpenLoop, 0);
    EXPECT_EQ(ScreenGamma, 2.2f);
    EXPECT_EQ(DelaySeconds, 5);
    EXPECT_EQ(WinVGAPalette, 0) << "its default is SixteenColorDisplay";
}

// Every key is moved off its default, so each is written into a new CRLF file in table order,
// NoAutoResize as AutoResize and ScreenGamma as %g text.
TEST_F(Settings, EveryKeyInTableOrderAndBack) {
    ResizeToScale = 0;
    CleanBg = 1;
    DecodeToScreen = 0;
    AltDitherPalette = 1;
    WinVGAPalette = 1;
    ShadowDither = 1;
    DIBOnly = 1;
    AutoMin = 1;
    StretchPrint = 1;
    LTEGray = 1;
    NoAutoResize = 1;
    SVGADisplay = 0;
    CompensatedDither = 0;
    WinVGADither = 1;
    QuickDither = 1;
    ScreenGamma = 1.8f;
    LabelAttributes = 0;
    ListOpenLoop = 1;
    DelaySeconds = 7;
    SaveSettings();
    EXPECT_EQ(FileText(),
              "[Options]\r\nResizeToScale=no\r\nCleanBg=yes\r\nDecodeToScreen=no\r\nAltDitherPalette=yes\r\n"
              "WinVGAPalette=yes\r\nShadowDither=yes\r\nDIBOnly=yes\r\nAutoMin=yes\r\nStretchPrint=yes\r\n"
              "LTEGray=yes\r\nAutoResize=no\r\nSVGADisplay=no\r\nCompensatedDither=no\r\nWinVGADither=yes\r\n"
              "QuickDither=yes\r\nScreenGamma=1.8\r\nLabelAttributes=no\r\nListOpenLoop=yes\r\nDelaySeconds=7\r\n");
    ino_t before = Inode();
    SaveSettings();
    EXPECT_EQ(Inode(), before) << "saved again unchanged: nothing written";

    // Resetting first matters for keys whose load default is the current value: only the file can
    // bring the saved values back.
    SetDefaults();
    LoadSettings();
    EXPECT_EQ(ResizeToScale, 0);
    EXPECT_EQ(CleanBg, 1);
    EXPECT_EQ(DecodeToScreen, 0);
    EXPECT_EQ(AltDitherPalette, 1);
    EXPECT_EQ(WinVGAPalette, 1);
    EXPECT_EQ(ShadowDither, 1);
    EXPECT_EQ(DIBOnly, 1);
    EXPECT_EQ(AutoMin, 1);
    EXPECT_EQ(StretchPrint, 1);
    EXPECT_EQ(LTEGray, 1);
    EXPECT_EQ(NoAutoResize, 1);
    EXPECT_EQ(SVGADisplay, 0);
    EXPECT_EQ(CompensatedDither, 0);
    EXPECT_EQ(WinVGADither, 1);
    EXPECT_EQ(QuickDither, 1);
    EXPECT_EQ(ScreenGamma, 1.8f);
    EXPECT_EQ(LabelAttributes, 0);
    EXPECT_EQ(ListOpenLoop, 1);
    EXPECT_EQ(DelaySeconds, 7);

    // Back to the defaults: each key is present with another value, so each is written again.
    SetDefaults();
    // Each key is now present with a value unlike the held default, so all are rewritten,
    // ScreenGamma as "2.2".
    SaveSettings();
    LoadSettings();
    EXPECT_EQ(ResizeToScale, 1);
    EXPECT_EQ(ScreenGamma, 2.2f);
    EXPECT_EQ(DelaySeconds, 5);
    EXPECT_NE(FileText().find("ScreenGamma=2.2\r\n"), std::string::npos);
    EXPECT_NE(FileText().find("ResizeToScale=yes\r\n"), std::string::npos);
}

// Each key alone away from its default: written once in its text form, read back into its own variable,
// and not written again while the file agrees.
TEST_F(Settings, EachKeyOfTheTableAloneAwayFromItsDefault) {
    // SettingKeys gives each key's form, its name in the file, and the global it sets, through
    // either number or real.
    for (const SettingKey& k : SettingKeys()) {
        SCOPED_TRACE(k.key);
        fs::remove(Ini());
        SetDefaults();
        std::string text;
        int16_t number = 0;
        float real = 0;
        switch (k.form) {
            case SettingForm::kFlag:
            case SettingForm::kInvertedFlag:
                // The flag is flipped from the value SetDefaults gave it.
                number = *k.number ? 0 : 1;
                text = k.value != 0 ? "no" : "yes";
                break;
            case SettingForm::kReal:
                real = 1.5f;
                text = "1.5";
                break;
            case SettingForm::kWholeNumber:
                number = 9;
                text = "9";
                break;
        }
        // Real keys point through real; every other key sets number.
        if (k.real) *k.real = real;
        else *k.number = number;
        // Alone away from its default, the key is the only line of a new CRLF file.
        SaveSettings();
        EXPECT_EQ(FileText(), "[Options]\r\n" + std::string(k.key) + "=" + text + "\r\n");

        SetDefaults();
        // Loaded after SetDefaults, so the value can only come from the file.
        LoadSettings();
        if (k.real) EXPECT_EQ(*k.real, real);
        else EXPECT_EQ(*k.number, number);
        ino_t before = Inode();
        SaveSettings();
        EXPECT_EQ(Inode(), before) << "the file agrees: nothing written";
    }
}

// Section and key names match in any case; the comment, the unknown key and the other section are
// left as they are.
TEST_F(Settings, OtherContentAndCaseAreKept) {
    Put("; my settings\n[options]\nresizetoscale=0\nUnknown=kept\n\n[Other]\nCleanBg=1\n");
    LoadSettings();
    EXPECT_EQ(ResizeToScale, 0);
    EXPECT_EQ(CleanBg, 0) << "another section's key does not count";
    ResizeToScale = 1;
    CleanBg = 1;
    // resizetoscale is rewritten in place under its lower-case name, and CleanBg, absent from
    // [options], goes after that section's last line, before the blank line.
    SaveSettings();
    EXPECT_EQ(FileText(),
              "; my settings\n[options]\nresizetoscale=yes\nUnknown=kept\nCleanBg=yes\n\n[Other]\nCleanBg=1\n");
}

// WriteRealSetting writes %g text with six significant digits: 1/3 becomes "0.333333" and
// 123456789 becomes "1.23457e+08".
TEST_F(Settings, RealValuesAreWrittenWithPercentG) {
    struct Case {
        float value;
        const char* text;
    } cases[] = {{2.2f, "2.2"},   {7.0f, "7"},          {1.0f / 3.0f, "0.333333"}, {-1.5f, "-1.5"},
                 {1e-5f, "1e-05"}, {123456789.0f, "1.23457e+08"}, {9.99f, "9.99"},   {0.0f, "0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WriteRealSetting("ScreenGamma", c.value);
        char buf[32];
        // Given only the bare file name, GetPrivateProfileString finds the file in the test's
        // Windows directory.
        GetPrivateProfileString("Options", "ScreenGamma", "", buf, sizeof buf, "LUMORA.INI");
        EXPECT_STREQ(buf, c.text);
    }
    // Nonzero is written as "yes", zero as "no".
    WriteBoolSetting("CleanBg", 1);
    WriteBoolSetting("DIBOnly", 0);
    char buf[8];
    GetPrivateProfileString("Options", "CleanBg", "", buf, sizeof buf, "LUMORA.INI");
    EXPECT_STREQ(buf, "yes");
    GetPrivateProfileString("Options", "DIBOnly", "", buf, sizeof buf, "LUMORA.INI");
    EXPECT_STREQ(buf, "no");
}

// SaveRealSetting(key, current, default) parses the file's first 8 characters and writes only when
// that float differs from current; an absent key or a text beginning with "d" is compared with the
// default instead.
TEST_F(Settings, SavingARealComparesTheFloatOfTheFile) {
    struct Case {
        const char* text;  // nullptr: absent
        float current;
        bool written;
    } cases[] = {
        {nullptr, 2.2f, false}, {nullptr, 2.5f, true},   {"2.2", 2.2f, false},  {"2.20", 2.2f, false},
        {"2.2000001", 2.2f, false},  // read as "2.200000"
        {"1.8", 1.8f, false},   {"1.8", 2.2f, true},     {"0.1", 2.2f, true},   // out of range in the file
        {"dull", 2.2f, false},  {"dull", 3.0f, true},    {"abc", 0.0f, false},  // atof("abc") is 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text ? c.text : "(absent)") + " / " + std::to_string(c.current));
        fs::remove(Ini());
        PutOptions(c.text ? std::string("ScreenGamma=") + c.text + "\n" : "");
        ino_t before = Inode();
        // No range check applies here: "abc" parses to 0, equals the held 0 and is not written,
        // while "0.1" differs from 2.2 and is written.
        SaveRealSetting("ScreenGamma", c.current, 2.2f);
        EXPECT_EQ(Inode() != before, c.written);
    }
}

TEST_F(Settings, AFailedWriteIsIgnored) {
    // LUMORA_WINDIR points inside an ordinary file, so the Windows directory cannot exist and
    // every write fails.
    fs::path file = tmp.path() / "a file";
    testsupport::WriteFileBytes(file, {'x'});
    ::setenv("LUMORA_WINDIR", (file / "windows").c_str(), 1);  // a folder inside a file cannot be made
    PlatformInit();
    CleanBg = 1;
    // SaveSettings's result goes unchecked; the failure leaves no file.
    SaveSettings();
    // With no file to read, CleanBg keeps its current value as the load default.
    LoadSettings();
    EXPECT_EQ(CleanBg, 1) << "nothing was written; the current value is the default";
    ::setenv("LUMORA_WINDIR", windir.c_str(), 1);
    PlatformInit();
}

}  // namespace

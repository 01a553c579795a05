// The options of LUMORA.INI [Options]: one program-wide value per key, read once by LoadSettings
// and written, key by key and only where the file differs, by SaveSettings.
#include "settings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "shell/document.h"

int16_t ResizeToScale = 1;
int16_t CleanBg = 0;
int16_t DecodeToScreen = 1;
int16_t AltDitherPalette = 0;
int16_t WinVGAPalette = 0;
int16_t ShadowDither = 0;
int16_t DIBOnly = 0;
int16_t AutoMin = 0;
int16_t StretchPrint = 0;
int16_t LTEGray = 0;
int16_t NoAutoResize = 0;
int16_t SVGADisplay = 1;
int16_t CompensatedDither = 1;
int16_t WinVGADither = 0;
int16_t QuickDither = 0;
float ScreenGamma = 2.2f;
int16_t LabelAttributes = 1;
int16_t ListOpenLoop = 0;
int16_t DelaySeconds = 5;

namespace {

// Values are read as text of at most 8 characters.
constexpr int kValueText = 8 + 1;

void readText(LPCSTR key, LPCSTR defaultText, char (&text)[kValueText]) {
    GetPrivateProfileString(kSettingsSection, key, defaultText, text, kValueText, kSettingsFile);
}

// The default text "d" marks a key as absent; so does any value that begins with a lower-case "d".
bool absent(const char* text) { return text[0] == 'd'; }

// Upper-cased, true when it begins with "1", "T", "Y" or "ON".
int16_t parseBool(char (&text)[kValueText]) {
    AnsiUpper(text);
    switch (text[0]) {
        case '1':
        case 'T':
        case 'Y': return 1;
        case 'O': return text[1] == 'N' ? 1 : 0;
        default: return 0;
    }
}

bool gammaInRange(double value) { return std::fabs(value) > 0.1 && std::fabs(value) < 10.0; }

}  // namespace

int16_t ReadBoolSetting(LPCSTR key, int16_t defaultFlag) {
    char text[kValueText];
    readText(key, defaultFlag ? "yes" : "no", text);
    return parseBool(text);
}

void WriteBoolSetting(LPCSTR key, int16_t flag) {
    WritePrivateProfileString(kSettingsSection, key, flag ? "yes" : "no", kSettingsFile);
}

void SaveBoolSetting(LPCSTR key, int16_t current, int16_t defaultFlag) {
    char text[kValueText];
    readText(key, "d", text);
    int16_t inFile = absent(text) ? defaultFlag : parseBool(text);
    if (current != inFile) WriteBoolSetting(key, current);
}

float ReadRealSetting(LPCSTR key, float defaultValue) {
    char text[kValueText];
    readText(key, "d", text);
    if (absent(text)) return defaultValue;
    // The bounds are tested on the converted double, before it is rounded to the 32-bit value.
    double value = std::atof(text);
    return gammaInRange(value) ? float(value) : defaultValue;
}

void WriteRealSetting(LPCSTR key, float value) {
    char text[32];  // "%g" of a float: at most 13 characters ("-1.17549e-38")
    std::snprintf(text, sizeof text, "%g", double(value));
    WritePrivateProfileString(kSettingsSection, key, text, kSettingsFile);
}

void SaveRealSetting(LPCSTR key, float current, float defaultValue) {
    char text[kValueText];
    readText(key, "d", text);
    // Exact comparisons: the file's text converted like atof and rounded to a 32-bit float.
    float inFile = absent(text) ? defaultValue : float(std::atof(text));
    if (current != inFile) WriteRealSetting(key, current);
}

void LoadSettings() {
    ResizeToScale = ReadBoolSetting("ResizeToScale", ResizeToScale);
    CleanBg = ReadBoolSetting("CleanBg", CleanBg);
    DecodeToScreen = ReadBoolSetting("DecodeToScreen", DecodeToScreen);
    AltDitherPalette = ReadBoolSetting("AltDitherPalette", AltDitherPalette);
    WinVGAPalette = ReadBoolSetting("WinVGAPalette", SixteenColorDisplay);
    ShadowDither = ReadBoolSetting("ShadowDither", ShadowDither);
    DIBOnly = ReadBoolSetting("DIBOnly", DIBOnly);
    AutoMin = ReadBoolSetting("AutoMin", AutoMin);
    StretchPrint = ReadBoolSetting("StretchPrint", StretchPrint);
    LTEGray = ReadBoolSetting("LTEGray", LTEGray);
    NoAutoResize = ReadBoolSetting("AutoResize", NoAutoResize ? 0 : 1) ? 0 : 1;
    SVGADisplay = ReadBoolSetting("SVGADisplay", SVGADisplay);
    CompensatedDither = ReadBoolSetting("CompensatedDither", 1);
    WinVGADither = ReadBoolSetting("WinVGADither", SixteenColorDisplay);
    QuickDither = ReadBoolSetting("QuickDither", SixteenColorDisplay);
    ScreenGamma = ReadRealSetting("ScreenGamma", 2.2f);
    LabelAttributes = ReadBoolSetting("LabelAttributes", 1);
    ListOpenLoop = ReadBoolSetting("ListOpenLoop", 0);
    DelaySeconds = int16_t(GetPrivateProfileInt(kSettingsSection, "DelaySeconds", 5, kSettingsFile));
}

void SaveSettings() {
    SaveBoolSetting("ResizeToScale", ResizeToScale, 1);
    SaveBoolSetting("CleanBg", CleanBg, 0);
    SaveBoolSetting("DecodeToScreen", DecodeToScreen, 1);
    SaveBoolSetting("AltDitherPalette", AltDitherPalette, 0);
    SaveBoolSetting("WinVGAPalette", WinVGAPalette, SixteenColorDisplay);
    SaveBoolSetting("ShadowDither", ShadowDither, 0);
    SaveBoolSetting("DIBOnly", DIBOnly, 0);
    SaveBoolSetting("AutoMin", AutoMin, 0);
    SaveBoolSetting("StretchPrint", StretchPrint, 0);
    SaveBoolSetting("LTEGray", LTEGray, 0);
    SaveBoolSetting("AutoResize", NoAutoResize ? 0 : 1, 1);
    SaveBoolSetting("SVGADisplay", SVGADisplay, 1);
    SaveBoolSetting("CompensatedDither", CompensatedDither, 1);
    SaveBoolSetting("WinVGADither", WinVGADither, SixteenColorDisplay);
    SaveBoolSetting("QuickDither", QuickDither, SixteenColorDisplay);
    SaveRealSetting("ScreenGamma", ScreenGamma, 2.2f);
    SaveBoolSetting("LabelAttributes", LabelAttributes, 1);
    SaveBoolSetting("ListOpenLoop", ListOpenLoop, 0);
    SaveRealSetting("DelaySeconds", float(DelaySeconds), 5.0f);
}

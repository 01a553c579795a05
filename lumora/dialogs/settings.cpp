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

constexpr SettingKey kKeys[] = {
    {"ResizeToScale", SettingForm::kFlag, &ResizeToScale, nullptr, 1, SettingDefault::kCurrentOnLoad},
    {"CleanBg", SettingForm::kFlag, &CleanBg, nullptr, 0, SettingDefault::kCurrentOnLoad},
    {"DecodeToScreen", SettingForm::kFlag, &DecodeToScreen, nullptr, 1, SettingDefault::kCurrentOnLoad},
    {"AltDitherPalette", SettingForm::kFlag, &AltDitherPalette, nullptr, 0, SettingDefault::kCurrentOnLoad},
    {"WinVGAPalette", SettingForm::kFlag, &WinVGAPalette, nullptr, 0, SettingDefault::kSixteenColorDisplay},
    {"ShadowDither", SettingForm::kFlag, &ShadowDither, nullptr, 0, SettingDefault::kCurrentOnLoad},
    {"DIBOnly", SettingForm::kFlag, &DIBOnly, nullptr, 0, SettingDefault::kCurrentOnLoad},
    {"AutoMin", SettingForm::kFlag, &AutoMin, nullptr, 0, SettingDefault::kCurrentOnLoad},
    {"StretchPrint", SettingForm::kFlag, &StretchPrint, nullptr, 0, SettingDefault::kCurrentOnLoad},
    {"LTEGray", SettingForm::kFlag, &LTEGray, nullptr, 0, SettingDefault::kCurrentOnLoad},
    {"AutoResize", SettingForm::kInvertedFlag, &NoAutoResize, nullptr, 1, SettingDefault::kCurrentOnLoad},
    {"SVGADisplay", SettingForm::kFlag, &SVGADisplay, nullptr, 1, SettingDefault::kCurrentOnLoad},
    {"CompensatedDither", SettingForm::kFlag, &CompensatedDither, nullptr, 1, SettingDefault::kFixed},
    {"WinVGADither", SettingForm::kFlag, &WinVGADither, nullptr, 0, SettingDefault::kSixteenColorDisplay},
    {"QuickDither", SettingForm::kFlag, &QuickDither, nullptr, 0, SettingDefault::kSixteenColorDisplay},
    {"ScreenGamma", SettingForm::kReal, nullptr, &ScreenGamma, 2.2f, SettingDefault::kFixed},
    {"LabelAttributes", SettingForm::kFlag, &LabelAttributes, nullptr, 1, SettingDefault::kFixed},
    {"ListOpenLoop", SettingForm::kFlag, &ListOpenLoop, nullptr, 0, SettingDefault::kFixed},
    {"DelaySeconds", SettingForm::kWholeNumber, &DelaySeconds, nullptr, 5, SettingDefault::kFixed},
};

// The default in the file's terms, as saving compares with it.
float defaultOf(const SettingKey& k) {
    return k.defaultFrom == SettingDefault::kSixteenColorDisplay ? float(SixteenColorDisplay) : k.value;
}

// A flag's value in the file's terms.
int16_t flagOf(const SettingKey& k) {
    if (k.form == SettingForm::kInvertedFlag) return *k.number ? 0 : 1;
    return *k.number;
}

}  // namespace

int16_t ReadBoolSetting(LPCSTR key, int16_t defaultFlag) {
    char text[kValueText];
    readText(key, defaultFlag ? "yes" : "no", text);
    return parseBool(text);
}

BOOL WriteBoolSetting(LPCSTR key, int16_t flag) {
    return WritePrivateProfileString(kSettingsSection, key, flag ? "yes" : "no", kSettingsFile);
}

BOOL SaveBoolSetting(LPCSTR key, int16_t current, int16_t defaultFlag) {
    char text[kValueText];
    readText(key, "d", text);
    int16_t inFile = absent(text) ? defaultFlag : parseBool(text);
    return current == inFile || WriteBoolSetting(key, current);
}

float ReadRealSetting(LPCSTR key, float defaultValue) {
    char text[kValueText];
    readText(key, "d", text);
    if (absent(text)) return defaultValue;
    // The bounds are tested on the converted double, before it is rounded to the 32-bit value.
    double value = std::atof(text);
    return gammaInRange(value) ? float(value) : defaultValue;
}

BOOL WriteRealSetting(LPCSTR key, float value) {
    char text[32];  // "%g" of a float: at most 13 characters ("-1.17549e-38")
    std::snprintf(text, sizeof text, "%g", double(value));
    return WritePrivateProfileString(kSettingsSection, key, text, kSettingsFile);
}

BOOL SaveRealSetting(LPCSTR key, float current, float defaultValue) {
    char text[kValueText];
    readText(key, "d", text);
    // Exact comparisons: the file's text converted like atof and rounded to a 32-bit float.
    float inFile = absent(text) ? defaultValue : float(std::atof(text));
    return current == inFile || WriteRealSetting(key, current);
}

std::span<const SettingKey> SettingKeys() { return kKeys; }

void LoadSettings() {
    for (const SettingKey& k : kKeys) {
        switch (k.form) {
            case SettingForm::kFlag:
            case SettingForm::kInvertedFlag: {
                const int16_t fallback =
                    k.defaultFrom == SettingDefault::kCurrentOnLoad ? flagOf(k) : int16_t(defaultOf(k));
                const int16_t flag = ReadBoolSetting(k.key, fallback);
                *k.number = k.form == SettingForm::kInvertedFlag ? (flag ? 0 : 1) : flag;
                break;
            }
            case SettingForm::kReal: *k.real = ReadRealSetting(k.key, defaultOf(k)); break;
            case SettingForm::kWholeNumber:
                *k.number = int16_t(GetPrivateProfileInt(kSettingsSection, k.key, int(defaultOf(k)), kSettingsFile));
                break;
        }
    }
}

BOOL SaveSettings() {
    BOOL saved = TRUE;
    for (const SettingKey& k : kKeys) {
        BOOL ok = TRUE;
        switch (k.form) {
            case SettingForm::kFlag:
            case SettingForm::kInvertedFlag: ok = SaveBoolSetting(k.key, flagOf(k), int16_t(defaultOf(k))); break;
            case SettingForm::kReal: ok = SaveRealSetting(k.key, *k.real, defaultOf(k)); break;
            case SettingForm::kWholeNumber: ok = SaveRealSetting(k.key, float(*k.number), defaultOf(k)); break;
        }
        if (!ok) saved = FALSE;
    }
    return saved;
}

// The options of LUMORA.INI [Options]: one program-wide value per key, named after it.
#pragma once

#include <span>

#include "windows.h"

extern int16_t ResizeToScale;
extern int16_t CleanBg;
extern int16_t DecodeToScreen;
extern int16_t AltDitherPalette;
extern int16_t WinVGAPalette;
extern int16_t ShadowDither;
extern int16_t DIBOnly;
extern int16_t AutoMin;
extern int16_t StretchPrint;
extern int16_t LTEGray;
extern int16_t NoAutoResize;  // AutoResize held inverted: set means the window is not fitted to the image
extern int16_t SVGADisplay;
extern int16_t CompensatedDither;
extern int16_t WinVGADither;
extern int16_t QuickDither;
extern float ScreenGamma;
extern int16_t LabelAttributes;
extern int16_t ListOpenLoop;
extern int16_t DelaySeconds;

constexpr const char* kSettingsFile = "LUMORA.INI";
constexpr const char* kSettingsSection = "Options";

// The writers and savers return FALSE when the file could not be written.
int16_t ReadBoolSetting(LPCSTR key, int16_t defaultFlag);
BOOL WriteBoolSetting(LPCSTR key, int16_t flag);
BOOL SaveBoolSetting(LPCSTR key, int16_t current, int16_t defaultFlag);
float ReadRealSetting(LPCSTR key, float defaultValue);
BOOL WriteRealSetting(LPCSTR key, float value);
BOOL SaveRealSetting(LPCSTR key, float current, float defaultValue);

// How a key's value is held and written.
enum class SettingForm {
    kFlag,          // "yes" or "no"
    kInvertedFlag,  // "yes" or "no", the variable holding the opposite
    kReal,          // "%g"
    kWholeNumber,   // read as a decimal number, written as a real with "%g"
};

// Where a key's default comes from.
enum class SettingDefault {
    kFixed,                // the entry's value
    kCurrentOnLoad,        // loading keeps the variable's value; saving compares with the entry's value
    kSixteenColorDisplay,  // SixteenColorDisplay, on loading and on saving
};

// One key of [Options]. `value` is the default as the file says it (1 for "yes").
struct SettingKey {
    const char* key;
    SettingForm form;
    int16_t* number;  // flags and whole numbers
    float* real;      // reals
    float value;
    SettingDefault defaultFrom;
};

// Every key, in the order LoadSettings reads and SaveSettings writes them.
std::span<const SettingKey> SettingKeys();

void LoadSettings();
// FALSE when a key that differs could not be written; every key is still tried.
BOOL SaveSettings();

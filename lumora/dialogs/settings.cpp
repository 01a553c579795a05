// The options' values; their reading and writing follow below as the settings file grows.
#include "settings.h"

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

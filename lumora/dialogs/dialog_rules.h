// The working values and rules of the clip box, resize, extended options and image adjustment dialogs,
// apart from the controls that show them.
#pragma once

#include "windows.h"

constexpr const char* kInvalidInputData = "Invalid Input Data";
constexpr const char* kClipOutOfBounds = "Clip Box is out of bounds.";
constexpr const char* kValueOutOfRange = "Value is out of range.";
constexpr const char* kGammaOutOfRange = "Gamma value out of range.";
constexpr const char* kInvalidDelayTime = "Invalid Delay Time";

// The largest picture side: the transforms keep sizes and row arithmetic in 16 bits.
constexpr int kLargestSide = 32767;
// Real-number fields are read up to this many characters.
constexpr int kRealFieldChars = 7;

// The resize dialog's results, read by the command after OK.
extern int16_t ResizeWidth;
extern int16_t ResizeHeight;
extern int16_t ResizeDitherChoice;  // 0 none, 1 VGA, 2 black and white

// The edit field last changed and whether it changed since it was last checked.
struct FieldValidation {
    int pending = 0;
    bool changed = false;

    void noteChange(int id) {
        pending = id;
        changed = true;
    }
    // The field to check now, or 0 when there is nothing to check; clears the changed flag.
    int takeFieldToCheck();
    // OK checks the pending field again, even when it failed and has not changed since.
    int fieldToCheckOnOk() {
        changed = true;
        return takeFieldToCheck();
    }
    void accept() { pending = 0; }
};

// ---- Clip box ------------------------------------------------------------------------------------------
struct ClipBox {
    int16_t imageWidth = 0;
    int16_t imageHeight = 0;
    int16_t x = 0;
    int16_t y = 0;
    int16_t width = 0;
    int16_t height = 0;
};

struct ClipBoxStart {
    ClipBox box;
    bool showOrigin;  // an empty selection leaves the origin fields blank
};

// The starting box from the selection, kept inside the picture.
ClipBoxStart ClipBoxFromSelection(const RECT& selection, int16_t imageWidth, int16_t imageHeight);

// Stores a typed number into the field's part of the box; a number beyond the largest side is refused.
bool StoreClipNumber(ClipBox& box, int fieldId, UINT value);

// The bounds check of OK and "Trim". Returns 0 when the box lies inside the picture; otherwise the box is
// corrected along one axis and the result is the field that takes the focus: the origin field, or the
// size field when the size itself had to shrink to the picture's.
int CorrectClipBox(ClipBox& box);

RECT ClipBoxRect(const ClipBox& box);

// ---- Resize --------------------------------------------------------------------------------------------
struct ResizeNumbers {
    int16_t newWidth = 0;
    int16_t newHeight = 0;
    // The proportions the other side follows while keepAspect is set.
    int16_t baseWidth = 0;
    int16_t baseHeight = 0;
    bool keepAspect = true;
};

ResizeNumbers ResizeStart(int16_t imageWidth, int16_t imageHeight);

// A typed width or height; with keepAspect the other side follows the base proportions. A result outside
// 1..32767 is refused and leaves the numbers as they were; otherwise they also become the new base.
bool EnterResizeWidth(ResizeNumbers& numbers, UINT width);
bool EnterResizeHeight(ResizeNumbers& numbers, UINT height);

enum class FactorOutcome {
    kEmpty,    // nothing typed: nothing to do
    kApplied,  // both sides multiplied
    kRefused,  // zero, not a number, or a side outside 1..32767
};
// Multiplies the current numbers by the factor typed as `text`, whatever keepAspect says.
FactorOutcome ApplyScaleFactor(ResizeNumbers& numbers, const char* text);

int16_t DitherChoiceFrom(bool vgaDither, bool blackWhiteDither);
// The colours a resize reduces to by ResizeDitherChoice, and their number; none for 0.
const RGBQUAD* ResizeDitherColors(int16_t choice, int16_t& count);

// ---- Image adjustment ----------------------------------------------------------------------------------
enum class GammaOutcome {
    kEmpty,     // nothing typed: the value stays as it was
    kAccepted,  // 0.1 < |value| < 10
    kRefused,
};
GammaOutcome ReadGammaText(const char* text, float& value);

// The check marks of the dither controls while the adjustment dialog runs.
struct DitherBoxes {
    int16_t compensated = 0;
    int16_t shadow = 0;
    int16_t specialPalette = 0;
    int16_t altPalette = 0;
    int16_t winVgaDither = 0;
};

// The boxes the dialog opens with. Win VGA dithering forces compensated dithering on and shadow dithering
// off in the settings themselves, at once.
DitherBoxes DitherBoxesFromSettings();
// Special and Alt. palette exclude each other.
void ToggleSpecialPalette(DitherBoxes& boxes);
void ToggleAltPalette(DitherBoxes& boxes);
void ToggleWinVgaDither(DitherBoxes& boxes);
// The other four boxes are usable only without Win VGA dithering.
inline bool DitherBoxesEnabled(const DitherBoxes& boxes) { return boxes.winVgaDither == 0; }
void StoreDitherBoxes(const DitherBoxes& boxes);

// AdjustChannels from the three channel boxes.
int16_t ChannelMask(bool red, bool green, bool blue);

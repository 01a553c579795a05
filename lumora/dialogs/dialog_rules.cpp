// Working values and rules of the program's dialogs.
#include "dialog_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "resources/dialog_ids.h"
#include "settings.h"
#include "transforms/dither_colors.h"

// Only the resize dialog's OK writes these values.
int16_t ResizeWidth;
int16_t ResizeHeight;
int16_t ResizeDitherChoice;

namespace {

// Sides are kept within 1..32767 because the working values are int16_t.
bool isSide(int64_t value) { return value >= 1 && value <= kLargestSide; }

// Any nonzero flag toggles to 0.
int16_t toggled(int16_t flag) { return flag == 0 ? 1 : 0; }

// Sets the new size and makes it the base of the proportions, when both sides are usable.
bool takeSize(ResizeNumbers& numbers, int64_t width, int64_t height) {
    // A refusal changes nothing. On acceptance the size also becomes the base, so later entries
    // follow the last accepted proportions, not the picture's.
    if (!isSide(width) || !isSide(height)) return false;
    numbers.newWidth = numbers.baseWidth = int16_t(width);
    numbers.newHeight = numbers.baseHeight = int16_t(height);
    return true;
}

// `side` in proportion `to` / `from`, truncated; -1 when there is no proportion to follow.
int64_t proportional(int64_t side, int16_t to, int16_t from) { return from > 0 ? side * to / from : -1; }

}  // namespace

int FieldValidation::takeFieldToCheck() {
    // A field that was refused stays pending but unchanged, so it is not returned again until it
    // is edited or OK sets changed.
    if (pending == 0 || !changed) return 0;
    changed = false;
    return pending;
}

ClipBoxStart ClipBoxFromSelection(const RECT& selection, int16_t imageWidth, int16_t imageHeight) {
    // By default the box covers the whole picture from 0,0 and showOrigin is false.
    ClipBoxStart start{{imageWidth, imageHeight, 0, 0, imageWidth, imageHeight}, false};
    // An empty or inverted selection keeps the whole-picture box.
    if (selection.right <= selection.left || selection.bottom <= selection.top) return start;
    ClipBox& box = start.box;
    // The origin is clamped to side − 1 and the size to what remains. For example, a picture 100
    // wide with a selection from 120 to 150 gives x 99 and width 1.
    box.x = int16_t(std::min<int>(selection.left, imageWidth - 1));
    box.width = int16_t(std::min<int>(selection.right - selection.left, imageWidth - box.x));
    box.y = int16_t(std::min<int>(selection.top, imageHeight - 1));
    box.height = int16_t(std::min<int>(selection.bottom - selection.top, imageHeight - box.y));
    start.showOrigin = true;
    return start;
}

bool StoreClipNumber(ClipBox& box, int fieldId, UINT value) {
    // Numbers above 32767 would not fit in int16_t. A value of 0 is accepted here.
    if (value > UINT(kLargestSide)) return false;
    int16_t number = int16_t(value);
    switch (fieldId) {
        case IDC_CLIP_X: box.x = number; break;
        case IDC_CLIP_Y: box.y = number; break;
        case IDC_CLIP_WIDTH: box.width = number; break;
        case IDC_CLIP_HEIGHT: box.height = number; break;
        default: return false;
    }
    return true;
}

namespace {

// One axis of the bounds check: origin and size against the picture's side.
int correctAxis(int16_t& origin, int16_t& size, int16_t side, int originField, int sizeField) {
    // The box first slides back so that it ends at the picture's edge. If the size alone is larger
    // than the side, the box becomes the whole side from 0.
    origin = int16_t(side - size);
    if (origin >= 0) return originField;
    size = side;
    origin = 0;
    return sizeField;
}

}  // namespace

int CorrectClipBox(ClipBox& box) {
    // The sum is computed in int, so x plus width up to 65534 compares correctly.
    if (int(box.x) + box.width > box.imageWidth)
        return correctAxis(box.x, box.width, box.imageWidth, IDC_CLIP_X, IDC_CLIP_WIDTH);
    // The Y axis is looked at only when X already fits, so each call corrects at most one axis.
    if (int(box.y) + box.height > box.imageHeight)
        return correctAxis(box.y, box.height, box.imageHeight, IDC_CLIP_Y, IDC_CLIP_HEIGHT);
    return 0;
}

RECT ClipBoxRect(const ClipBox& box) {
    return RECT{box.x, box.y, int16_t(box.x + box.width), int16_t(box.y + box.height)};
}

ResizeNumbers ResizeStart(int16_t imageWidth, int16_t imageHeight) {
    // Both the new size and the base start at the picture's size, with keepAspect set.
    return ResizeNumbers{imageWidth, imageHeight, imageWidth, imageHeight, true};
}

bool EnterResizeWidth(ResizeNumbers& numbers, UINT width) {
    // With a base of 640×480, a width of 1000 gives 1000 × 480 / 640 = 750. A zero base yields −1,
    // which takeSize refuses.
    int64_t height = numbers.keepAspect ? proportional(width, numbers.baseHeight, numbers.baseWidth)
                                        : numbers.newHeight;
    return takeSize(numbers, width, height);
}

bool EnterResizeHeight(ResizeNumbers& numbers, UINT height) {
    int64_t width = numbers.keepAspect ? proportional(height, numbers.baseWidth, numbers.baseHeight)
                                       : numbers.newWidth;
    return takeSize(numbers, width, height);
}

FactorOutcome ApplyScaleFactor(ResizeNumbers& numbers, const char* text) {
    if (text[0] == 0) return FactorOutcome::kEmpty;
    // Text that is not a number reads as 0 and is refused. A negative factor gives negative sides,
    // which are also refused.
    double factor = std::atof(text);
    if (factor == 0 || !std::isfinite(factor)) return FactorOutcome::kRefused;
    // For example, 1.5 on 640×480 gives 960×720. A factor of 0.3 on a side of 3 truncates to 0 and
    // is refused.
    double width = std::trunc(factor * numbers.newWidth);
    double height = std::trunc(factor * numbers.newHeight);
    if (!(width >= 1 && width <= kLargestSide && height >= 1 && height <= kLargestSide))
        return FactorOutcome::kRefused;
    // This cannot fail, because both sides were checked just above.
    takeSize(numbers, int64_t(width), int64_t(height));
    return FactorOutcome::kApplied;
}

int16_t DitherChoiceFrom(bool vgaDither, bool blackWhiteDither) {
    // VGA dithering takes precedence when both are set.
    if (vgaDither) return 1;
    return blackWhiteDither ? 2 : 0;
}

const RGBQUAD* ResizeDitherColors(int16_t choice, int16_t& count) {
    switch (choice) {
        case 1:
            count = 16;
            // The 16-colour table is chosen by the AltDitherPalette setting at the time of the
            // call.
            return AltDitherPalette ? AltDitherColors : VgaDitherColors;
        case 2:
            count = 2;
            return BlackWhiteColors;
        default:
            count = 0;
            return nullptr;
    }
}

GammaOutcome ReadGammaText(const char* text, float& value) {
    if (text[0] == 0) return GammaOutcome::kEmpty;
    double entered = std::atof(text);
    // Compared as typed, before narrowing, so that 0.1 itself stays outside.
    if (!(std::fabs(entered) > 0.1 && std::fabs(entered) < 10.0)) return GammaOutcome::kRefused;
    // For example, "-2" is accepted, because only the magnitude is compared.
    value = float(entered);
    return GammaOutcome::kAccepted;
}

DitherBoxes DitherBoxesFromSettings() {
    DitherBoxes boxes;
    boxes.winVgaDither = WinVGADither;
    boxes.specialPalette = WinVGAPalette;
    boxes.altPalette = AltDitherPalette;
    if (WinVGADither) {
        CompensatedDither = 1;
        ShadowDither = 0;
        // The palette boxes are forced only in the working copy. WinVGAPalette and
        // AltDitherPalette change only through StoreDitherBoxes.
        boxes.specialPalette = 1;
        boxes.altPalette = 0;
    }
    boxes.compensated = CompensatedDither;
    boxes.shadow = ShadowDither;
    return boxes;
}

void ToggleSpecialPalette(DitherBoxes& boxes) {
    boxes.specialPalette = toggled(boxes.specialPalette);
    // Turning the special palette off leaves the alt palette box as it was.
    if (boxes.specialPalette) boxes.altPalette = 0;
}

void ToggleAltPalette(DitherBoxes& boxes) {
    boxes.altPalette = toggled(boxes.altPalette);
    if (boxes.altPalette) boxes.specialPalette = 0;
}

void ToggleWinVgaDither(DitherBoxes& boxes) {
    boxes.winVgaDither = toggled(boxes.winVgaDither);
    // Turning Win VGA dithering off leaves the forced boxes as they are.
    if (!boxes.winVgaDither) return;
    boxes.compensated = 1;
    boxes.specialPalette = 1;
    boxes.altPalette = 0;
    boxes.shadow = 0;
}

void StoreDitherBoxes(const DitherBoxes& boxes) {
    // All five settings are written together, and only on OK.
    CompensatedDither = boxes.compensated;
    ShadowDither = boxes.shadow;
    WinVGAPalette = boxes.specialPalette;
    AltDitherPalette = boxes.altPalette;
    WinVGADither = boxes.winVgaDither;
}

int16_t ChannelMask(bool red, bool green, bool blue) {
    // Red is bit 4, green bit 2 and blue bit 1.
    return int16_t((red ? 4 : 0) | (green ? 2 : 0) | (blue ? 1 : 0));
}

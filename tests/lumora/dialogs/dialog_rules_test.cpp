// The rules of the clip box, resize and image adjustment dialogs over their working values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/dialog_rules.h"
#include "dialogs/settings.h"
#include "resources/dialog_ids.h"
#include "scoped_state.h"
#include "transforms/dither_colors.h"

namespace {

using testsupport::ScopedValue;

// A fresh FieldValidation reports 0 from both queries, meaning no field is pending. After
// noteChange, takeFieldToCheck hands the field out once. fieldToCheckOnOk keeps reporting it until
// accept clears it.
TEST(FieldValidation, ChecksAChangedFieldOnceAndAFailedOneAgainOnOk) {
    FieldValidation fields;
    EXPECT_EQ(fields.takeFieldToCheck(), 0);
    EXPECT_EQ(fields.fieldToCheckOnOk(), 0);

    fields.noteChange(IDC_CLIP_Y);
    EXPECT_EQ(fields.takeFieldToCheck(), IDC_CLIP_Y);
    // Leaving the field again without a change does not repeat the message.
    EXPECT_EQ(fields.takeFieldToCheck(), 0);
    // It failed, so it is still pending when OK is pressed.
    EXPECT_EQ(fields.fieldToCheckOnOk(), IDC_CLIP_Y);

    fields.accept();
    EXPECT_EQ(fields.fieldToCheckOnOk(), 0);
}

// One selection rectangle and the ClipBoxFromSelection result it should give. ClipBox is filled in
// aggregate order: picture width, picture height, then x, y, width, height of the box.
struct SelectionCase {
    RECT selection;
    ClipBox expected;  // on a 640 x 480 picture
    bool showOrigin;
};

// Cases traced: an empty selection and a zero-width one (left 5, right 5) both give the whole
// picture with no origin shown. {10,20,110,220} gives x 10, y 20 and a size of 110-10 by 220-20.
// {630,10,700,50} is cut at the right edge to a width of 640-630 = 10. A selection wholly outside
// pulls the origin to the last pixel, 639,479, with a 1 x 1 box.
TEST(ClipBoxStart, KeepsTheSelectionInsideThePicture) {
    const SelectionCase cases[] = {
        {{0, 0, 0, 0}, {640, 480, 0, 0, 640, 480}, false},
        {{5, 5, 5, 90}, {640, 480, 0, 0, 640, 480}, false},
        {{10, 20, 110, 220}, {640, 480, 10, 20, 100, 200}, true},
        {{630, 10, 700, 50}, {640, 480, 630, 10, 10, 40}, true},
        {{700, 500, 800, 600}, {640, 480, 639, 479, 1, 1}, true},
    };
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.selection.left << "," << c.selection.top << "," << c.selection.right
                                        << "," << c.selection.bottom);
        ClipBoxStart start = ClipBoxFromSelection(c.selection, 640, 480);
        EXPECT_EQ(start.showOrigin, c.showOrigin);
        // Only the box's position and size are compared; the picture size in the expected box is
        // not checked.
        EXPECT_EQ(start.box.x, c.expected.x);
        EXPECT_EQ(start.box.y, c.expected.y);
        EXPECT_EQ(start.box.width, c.expected.width);
        EXPECT_EQ(start.box.height, c.expected.height);
    }
}

// A box on a 640 x 480 picture, the control id CorrectClipBox should return, and the box it should
// leave.
struct BoundsCase {
    int16_t x, y, width, height;
    int focus;  // 0: inside
    int16_t fixedX, fixedY, fixedWidth, fixedHeight;
};

// Cases traced: 540+100 = 640 and 0+480 = 480 fit exactly, so 0 is returned and nothing moves. x
// 600 with width 100 ends at 700, so x is pulled back to 640-100 = 540. A width of 700 cannot fit
// at any x, so it becomes 640 with x 0. y 400 with height 100 moves to 380. A height of 500
// becomes 480 with y 0.
TEST(ClipBoxBounds, CorrectsOneAxisPerPress) {
    const BoundsCase cases[] = {
        {540, 0, 100, 480, 0, 540, 0, 100, 480},
        {600, 0, 100, 50, IDC_CLIP_X, 540, 0, 100, 50},
        {0, 0, 700, 50, IDC_CLIP_WIDTH, 0, 0, 640, 50},
        {0, 400, 100, 100, IDC_CLIP_Y, 0, 380, 100, 100},
        {0, 10, 100, 500, IDC_CLIP_HEIGHT, 0, 0, 100, 480},
        // Both axes out: the width is mended first, the height on the next press.
        {600, 400, 100, 100, IDC_CLIP_X, 540, 400, 100, 100},
        // Sums beyond 16 bits still count as outside.
        {32767, 0, 32767, 10, IDC_CLIP_WIDTH, 0, 0, 640, 10},
        {0, 30000, 10, 30000, IDC_CLIP_HEIGHT, 0, 0, 10, 480},
    };
    for (const BoundsCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.width << "x" << c.height);
        // The picture size is fixed at 640 x 480 for every case; only the box comes from the case.
        ClipBox box{640, 480, c.x, c.y, c.width, c.height};
        EXPECT_EQ(CorrectClipBox(box), c.focus);
        EXPECT_EQ(box.x, c.fixedX);
        EXPECT_EQ(box.y, c.fixedY);
        EXPECT_EQ(box.width, c.fixedWidth);
        EXPECT_EQ(box.height, c.fixedHeight);
    }
}

// Each field is stored on its own, then the whole box is checked; ClipBoxRect turns position and
// size into edges: right 100+200 = 300, bottom 50+30 = 80.
TEST(ClipBoxBounds, AcceptedBoxBecomesTheSelection) {
    ClipBox box{640, 480, 0, 0, 640, 480};
    ASSERT_TRUE(StoreClipNumber(box, IDC_CLIP_X, 100));
    ASSERT_TRUE(StoreClipNumber(box, IDC_CLIP_Y, 50));
    ASSERT_TRUE(StoreClipNumber(box, IDC_CLIP_WIDTH, 200));
    ASSERT_TRUE(StoreClipNumber(box, IDC_CLIP_HEIGHT, 30));
    ASSERT_EQ(CorrectClipBox(box), 0);
    RECT rect = ClipBoxRect(box);
    EXPECT_EQ(rect.left, 100);
    EXPECT_EQ(rect.top, 50);
    EXPECT_EQ(rect.right, 300);
    EXPECT_EQ(rect.bottom, 80);
}

// Values that do not fit a 16-bit signed side are refused and leave the field as it was. 32767 is
// stored even for x far past a 640-wide picture, since StoreClipNumber checks only the range and
// leaves the bounds to CorrectClipBox.
TEST(ClipBoxBounds, NumbersBeyondTheLargestSideAreRefused) {
    for (UINT value : {32768u, 40000u, 65535u}) {
        ClipBox box{640, 480, 1, 2, 3, 4};
        EXPECT_FALSE(StoreClipNumber(box, IDC_CLIP_WIDTH, value)) << value;
        EXPECT_EQ(box.width, 3) << value;
    }
    ClipBox box{640, 480, 1, 2, 3, 4};
    EXPECT_TRUE(StoreClipNumber(box, IDC_CLIP_X, 32767));
    EXPECT_EQ(box.x, 32767);
}

// One typed entry of the resize dialog and the numbers it leaves.
struct ResizeStep {
    int field;  // IDC_RESIZE_WIDTH, IDC_RESIZE_HEIGHT or IDC_SCALE_FACTOR
    std::string text;
    // accepted is the expected result of the entry; width and height are newWidth and newHeight
    // expected after it.
    bool accepted;
    int16_t width, height;
};

// Applies the steps in order to the same numbers, so each step sees what the earlier ones left. A
// scale-factor step counts as accepted for any outcome but kRefused. Width and height text goes
// through std::stoul first, so their text must be a number or the call throws.
void RunResizeSteps(ResizeNumbers& numbers, const std::vector<ResizeStep>& steps) {
    for (const ResizeStep& step : steps) {
        SCOPED_TRACE(testing::Message() << step.field << " '" << step.text << "'");
        bool accepted = false;
        if (step.field == IDC_SCALE_FACTOR)
            accepted = ApplyScaleFactor(numbers, step.text.c_str()) != FactorOutcome::kRefused;
        else if (step.field == IDC_RESIZE_WIDTH)
            accepted = EnterResizeWidth(numbers, UINT(std::stoul(step.text)));
        else
            accepted = EnterResizeHeight(numbers, UINT(std::stoul(step.text)));
        EXPECT_EQ(accepted, step.accepted);
        EXPECT_EQ(numbers.newWidth, step.width);
        EXPECT_EQ(numbers.newHeight, step.height);
    }
}

// 320 wide gives 320 x 480 / 640 = 240 high. Then 100 high gives 100 x 320 / 240 = 133. Then 266
// wide gives 266 x 100 / 133 = 200. Measured from the first 640 x 480 it would be 199, so the
// proportions come from the last accepted entry.
TEST(ResizeNumbers, KeepAspectFollowsTheLastAcceptedProportions) {
    ResizeNumbers numbers = ResizeStart(640, 480);
    EXPECT_TRUE(numbers.keepAspect);
    RunResizeSteps(numbers, {
                                {IDC_RESIZE_WIDTH, "320", true, 320, 240},
                                {IDC_RESIZE_HEIGHT, "100", true, 133, 100},
                                {IDC_RESIZE_WIDTH, "266", true, 266, 200},
                            });
}

TEST(ResizeNumbers, WithoutKeepAspectTheOtherSideStays) {
    ResizeNumbers numbers = ResizeStart(640, 480);
    numbers.keepAspect = false;
    RunResizeSteps(numbers, {
                                {IDC_RESIZE_WIDTH, "320", true, 320, 480},
                                {IDC_RESIZE_HEIGHT, "100", true, 320, 100},
                            });
}

// Each factor multiplies the numbers left by the previous step: 0.5 gives 320 x 240, then 3 gives
// 960 x 720. Empty text is not refused and changes nothing. 0.333 gives 319.68 and 239.76, kept as
// 319 x 239.
TEST(ResizeNumbers, ScaleFactorsMultiplyTheCurrentNumbers) {
    ResizeNumbers numbers = ResizeStart(640, 480);
    RunResizeSteps(numbers, {
                                {IDC_SCALE_FACTOR, "0.5", true, 320, 240},
                                {IDC_SCALE_FACTOR, "3", true, 960, 720},
                                {IDC_SCALE_FACTOR, "", true, 960, 720},
                                {IDC_SCALE_FACTOR, "0.333", true, 319, 239},
                            });
    // The factor sets the base, so keep-aspect follows the new proportions.
    numbers = ResizeStart(640, 480);
    numbers.keepAspect = false;
    RunResizeSteps(numbers, {
                                {IDC_RESIZE_WIDTH, "480", true, 480, 480},
                                {IDC_SCALE_FACTOR, "2", true, 960, 960},
                            });
    // After factor 2 made 960 x 960, a width of 100 keeps the 1:1 shape and gives 100 high; the
    // start's 640 x 480 would have given 75.
    numbers.keepAspect = true;
    RunResizeSteps(numbers, {{IDC_RESIZE_WIDTH, "100", true, 100, 100}});
}

// Against 640 x 480, factor 0.001 would make sides of 0 and factor 100 sides of 64000 x 48000.
TEST(ResizeNumbers, UnusableSizesAreRefusedAndChangeNothing) {
    const ResizeStep refused[] = {
        {IDC_RESIZE_WIDTH, "0", false, 640, 480},
        {IDC_RESIZE_HEIGHT, "0", false, 640, 480},
        // 1 x 480 / 640 truncates to a height of 0.
        {IDC_RESIZE_WIDTH, "1", false, 640, 480},
        {IDC_RESIZE_WIDTH, "32768", false, 640, 480},
        {IDC_RESIZE_HEIGHT, "65535", false, 640, 480},
        // 30000 x 640 / 480 is a width beyond 32767.
        {IDC_RESIZE_HEIGHT, "30000", false, 640, 480},
        {IDC_SCALE_FACTOR, "0", false, 640, 480},
        {IDC_SCALE_FACTOR, "abc", false, 640, 480},
        {IDC_SCALE_FACTOR, "-1", false, 640, 480},
        {IDC_SCALE_FACTOR, "0.001", false, 640, 480},
        {IDC_SCALE_FACTOR, "100", false, 640, 480},
        {IDC_SCALE_FACTOR, "1e300", false, 640, 480},
    };
    // Each refused step starts from a fresh 640 x 480, and the base must stay at that size too.
    for (const ResizeStep& step : refused) {
        ResizeNumbers numbers = ResizeStart(640, 480);
        RunResizeSteps(numbers, {step});
        EXPECT_EQ(numbers.baseWidth, 640);
        EXPECT_EQ(numbers.baseHeight, 480);
    }
    // The largest side is accepted, and the other side truncates: 32767 x 480 / 640 = 24575.25
    // gives 24575.
    ResizeNumbers numbers = ResizeStart(640, 480);
    RunResizeSteps(numbers, {{IDC_RESIZE_WIDTH, "32767", true, 32767, 24575}});
}

// The first argument decides alone when true; the second gives choice 2 only when the first is
// false; neither gives 0.
TEST(ResizeDither, FirstCheckedChoiceWins) {
    EXPECT_EQ(DitherChoiceFrom(false, false), 0);
    EXPECT_EQ(DitherChoiceFrom(true, false), 1);
    EXPECT_EQ(DitherChoiceFrom(false, true), 2);
    EXPECT_EQ(DitherChoiceFrom(true, true), 1);
}

// Choice 1 takes the VGA or the alternative 16-colour table by AltDitherPalette. Choice 2 takes
// the two black-and-white colours whatever that setting is. Choice 0 gives no table and a count of
// 0.
TEST(ResizeDither, ChoiceNamesTheTargetColours) {
    struct Case {
        int16_t choice;
        int16_t altPalette;
        const RGBQUAD* colors;
        int16_t count;
    };
    const Case cases[] = {
        {0, 0, nullptr, 0},
        {1, 0, VgaDitherColors, 16},
        {1, 1, AltDitherColors, 16},
        {2, 1, BlackWhiteColors, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.choice << " alt " << c.altPalette);
        ScopedValue alt(AltDitherPalette, c.altPalette);
        // Starts at -1 so a case expecting 0 shows that the count was actually written.
        int16_t count = -1;
        EXPECT_EQ(ResizeDitherColors(c.choice, count), c.colors);
        EXPECT_EQ(count, c.count);
    }
}

// Both bounds are exclusive and apply to the magnitude, so negative values inside the range pass.
// Empty text is an outcome of its own. Every non-accepted outcome leaves the value untouched.
TEST(GammaField, MagnitudeStrictlyBetweenATenthAndTen) {
    struct Case {
        const char* text;
        GammaOutcome outcome;
        float value;  // the value afterwards, starting from 1.5
    };
    const Case cases[] = {
        {"", GammaOutcome::kEmpty, 1.5f},
        {"2", GammaOutcome::kAccepted, 2.0f},
        {"9.5", GammaOutcome::kAccepted, 9.5f},
        {"-2.2", GammaOutcome::kAccepted, -2.2f},
        {"0.11", GammaOutcome::kAccepted, 0.11f},
        {"9.99999", GammaOutcome::kAccepted, 9.99999f},
        {"10", GammaOutcome::kRefused, 1.5f},
        {"-10", GammaOutcome::kRefused, 1.5f},
        {"0.1", GammaOutcome::kRefused, 1.5f},
        {"-0.1", GammaOutcome::kRefused, 1.5f},
        {"0", GammaOutcome::kRefused, 1.5f},
        {"abc", GammaOutcome::kRefused, 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        float value = 1.5f;
        EXPECT_EQ(ReadGammaText(c.text, value), c.outcome);
        EXPECT_FLOAT_EQ(value, c.value);
    }
}

// Each member sets one dither setting for the test and restores it afterwards, so a test that
// changes the settings leaves none of it behind. The start is compensated off, shadow on, the
// special palette off, the alternative palette on and the WinVGA dither off.
class DitherBoxesTest : public testing::Test {
protected:
    ScopedValue<int16_t> comp_{CompensatedDither, 0};
    ScopedValue<int16_t> shadow_{ShadowDither, 1};
    ScopedValue<int16_t> special_{WinVGAPalette, 0};
    ScopedValue<int16_t> alt_{AltDitherPalette, 1};
    ScopedValue<int16_t> winVga_{WinVGADither, 0};
};

TEST_F(DitherBoxesTest, WinVgaDitherForcesItsCompanionsAtOnce) {
    WinVGADither = 1;
    DitherBoxes boxes = DitherBoxesFromSettings();
    // The settings change as the dialog opens, whatever it ends with.
    EXPECT_EQ(CompensatedDither, 1);
    EXPECT_EQ(ShadowDither, 0);
    EXPECT_EQ(boxes.compensated, 1);
    EXPECT_EQ(boxes.shadow, 0);
    EXPECT_EQ(boxes.specialPalette, 1);
    EXPECT_EQ(boxes.altPalette, 0);
    EXPECT_FALSE(DitherBoxesEnabled(boxes));
    // Only the working copies of the palettes change.
    EXPECT_EQ(WinVGAPalette, 0);
    EXPECT_EQ(AltDitherPalette, 1);
}

TEST_F(DitherBoxesTest, WithoutWinVgaDitherTheSettingsShowAsTheyAre) {
    DitherBoxes boxes = DitherBoxesFromSettings();
    EXPECT_EQ(boxes.compensated, 0);
    EXPECT_EQ(boxes.shadow, 1);
    EXPECT_EQ(boxes.specialPalette, 0);
    EXPECT_EQ(boxes.altPalette, 1);
    EXPECT_TRUE(DitherBoxesEnabled(boxes));
}

// A default DitherBoxes has both palettes clear; turning one palette on clears the other.
TEST_F(DitherBoxesTest, PalettesExcludeEachOther) {
    DitherBoxes boxes;
    ToggleSpecialPalette(boxes);
    EXPECT_EQ(boxes.specialPalette, 1);
    ToggleAltPalette(boxes);
    EXPECT_EQ(boxes.altPalette, 1);
    EXPECT_EQ(boxes.specialPalette, 0);
    ToggleSpecialPalette(boxes);
    EXPECT_EQ(boxes.specialPalette, 1);
    EXPECT_EQ(boxes.altPalette, 0);
    // Clearing one leaves the other clear.
    ToggleSpecialPalette(boxes);
    EXPECT_EQ(boxes.specialPalette, 0);
    EXPECT_EQ(boxes.altPalette, 0);
}

// Turning the WinVGA dither on forces compensated on, shadow off, the special palette on and the
// alternative palette off. Turning it off forces nothing: the cleared compensated box and the
// special palette stay as they are.
TEST_F(DitherBoxesTest, WinVgaDitherToggleSetsCompanionsOnlyWhenTurnedOn) {
    DitherBoxes boxes{0, 1, 0, 1, 0};
    ToggleWinVgaDither(boxes);
    EXPECT_EQ(boxes.winVgaDither, 1);
    EXPECT_EQ(boxes.compensated, 1);
    EXPECT_EQ(boxes.shadow, 0);
    EXPECT_EQ(boxes.specialPalette, 1);
    EXPECT_EQ(boxes.altPalette, 0);
    EXPECT_FALSE(DitherBoxesEnabled(boxes));

    boxes.compensated = 0;
    ToggleWinVgaDither(boxes);
    EXPECT_EQ(boxes.winVgaDither, 0);
    EXPECT_EQ(boxes.compensated, 0);
    EXPECT_EQ(boxes.specialPalette, 1);
    EXPECT_TRUE(DitherBoxesEnabled(boxes));

    // StoreDitherBoxes copies every box to its setting, including the shadow the earlier toggle
    // cleared.
    StoreDitherBoxes(boxes);
    EXPECT_EQ(CompensatedDither, 0);
    EXPECT_EQ(ShadowDither, 0);
    EXPECT_EQ(WinVGAPalette, 1);
    EXPECT_EQ(AltDitherPalette, 0);
    EXPECT_EQ(WinVGADither, 0);
}

// The mask ORs red 4, green 2 and blue 1, so all three give 7 and none gives 0.
TEST(AdjustChannels, RedGreenBlueAreFourTwoOne) {
    EXPECT_EQ(ChannelMask(true, true, true), 7);
    EXPECT_EQ(ChannelMask(true, false, false), 4);
    EXPECT_EQ(ChannelMask(false, true, false), 2);
    EXPECT_EQ(ChannelMask(false, false, true), 1);
    EXPECT_EQ(ChannelMask(false, false, false), 0);
}

}  // namespace

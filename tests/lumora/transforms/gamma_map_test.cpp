/*
 * Checks that GammaMapColors writes each chosen channel of a colour table through a power curve,
 * from a source table into a destination that may be the same array. The mask picks channels: 4 is
 * red alone, 3 is blue and green. Unchosen channels take the source value, and the destination's
 * reserved byte is never written. A negative gamma behaves as its reciprocal, and zero gives a
 * step.
 */
#include "image/gamma_map.h"

#include <gtest/gtest.h>

#include <vector>

#include "windows.h"

namespace {

std::vector<RGBQUAD> Grays(const std::vector<int>& levels) {
    std::vector<RGBQUAD> v;
    // The reserved byte is 0x77 so that any write to it shows up.
    for (int l : levels) v.push_back(RGBQUAD{BYTE(l), BYTE(l), BYTE(l), 0x77});
    return v;
}

TEST(GammaMapColors, FollowsThePowerCurve) {
    // 2.2 raises to 1/2.2: 255*(128/255)^(1/2.2) ≈ 186. And 1/2.2 raises to 2.2: 255*(128/255)^2.2
    // ≈ 56.
    const std::vector<int> in = {0, 1, 16, 64, 128, 200, 255};
    struct Case {
        float gamma;
        std::vector<int> out;
    } cases[] = {
        {2.2f, {0, 21, 72, 136, 186, 228, 255}},  // lightens
        {1 / 2.2f, {0, 0, 1, 12, 56, 149, 255}},  // darkens
        {-2.2f, {0, 0, 1, 12, 56, 149, 255}},     // a negative gamma is the inverse curve
        {1.0f, {0, 1, 16, 64, 128, 200, 255}},
    };
    for (const auto& c : cases) {
        auto table = Grays(in);
        // Source and destination are the same table, so the mapping is done in place; mask 7
        // covers all channels.
        GammaMapColors(int(table.size()), c.gamma, 7, table.data(), table.data());
        for (size_t i = 0; i < in.size(); ++i) {
            EXPECT_EQ(table[i].rgbRed, c.out[i]) << c.gamma << " at " << in[i];
            EXPECT_EQ(table[i].rgbGreen, c.out[i]);
            EXPECT_EQ(table[i].rgbBlue, c.out[i]);
            EXPECT_EQ(table[i].rgbReserved, 0x77);
        }
    }
}

TEST(GammaMapColors, MapsOnlyTheChosenChannelsIntoTheDestination) {
    auto source = Grays({128});
    std::vector<RGBQUAD> dest = {RGBQUAD{9, 9, 9, 0x55}};
    // Mask 4: red becomes 186, while green and blue are copied unchanged from the source, and the
    // source itself is left alone.
    GammaMapColors(1, 2.2f, 4, source.data(), dest.data());  // red only
    EXPECT_EQ(dest[0].rgbRed, 186);
    EXPECT_EQ(dest[0].rgbGreen, 128);
    EXPECT_EQ(dest[0].rgbBlue, 128);
    EXPECT_EQ(dest[0].rgbReserved, 0x55) << "the destination's reserved byte is not written";
    EXPECT_EQ(source[0].rgbRed, 128);
    GammaMapColors(1, 2.2f, 3, source.data(), dest.data());  // blue and green
    EXPECT_EQ(dest[0].rgbRed, 128);
    EXPECT_EQ(dest[0].rgbBlue, 186);
}

TEST(GammaMapColors, ZeroGammaGivesDefinedValues) {
    // The curve degenerates to a step: below full scale everything goes to 0, full scale stays.
    auto table = Grays({0, 100, 255});
    GammaMapColors(3, 0.0f, 7, table.data(), table.data());
    EXPECT_EQ(table[0].rgbRed, 0);
    EXPECT_EQ(table[1].rgbRed, 0);
    EXPECT_EQ(table[2].rgbRed, 255);
}

}  // namespace

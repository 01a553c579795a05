// Golden pictures: what a test shows, compared with a PNG kept in the source tree.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "test_support.h"

namespace testsupport {

// Which golden pictures a comparison may write besides those LUMORA_UPDATE_GOLDEN=1 asks for.
enum class GoldenWrites {
    kNone,
    kMissing,  // a golden picture that does not exist yet is written from the picture
};

// Compares `picture` with the PNG `golden`. LUMORA_UPDATE_GOLDEN=1 writes a missing or different golden
// picture instead of failing. On a mismatch the picture and a diff picture (the golden one in gray, differing
// pixels in red) are written to TestOutputDir() as NAME.png and NAME-diff.png, NAME being the golden's stem,
// and the failure message names them.
::testing::AssertionResult MatchesGolden(const RgbImage& picture, const std::filesystem::path& golden,
                                         GoldenWrites writes = GoldenWrites::kNone);
// The same for a PNG file, a screenshot; a golden picture written from it is a copy of the file.
::testing::AssertionResult MatchesGolden(const std::filesystem::path& png, const std::filesystem::path& golden,
                                         GoldenWrites writes = GoldenWrites::kNone);

// Where tests leave pictures to look at after a failure: test-output beside the test programs.
std::filesystem::path TestOutputDir();

}  // namespace testsupport

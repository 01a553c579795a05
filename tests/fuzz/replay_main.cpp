// Replays the kept inputs of one fuzz target, built with the target's source and GoogleTest in place of
// libFuzzer: each file of LUMORA_FUZZ_INPUTS is a test named after it. The target makes its own checks and
// aborts on a fault; the sanitizer build adds overruns, leaks and undefined behaviour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<std::string> keptInputs() {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(LUMORA_FUZZ_INPUTS, error))
        if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A test name takes letters, digits and underscores only.
std::string testName(const testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

class KeptInput : public testing::TestWithParam<std::string> {};

TEST_P(KeptInput, RunsClean) {
    std::ifstream file(std::filesystem::path(LUMORA_FUZZ_INPUTS) / GetParam(), std::ios::binary);
    ASSERT_TRUE(file) << GetParam();
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Inputs, KeptInput, testing::ValuesIn(keptInputs()), testName);

}  // namespace

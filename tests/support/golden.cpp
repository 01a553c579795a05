/*
 * Compares a picture with a golden PNG and decides, from LUMORA_UPDATE_GOLDEN and the GoldenWrites
 * choice, whether to pass, to write the golden picture, or to fail. Both public MatchesGolden
 * overloads go through Compare; the file overload decodes the PNG first and hands its path along,
 * so that a golden written from it is a byte copy. DiffPicture builds the gray-and-red map and the
 * count that Compare puts in its failure message. On a failure Compare leaves the picture and the
 * map in TestOutputDir().
 */
#include "golden.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

namespace testsupport {

namespace fs = std::filesystem;

namespace {

// Only a value whose first character is '1' turns updating on; unset, empty or "0" leave it off.
bool UpdateAsked() {
    const char* v = std::getenv("LUMORA_UPDATE_GOLDEN");
    return v && *v == '1';
}

// The golden picture in gray, with every pixel that differs, or lies outside one of the two, in pure red;
// `differing` counts the red ones.
RgbImage DiffPicture(const RgbImage& got, const RgbImage& want, size_t& differing) {
    differing = 0;
    RgbImage diff;
    // The map takes the larger width and the larger height, so a 4x3 golden against a 3x4 picture
    // gives 4x4, with the cells outside either one marked red.
    diff.width = std::max(got.width, want.width);
    diff.height = std::max(got.height, want.height);
    diff.rgb.assign(size_t(diff.width) * size_t(diff.height) * 3, 0);
    for (int y = 0; y < diff.height; ++y) {
        for (int x = 0; x < diff.width; ++x) {
            uint8_t* out = &diff.rgb[(size_t(y) * size_t(diff.width) + size_t(x)) * 3];
            const bool inGot = x < got.width && y < got.height;
            const bool inWant = x < want.width && y < want.height;
            const uint8_t* g = inGot ? &got.rgb[(size_t(y) * size_t(got.width) + size_t(x)) * 3] : nullptr;
            const uint8_t* w = inWant ? &want.rgb[(size_t(y) * size_t(want.width) + size_t(x)) * 3] : nullptr;
            // A pixel is gray only when it lies inside both pictures and all three bytes agree.
            if (g && w && std::equal(g, g + 3, w)) {
                // 64..191: never mistaken for the red marks.
                uint8_t level = uint8_t(64 + (w[0] + w[1] + w[2]) / 6);
                // The level is 64 plus half the golden pixel's mean: white (765 / 6 = 127) gives
                // 191 and black gives 64.
                out[0] = out[1] = out[2] = level;
            } else {
                // Green and blue stay 0 from the assign above, so every mark is exactly (255, 0,
                // 0).
                out[0] = 255;
                ++differing;
            }
        }
    }
    return diff;
}

::testing::AssertionResult Compare(const RgbImage& picture, const std::optional<fs::path>& png,
                                   const fs::path& golden, GoldenWrites writes) {
    RgbImage want;
    const bool exists = fs::exists(golden);
    // A golden file that exists but cannot be decoded fails here, before the update check, so
    // LUMORA_UPDATE_GOLDEN does not replace it.
    if (exists && !ReadPng(golden, want))
        return ::testing::AssertionFailure() << "the golden picture " << golden << " cannot be read";
    size_t differing = 0;
    // The map is built only when there is a golden picture; with none, differing stays 0.
    const RgbImage diff = exists ? DiffPicture(picture, want, differing) : RgbImage{};
    if (exists && differing == 0) return ::testing::AssertionSuccess();

    // The golden is written when an update is asked (for a missing or a differing golden), or when
    // it is missing and kMissing allows it; a matching golden has already returned.
    if (UpdateAsked() || (!exists && writes == GoldenWrites::kMissing)) {
        fs::create_directories(golden.parent_path());
        // With a source file the golden is a copy of its bytes; otherwise the picture is encoded
        // afresh.
        bool written = png ? fs::copy_file(*png, golden, fs::copy_options::overwrite_existing)
                           : WritePng(golden, picture);
        if (written) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the golden picture " << golden << " cannot be written";
    }
    if (!exists)
        return ::testing::AssertionFailure()
               << "no golden picture " << golden << " (LUMORA_UPDATE_GOLDEN=1 writes it)";

    const fs::path dir = TestOutputDir();
    const std::string name = golden.stem().string();
    std::error_code ec;
    // Creating the folder goes through an error code so that it cannot throw; if it fails, the
    // writes below fail and the message says so.
    fs::create_directories(dir, ec);
    const fs::path gotPath = dir / (name + ".png");
    const fs::path diffPath = dir / (name + "-diff.png");
    // The map is written only once the picture has been written.
    const bool kept = WritePng(gotPath, picture) && WritePng(diffPath, diff);
    auto failure = ::testing::AssertionFailure();
    failure << golden.filename().string() << ": " << differing << " pixels differ from " << golden;
    if (picture.width != want.width || picture.height != want.height)
        failure << " (" << picture.width << "x" << picture.height << " against " << want.width << "x"
                << want.height << ")";
    if (kept)
        failure << "; the picture is " << gotPath << ", the differing pixels are red in " << diffPath;
    else
        failure << "; nothing could be written to " << dir;
    return failure;
}

}  // namespace

// The folder lies beside the running executable, found through /proc/self/exe; when that link
// cannot be read, it lies under the current directory.
fs::path TestOutputDir() {
    std::error_code ec;
    fs::path program = fs::read_symlink("/proc/self/exe", ec);
    return (ec ? fs::current_path() : program.parent_path()) / "test-output";
}

::testing::AssertionResult MatchesGolden(const RgbImage& picture, const fs::path& golden, GoldenWrites writes) {
    // No source file is passed, so a golden written from this overload is encoded with WritePng.
    return Compare(picture, std::nullopt, golden, writes);
}

::testing::AssertionResult MatchesGolden(const fs::path& png, const fs::path& golden, GoldenWrites writes) {
    RgbImage picture;
    if (!ReadPng(png, picture)) return ::testing::AssertionFailure() << "cannot read the picture " << png;
    // The path is passed on so that a golden written from it is copied from this file.
    return Compare(picture, png, golden, writes);
}

}  // namespace testsupport

// A fresh platform for each kernel test: its own Windows directory and a drive C: over a temporary folder.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "kernel.h"
#include "platform_control.h"
#include "scoped_state.h"
#include "test_support.h"

namespace kerneltest {

namespace fs = std::filesystem;

class KernelTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::canonical(tmp.path()) / "root";
        windir = fs::canonical(tmp.path()) / "windir";
        fs::create_directories(root);
        fs::create_directories(windir);
        windirEnv.Set(windir.c_str());
        drivesEnv.Set(("C=" + root.string()).c_str());
        PlatformInit();
    }
    void TearDown() override { PlatformSetClock(nullptr); }

    // Writes a file below the root (folders made as needed).
    void MakeFile(const std::string& relative, const std::string& content = "") {
        fs::path p = root / relative;
        fs::create_directories(p.parent_path());
        testsupport::WriteFileBytes(p, std::vector<uint8_t>(content.begin(), content.end()));
    }
    std::string Slurp(const fs::path& p) {
        auto bytes = testsupport::ReadFileBytes(p);
        return std::string(bytes.begin(), bytes.end());
    }

    // The platform's variables start unset; a test may set them, and they are back as they were afterwards.
    testsupport::ScopedEnv windirEnv{"LUMORA_WINDIR", nullptr};
    testsupport::ScopedEnv drivesEnv{"LUMORA_DRIVES", nullptr};
    testsupport::ScopedEnv realModeEnv{"LUMORA_REAL_MODE", nullptr};
    testsupport::ScopedEnv budgetEnv{"LUMORA_MEMORY_BUDGET", nullptr};
    testsupport::ScopedEnv displayEnv{"LUMORA_DISPLAY", nullptr};
    testsupport::TempDir tmp;
    fs::path root;
    fs::path windir;
};

}  // namespace kerneltest

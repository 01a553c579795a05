// A fresh platform for each kernel test: its own Windows directory and a drive C: over a temporary folder.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "kernel.h"
#include "platform_control.h"
#include "test_support.h"

namespace kerneltest {

namespace fs = std::filesystem;

inline void ClearPlatformEnvironment() {
    for (const char* name : {"LUMORA_WINDIR", "LUMORA_DRIVES", "LUMORA_REAL_MODE", "LUMORA_MEMORY_BUDGET",
                             "LUMORA_DISPLAY"})
        ::unsetenv(name);
}

class KernelTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::canonical(tmp.path()) / "root";
        windir = fs::canonical(tmp.path()) / "windir";
        fs::create_directories(root);
        fs::create_directories(windir);
        ClearPlatformEnvironment();
        ::setenv("LUMORA_WINDIR", windir.c_str(), 1);
        ::setenv("LUMORA_DRIVES", ("C=" + root.string()).c_str(), 1);
        PlatformInit();
    }
    void TearDown() override {
        ClearPlatformEnvironment();
        PlatformSetClock(nullptr);
    }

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

    testsupport::TempDir tmp;
    fs::path root;
    fs::path windir;
};

}  // namespace kerneltest

// The profile reader and writer on any file text: every section and key listed and read, then a key
// written and read back.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "kernel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::SetUpPlatform();
    const std::string path = fuzzing::WriteInput("profile", data, size);
    std::vector<char> sections(4096), keys(4096), value(256);
    GetPrivateProfileString(nullptr, nullptr, "", sections.data(), int(sections.size()), path.c_str());
    for (const char* s = sections.data(); *s; s += std::strlen(s) + 1) {
        GetPrivateProfileString(s, nullptr, "", keys.data(), int(keys.size()), path.c_str());
        for (const char* k = keys.data(); *k; k += std::strlen(k) + 1)
            GetPrivateProfileString(s, k, "", value.data(), int(value.size()), path.c_str());
    }
    if (WritePrivateProfileString("Fuzz", "Key", "value", path.c_str())) {
        GetPrivateProfileString("Fuzz", "Key", "", value.data(), int(value.size()), path.c_str());
        // What was just written reads back.
        if (std::strcmp(value.data(), "value") != 0) std::abort();
    }
    return 0;
}

// PCX run-length coding of one plane's line, for the tests and the benchmarks.
#pragma once

#include <cstdint>
#include <vector>

namespace testsupport {

// As encoders code it: runs of up to 63, single bytes below 0xC0 as they are.
inline std::vector<uint8_t> PcxEncodeLine(const std::vector<uint8_t>& line) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < line.size();) {
        size_t n = 1;
        while (i + n < line.size() && n < 63 && line[i + n] == line[i]) ++n;
        if (n == 1 && line[i] < 0xC0) {
            out.push_back(line[i]);
        } else {
            out.push_back(uint8_t(0xC0 | n));
            out.push_back(line[i]);
        }
        i += n;
    }
    return out;
}

}  // namespace testsupport

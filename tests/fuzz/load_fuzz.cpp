// Every format through the converter's load path: read the file, then turn the picture into RGB rows a band at a
// time, as the converter writes them.
#include <string>

#include "fuzz_common.h"
#include "image/dib_to_rgb.h"
#include "image/packed_dib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path;
    HGLOBAL dib = fuzzing::LoadInput("load", data, size, path);
    if (!dib) return 0;
    // Huge pictures are loaded but not converted: a band at a time is the converter's, and it would only cost
    // the run its time.
    if (fuzzing::MorePixelsThan(dib, 1u << 24)) {
        GlobalFree(dib);
        return 0;
    }
    std::string why;
    DibToRgbBands(
        dib, [](int, int) { return true; }, [](const uint8_t*, int) { return true; }, why);
    GlobalFree(dib);
    return 0;
}

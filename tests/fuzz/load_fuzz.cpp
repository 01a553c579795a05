// Every format through the converter's load path: read the file, then turn the picture into RGB rows.
#include <string>

#include "fuzz_common.h"
#include "image/dib_to_rgb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path;
    HGLOBAL dib = fuzzing::LoadInput("load", data, size, path);
    if (!dib) return 0;
    RgbPicture picture;
    std::string why;
    DibToRgb(dib, picture, why);
    GlobalFree(dib);
    return 0;
}

// Load, write as GIF, PCX and BMP, and read each file back: what a writer accepts must read back whole.
#include <cstdlib>
#include <string>

#include "formats/bitmap_file.h"
#include "formats/gif_writer.h"
#include "formats/pcx_writer.h"
#include "fuzz_common.h"

namespace {

void readBack(const std::string& path) {
    HGLOBAL again = LoadImageFile(path.c_str());
    // A file a writer reported written is one our reader takes.
    if (!again) std::abort();
    GlobalFree(again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string in;
    HGLOBAL dib = fuzzing::LoadInput("write-in", data, size, in);
    if (!dib) return 0;
    // Three writers and three reads of a picture of hundreds of megapixels would take the run's whole time.
    if (fuzzing::MorePixelsThan(dib, 1u << 22)) {
        GlobalFree(dib);
        return 0;
    }
    const std::string out = in + ".out";
    if (WriteGifFile(out.c_str(), dib)) readBack(out);
    if (WritePcxFile(out.c_str(), dib)) readBack(out);
    if (WriteBmpFile(out.c_str(), dib)) readBack(out);
    GlobalFree(dib);
    return 0;
}

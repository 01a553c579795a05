// Load, write as GIF, PCX and BMP, and read each file back: what a writer accepts must read back as the same
// picture. Pixels are compared as RGB, the form the converter writes; the writers may change the depth (PCX
// stores 4-bit pictures in 8 bits) and pad the colour table with black (GIF to a power of two, PCX to 256),
// and neither changes what a pixel shows: an index behind the source's table reads as black there too.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "formats/bitmap_file.h"
#include "formats/gif_writer.h"
#include "formats/pcx_writer.h"
#include "fuzz_common.h"
#include "image/dib_to_rgb.h"
#include "image/packed_dib.h"

namespace {

// The stored form of a picture DibToRgb does not convert (run-length rows): header fields that describe the
// pixels, and the pixel bytes themselves.
bool sameStoredPicture(HGLOBAL a, HGLOBAL b) {
    DibView x(a, DibRules{.form = DibForm::kStored});
    DibView y(b, DibRules{.form = DibForm::kStored});
    if (!x || !y) return false;
    const BITMAPINFOHEADER &p = x.header, &q = y.header;
    return p.biWidth == q.biWidth && p.biHeight == q.biHeight && p.biBitCount == q.biBitCount &&
           p.biCompression == q.biCompression && p.biSizeImage == q.biSizeImage &&
           std::memcmp(x.pixels, y.pixels, p.biSizeImage) == 0;
}

bool compressed(HGLOBAL dib) {
    BITMAPINFOHEADER h{};
    return GetDibHeader(dib, &h) && h.biCompression != BI_RGB;
}

// Reads back what a writer reported written and checks it against `source`, the loaded picture's RGB; a
// run-length picture (no `source`) against its stored form. Other pictures without RGB (wider than RGB
// conversion takes) need only read back.
void readBack(const std::string& path, HGLOBAL dib, const RgbPicture* source) {
    HGLOBAL again = LoadImageFile(path.c_str());
    // A file a writer reported written is one our reader takes.
    if (!again) std::abort();
    if (source) {
        RgbPicture back;
        std::string why;
        if (!DibToRgb(again, back, why) || back.width != source->width || back.height != source->height ||
            back.rgb != source->rgb)
            std::abort();
    } else if (compressed(dib) && !sameStoredPicture(dib, again)) {
        std::abort();
    }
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
    RgbPicture rgb;
    std::string why;
    const RgbPicture* source = DibToRgb(dib, rgb, why) ? &rgb : nullptr;
    const std::string out = in + ".out";
    if (WriteGifFile(out.c_str(), dib)) readBack(out, dib, source);
    if (WritePcxFile(out.c_str(), dib)) readBack(out, dib, source);
    if (WriteBmpFile(out.c_str(), dib)) readBack(out, dib, source);
    // Written pictures reach megabytes, and the folder may be memory.
    std::remove(out.c_str());
    GlobalFree(dib);
    return 0;
}

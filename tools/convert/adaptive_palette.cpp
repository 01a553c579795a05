/*
 * Replaces a DIB held in a global memory handle with a palette version of at most `colors` entries
 * made by libimagequant. ReduceToAdaptivePalette unpacks the DIB and gives every pixel an opaque
 * RGBA value, either from its 24-bit samples or through the colour table. It then quantizes,
 * remaps with or without error diffusion, and packs the result as a 1-, 4- or 8-bit picture. The
 * three deleters hand each libimagequant object to its own destroy call, so every early return
 * frees what was made. On failure `why` gets the reason and the function returns before the handle
 * is replaced.
 */
#include "adaptive_palette.h"

#include <libimagequant.h>

#include <memory>
#include <vector>

#include "formats/unpacked_picture.h"

namespace {

struct AttrFree {
    void operator()(liq_attr* a) const { liq_attr_destroy(a); }
};
struct ImageFree {
    void operator()(liq_image* i) const { liq_image_destroy(i); }
};
struct ResultFree {
    void operator()(liq_result* r) const { liq_result_destroy(r); }
};

}  // namespace

bool ReduceToAdaptivePalette(HGLOBAL& dib, int colors, bool diffuse, std::string& why) {
    UnpackedPicture picture;
    if (!UnpackDib(dib, picture, why)) return false;
    const size_t count = size_t(picture.width) * size_t(picture.height);
    std::vector<liq_color> rgba(count);
    for (size_t i = 0; i < count; ++i) {
        if (picture.bits == 24) {
            const BYTE* c = picture.pixels.data() + 3 * i;
            rgba[i] = liq_color{c[0], c[1], c[2], 255};
        } else {
            const RGBQUAD& c = picture.colors[picture.pixels[i]];
            rgba[i] = liq_color{c.rgbRed, c.rgbGreen, c.rgbBlue, 255};
        }
    }
    std::unique_ptr<liq_attr, AttrFree> attr(liq_attr_create());
    // Without diffusion the faster palette search loses little; diffusion needs the finer one to stay close.
    if (!attr || liq_set_max_colors(attr.get(), colors) != LIQ_OK ||
        liq_set_speed(attr.get(), diffuse ? 6 : 8) != LIQ_OK) {
        why = "cannot set up the colour reduction";
        return false;
    }
    std::unique_ptr<liq_image, ImageFree> image(
        liq_image_create_rgba(attr.get(), rgba.data(), picture.width, picture.height, 0));
    liq_result* raw = nullptr;
    if (!image || liq_image_quantize(image.get(), attr.get(), &raw) != LIQ_OK) {
        why = "the colour reduction failed";
        return false;
    }
    std::unique_ptr<liq_result, ResultFree> result(raw);
    liq_set_dithering_level(result.get(), diffuse ? 1.0f : 0.0f);
    UnpackedPicture reduced;
    reduced.width = picture.width;
    reduced.height = picture.height;
    reduced.pixels.resize(count);
    if (liq_write_remapped_image(result.get(), image.get(), reduced.pixels.data(), count) != LIQ_OK) {
        why = "the colour reduction failed";
        return false;
    }
    const liq_palette* palette = liq_get_palette(result.get());
    for (unsigned i = 0; i < palette->count; ++i)
        reduced.colors.push_back(RGBQUAD{palette->entries[i].b, palette->entries[i].g, palette->entries[i].r, 0});
    // The depth is the smallest that indexes the palette: 2 colours take 1 bit, 3 to 16 take 4,
    // and more take 8.
    reduced.bits = palette->count <= 2 ? 1 : palette->count <= 16 ? 4 : 8;
    HGLOBAL packed = PackUnpackedPicture(reduced);
    if (!packed) {
        why = "not enough memory";
        return false;
    }
    // The old DIB is freed only after packing succeeds, so on any failure the caller still holds a
    // valid handle.
    GlobalFree(dib);
    dib = packed;
    return true;
}

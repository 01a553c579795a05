// lumora-convert: reads a picture with Lumora's readers, applies steps to it, and writes a BMP, GIF, PCX or PPM.
//   lumora-convert --info FILE
//   lumora-convert [STEP...] IN OUT      (OUT: *.bmp, *.gif, *.pcx, *.ppm, or - for a PPM on standard output)
// Exit codes: 0 done, 1 the picture could not be read, converted or written, 2 usage.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/settings.h"
#include "formats/bitmap_file.h"
#include "formats/gif_writer.h"
#include "formats/pcx_writer.h"
#include "formats/pixel_source.h"
#include "image/dib_to_rgb.h"
#include "image/packed_dib.h"
#include "image/palettes.h"
#include "output/bitmap_conversions.h"
#include "gdi_control.h"
#include "platform_control.h"
#include "shell/document.h"
#include "transforms/clip.h"
#include "transforms/dither_colors.h"
#include "transforms/orient.h"
#include "transforms/resize.h"
#include "adaptive_palette.h"
#include "batch.h"
#include "picture_files.h"
#include "tool_cli.h"

namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;
// Pictures are limited to 32767 pixels each way.
constexpr long kMaxSide = 32767;

// One change to the picture. It may replace the block; it frees what it replaces.
struct Step {
    std::string name;
    std::function<bool(HGLOBAL& dib, std::string& why)> apply;
};

// An option that adds a step. Steps run in the order their options were given.
struct StepOption {
    const char* name;
    int argumentCount;
    const char* help;
    std::function<bool(const std::vector<std::string>& arguments, Step& step, std::string& why)> make;
};

// What the output options chose; read when the file is written.
enum class OutputFormat { kFromName, kBmp, kGif, kPcx };
struct OutputChoice {
    OutputFormat format = OutputFormat::kFromName;
    PictureFile file = PictureFile::kNone;  // a PNG or netpbm format chosen with --format
    bool keepAspect = false;
    bool strict = false;  // damaged input is written nowhere
};
OutputChoice Output;

// A number made only of digits, within 1 .. max.
bool parseCount(const std::string& text, long max, long& value) {
    if (text.empty() || text.size() > 6) return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    value = std::stol(text);
    return value >= 1 && value <= max;
}

// The picture's header, for steps that look at its size and depth.
BITMAPINFOHEADER headerOf(HGLOBAL dib) {
    BITMAPINFOHEADER h{};
    GetDibHeader(dib, &h);
    return h;
}

// Replaces the picture by a transform's result; 0 means the transform could not run.
bool adopt(HGLOBAL& dib, HGLOBAL result, std::string& why, const char* failure) {
    if (!result) {
        why = failure;
        return false;
    }
    GlobalFree(dib);
    dib = result;
    return true;
}

// ---- Through the display driver ---------------------------------------------------------------------------
// The form a saved bitmap takes, chosen with --format and --bpp: re-captured from a display bitmap, as the
// Save command does when the chosen depth or compression differs from the picture's own.
struct SaveForm {
    bool chosen = false;
    bool formatGiven = false;
    DWORD compression = BI_RGB;
    int bits = 0;  // 0: the picture's own
};
SaveForm Form;

bool makeSaveBits(const std::vector<std::string>& a, Step&, std::string& why) {
    if (a[0] != "1" && a[0] != "4" && a[0] != "8" && a[0] != "24") {
        why = "expected 1, 4, 8 or 24";
        return false;
    }
    Form.bits = std::stoi(a[0]);
    Form.chosen = true;
    return true;
}

// The compression and depth to save with, or false when they do not go together.
bool resolveForm(const BITMAPINFOHEADER& h, DWORD& compression, int& bits, std::string& why) {
    compression = Form.formatGiven ? Form.compression : BI_RGB;
    bits = Form.bits;
    if (!Form.formatGiven && (h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4)) {
        // Without --format an RLE picture stays RLE when the depth allows it.
        int rleBits = h.biCompression == BI_RLE8 ? 8 : 4;
        if (bits == 0 || bits == rleBits) compression = h.biCompression;
    }
    if (bits == 0) bits = compression == BI_RLE8 ? 8 : compression == BI_RLE4 ? 4 : h.biBitCount;
    if ((compression == BI_RLE8 && bits != 8) || (compression == BI_RLE4 && bits != 4)) {
        why = std::string(compression == BI_RLE8 ? "rle8" : "rle4") + " needs --bpp " +
              (compression == BI_RLE8 ? "8" : "4");
        return false;
    }
    return true;
}

// Re-captures the picture from a display bitmap in the given form, the way the program re-captures its
// document: for the length of the call the picture is the document, with its own palette.
bool recapture(HGLOBAL& dib, DWORD compression, int bits, std::string& why) {
    BITMAPINFOHEADER h;
    GetDibHeader(dib, &h);
    DiscardDocument();
    ImageDib = dib;
    DisplayInfo = dib;
    ImageDibCompressed = h.biCompression != BI_RGB;
    ImagePalette = PaletteFromDib(dib);
    ImageLoaded = ImagePalette ? 1 : 0;
    bool ok = RecaptureImageDib(compression, WORD(bits)) != HGLOBAL();
    // The document's picture is the result, or the picture as it was when the display could not convert it.
    dib = ImageDib;
    ImageDib = 0;
    DisplayInfo = 0;
    DiscardDocument();
    if (!ok) why = "the display could not convert the picture";
    return ok;
}

// The save form chosen with --format and --bpp, as the Save command re-captures it.
bool applySaveForm(HGLOBAL& dib, std::string& why) {
    BITMAPINFOHEADER h;
    GetDibHeader(dib, &h);
    DWORD compression;
    int bits;
    if (!resolveForm(h, compression, bits, why)) return false;
    if (compression == h.biCompression && bits == h.biBitCount) return true;
    return recapture(dib, compression, bits, why);
}

// An RLE picture decoded straight into plain rows at its own depth, with its own colour table, so every colour
// stays exact. Pixels the runs leave unset are black: the table's first black entry, or one added behind the
// table. A full table without black gives no block when the runs leave pixels unset: the display driver
// decodes such a picture.
HGLOBAL decodeRle(HGLOBAL dib) {
    DibView v(dib, DibRules{.form = DibForm::kStored});
    if (!v || (v.header.biCompression != BI_RLE8 && v.header.biCompression != BI_RLE4) || v.width <= 0 ||
        v.height <= 0 || v.width > kMaxSide || v.height > kMaxSide)
        return HGLOBAL();
    const int bits = v.header.biCompression == BI_RLE8 ? 8 : 4;
    const UINT colors = ColorCount(&v.header);
    const RGBQUAD* table = v.colors();
    UINT black = 0;
    while (black < colors && (table[black].rgbRed | table[black].rgbGreen | table[black].rgbBlue) != 0) ++black;
    const bool blackKnown = black < (1u << bits);
    const UINT outColors = blackKnown ? std::max<UINT>(colors, UINT(black + 1)) : colors;
    const DWORD stride = RowStride(DWORD(v.width), DWORD(bits));
    const uint64_t pixelBytes = uint64_t(stride) * uint64_t(v.height);
    const uint64_t total = sizeof(BITMAPINFOHEADER) + 4 * uint64_t(outColors) + pixelBytes;
    if (total > 0x7FFFFFFF) return HGLOBAL();
    HGLOBAL out = GlobalAlloc(GMEM_MOVEABLE, DWORD(total));
    auto* p = static_cast<BYTE*>(out ? GlobalLock(out) : nullptr);
    if (!p) {
        if (out) GlobalFree(out);
        return HGLOBAL();
    }
    BITMAPINFOHEADER h = v.header;
    h.biSize = sizeof h;
    h.biBitCount = WORD(bits);
    h.biCompression = BI_RGB;
    h.biSizeImage = DWORD(pixelBytes);
    h.biClrUsed = outColors;
    std::memcpy(p, &h, sizeof h);
    auto* outTable = reinterpret_cast<RGBQUAD*>(p + sizeof h);
    std::memcpy(outTable, table, 4 * size_t(colors));
    if (blackKnown && black == colors) outTable[black] = RGBQUAD{0, 0, 0, 0};
    // A stream that ends early keeps the pixels it set, as the display shows it.
    bool everyPixelSet = false;
    GdiDecodeRle(v.pixels, v.header.biSizeImage, bits, v.width, v.height, BYTE(blackKnown ? black : 0),
                 p + sizeof h + 4 * outColors, stride, everyPixelSet);
    GlobalUnlock(out);
    if (!blackKnown && !everyPixelSet) {
        GlobalFree(out);
        return HGLOBAL();
    }
    return out;
}

// Replaces an RLE picture by its plain rows; false when it is not one that decodes straight.
bool replaceByPlainRows(HGLOBAL& dib) {
    HGLOBAL plain = decodeRle(dib);
    if (!plain) return false;
    GlobalFree(dib);
    dib = plain;
    return true;
}

// Transforms walk rows: an RLE picture is first expanded at its own depth.
bool plainRows(HGLOBAL& dib, std::string& why) {
    BITMAPINFOHEADER h;
    GetDibHeader(dib, &h);
    return h.biCompression == BI_RGB || replaceByPlainRows(dib) || recapture(dib, BI_RGB, h.biBitCount, why);
}

const char* transformFailure(HGLOBAL) { return "not enough memory"; }

bool resizeTo(HGLOBAL& dib, long width, long height, std::string& why) {
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
        why = "the new size " + std::to_string(width) + "x" + std::to_string(height) +
              " is outside 1 to 32767 pixels each way";
        return false;
    }
    if (!plainRows(dib, why)) return false;
    return adopt(dib, ResizeDib(dib, int16_t(width), int16_t(height), nullptr, 0, HDC(), nullptr), why,
                 transformFailure(dib));
}

bool makeResize(const std::vector<std::string>& a, Step& step, std::string& why) {
    const std::string& text = a[0];
    long n = 0, w = 0, h = 0;
    if (text.size() > 1 && (text[0] == 'x' || text[0] == '/')) {
        if (!parseCount(text.substr(1), kMaxSide, n)) {
            why = "expected WxH, xN or /N";
            return false;
        }
        bool divide = text[0] == '/';
        step.apply = [n, divide](HGLOBAL& dib, std::string& why) {
            BITMAPINFOHEADER hd = headerOf(dib);
            long width = divide ? hd.biWidth / n : hd.biWidth * n;
            long height = divide ? hd.biHeight / n : hd.biHeight * n;
            return resizeTo(dib, width, height, why);
        };
        return true;
    }
    size_t x = text.find('x');
    if (x == std::string::npos || !parseCount(text.substr(0, x), kMaxSide, w) ||
        !parseCount(text.substr(x + 1), kMaxSide, h)) {
        why = "expected WxH, xN or /N";
        return false;
    }
    step.apply = [w, h](HGLOBAL& dib, std::string& why) {
        long width = w, height = h;
        if (Output.keepAspect) {
            // Fit inside WxH with the picture's own proportions.
            BITMAPINFOHEADER hd = headerOf(dib);
            long fitted = long(int64_t(width) * hd.biHeight / hd.biWidth);
            if (fitted <= height) height = fitted;
            else width = long(int64_t(height) * hd.biWidth / hd.biHeight);
        }
        return resizeTo(dib, width, height, why);
    };
    return true;
}

// Whether --colors diffuses the error: --dither fs, or --dither none (the default: closer to the picture and
// faster, with a palette of 256 colours little banding shows).
bool DiffuseAdaptive = false;

bool makeColors(const std::vector<std::string>& a, Step& step, std::string& why) {
    long colors = 0;
    if (!parseCount(a[0], 256, colors) || colors < 2) {
        why = "expected a number of colours from 2 to 256";
        return false;
    }
    step.apply = [colors](HGLOBAL& dib, std::string& why) {
        return plainRows(dib, why) && ReduceToAdaptivePalette(dib, int(colors), DiffuseAdaptive, why);
    };
    return true;
}

bool makeDither(const std::vector<std::string>& a, Step& step, std::string& why) {
    if (a[0] == "fs" || a[0] == "none") {
        DiffuseAdaptive = a[0] == "fs";
        return true;
    }
    const RGBQUAD* table = nullptr;
    int16_t count = 16;
    if (a[0] == "vga") table = VgaDitherColors;
    else if (a[0] == "altvga") table = AltDitherColors;
    else if (a[0] == "winvga") table = WinVgaDitherColors;
    else if (a[0] == "mono") table = BlackWhiteColors, count = 2;
    if (!table) {
        why = "expected vga, mono, altvga, winvga, fs or none";
        return false;
    }
    step.apply = [table, count](HGLOBAL& dib, std::string& why) {
        if (!plainRows(dib, why)) return false;
        BITMAPINFOHEADER h = headerOf(dib);
        return adopt(dib, ResizeDib(dib, int16_t(h.biWidth), int16_t(h.biHeight), table, count, HDC(), nullptr),
                     why, transformFailure(dib));
    };
    return true;
}

bool makeCrop(const std::vector<std::string>& a, Step& step, std::string& why) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t comma; (comma = a[0].find(',', start)) != std::string::npos; start = comma + 1)
        parts.push_back(a[0].substr(start, comma - start));
    parts.push_back(a[0].substr(start));
    long v[4] = {};
    bool ok = parts.size() == 4;
    for (size_t i = 0; ok && i < 4; ++i)
        ok = (i < 2 && parts[i] == "0") || parseCount(parts[i], kMaxSide, v[i]);
    if (!ok) {
        why = "expected X,Y,W,H";
        return false;
    }
    if (v[0] + v[2] > kMaxSide || v[1] + v[3] > kMaxSide) {
        why = "the rectangle reaches beyond 32767";
        return false;
    }
    RECT rect{int16_t(v[0]), int16_t(v[1]), int16_t(v[0] + v[2]), int16_t(v[1] + v[3])};
    step.apply = [rect](HGLOBAL& dib, std::string& why) {
        BITMAPINFOHEADER h = headerOf(dib);
        RECT r = rect;
        if (r.left >= h.biWidth || r.top >= h.biHeight) {
            why = "the rectangle lies outside the " + std::to_string(h.biWidth) + "x" + std::to_string(h.biHeight) +
                  " picture";
            return false;
        }
        return plainRows(dib, why) && adopt(dib, ClipDib(dib, &r), why, transformFailure(dib));
    };
    return true;
}

bool makeFormat(const std::vector<std::string>& a, Step&, std::string& why) {
    if (a[0] == "gif") {
        Output.format = OutputFormat::kGif;
    } else if (a[0] == "pcx") {
        Output.format = OutputFormat::kPcx;
    } else if (a[0] == "bmp" || a[0] == "rle4" || a[0] == "rle8") {
        Output.format = OutputFormat::kBmp;
        Form.compression = a[0] == "rle8" ? BI_RLE8 : a[0] == "rle4" ? BI_RLE4 : BI_RGB;
        Form.chosen = Form.formatGiven = true;
    } else if (PictureFile file = PictureFileFromWord(a[0]); file != PictureFile::kNone) {
        Output.file = file;
    } else {
        why = "expected gif, pcx, bmp, rle4, rle8, png, pbm, pgm, pnm or pam";
        return false;
    }
    return true;
}

// RLE pictures become plain rows for the PPM, unset pixels black; those that do not decode straight go
// through the display driver into an RGB bitmap.
bool expandRle(HGLOBAL& dib, std::string& why) {
    BITMAPINFOHEADER h;
    GetDibHeader(dib, &h);
    if (h.biCompression == BI_RGB || replaceByPlainRows(dib)) return true;
    auto* p = static_cast<BYTE*>(GlobalLock(dib));
    HBITMAP rgb = CreateBitmap(int(h.biWidth), int(h.biHeight), 1, 24, nullptr);
    HDC dc = GetDC(HWND());
    bool ok = rgb && SetDIBits(dc, rgb, 0, UINT(h.biHeight), DibPixels(p), reinterpret_cast<BITMAPINFO*>(p),
                               DIB_RGB_COLORS) != 0;
    ReleaseDC(HWND(), dc);
    GlobalUnlock(dib);
    HGLOBAL result = ok ? CaptureDibFromBitmap(rgb, BI_RGB, 24, HPALETTE()) : HGLOBAL();
    if (rgb) DeleteObject(rgb);
    if (!result) {
        why = "the display could not decode the runs";
        return false;
    }
    GlobalFree(dib);
    dib = result;
    return true;
}

// An option whose step changes the picture's plain rows where they lie.
// `transform` is false when it had no memory for its work.
auto inPlace(bool (*transform)(HGLOBAL)) {
    return [transform](const std::vector<std::string>&, Step& step, std::string&) {
        step.apply = [transform](HGLOBAL& dib, std::string& why) {
            if (!plainRows(dib, why)) return false;
            if (transform(dib)) return true;
            why = transformFailure(dib);
            return false;
        };
        return true;
    };
}

const std::vector<StepOption>& stepOptions() {
    static const std::vector<StepOption> options = {
        {"--format", 1, "gif|pcx|bmp|rle4|rle8|png|pbm|pgm|pnm|pam: the output format (else OUT's)", makeFormat},
        {"--bpp", 1, "1|4|8|24: bits per pixel to write, reduced through the display driver", makeSaveBits},
        {"--max-memory", 1, "BYTES[K|M|G]: the memory the conversion may take (default 128M; 0: no limit)",
         [](const std::vector<std::string>& a, Step&, std::string& why) {
             uint64_t bytes = 0;
             if (!PlatformParseByteCount(a[0], bytes)) return why = "expected a size such as 512M", false;
             PlatformSetMemoryBudget(bytes);
             return true;
         }},
        {"--interlace", 0, "write an interlaced GIF",
         [](const std::vector<std::string>&, Step&, std::string&) { return InterlaceGif = 1, true; }},
        {"--resize", 1, "WxH, xN or /N: resize by replicating or dropping pixels", makeResize},
        {"--keep-aspect", 0, "--resize WxH fits the picture inside WxH",
         [](const std::vector<std::string>&, Step&, std::string&) { return Output.keepAspect = true, true; }},
        {"--strict", 0, "write nothing when the input's pixel data is cut short or damaged",
         [](const std::vector<std::string>&, Step&, std::string&) { return Output.strict = true, true; }},
        {"--dither", 1, "vga|mono|altvga|winvga: reduce to 16 colours or black and white; fs|none: how --colors\n"
                        "                         maps pixels (error diffusion, or the nearest colour: the default)", makeDither},
        {"--colors", 1, "N: reduce to the N colours (2 to 256) that best represent the picture", makeColors},
        {"--crop", 1, "X,Y,W,H: keep only this rectangle (clamped to the picture)", makeCrop},
        {"--mirror", 0, "exchange left and right", inPlace(MirrorDib)},
        {"--flip", 0, "exchange top and bottom", inPlace([](HGLOBAL dib) {
             FlipDib(dib);
             return true;
         })},
        {"--rotate", 0, "turn 90 degrees clockwise",
         [](const std::vector<std::string>&, Step& step, std::string&) {
             step.apply = [](HGLOBAL& dib, std::string& why) {
                 return plainRows(dib, why) && adopt(dib, RotateDib(dib), why, transformFailure(dib));
             };
             return true;
         }},
    };
    return options;
}

void printUsage(FILE* to) {
    std::fprintf(to,
                 "usage: lumora-convert --info FILE\n"
                 "       lumora-convert [STEP...] IN OUT\n"
                 "       lumora-convert [STEP...] IN... -o DIR --format FMT [-j N] [--quiet]\n"
                 "       lumora-convert --help | --version\n"
                 "Reads a BMP (Windows or OS/2), GIF, PCX, PNG or netpbm (PBM, PGM, PPM, PAM) file. OUT ending in\n"
                 ".bmp, .gif, .pcx, .png, .pbm, .pgm, .ppm or .pam is written in that format; .pnm chooses PBM,\n"
                 "PGM or PPM by the picture's colours, and .pgm turns colours into their gray. IN - is standard\n"
                 "input; OUT - is standard output, a PPM unless --format chooses another format.\n"
                 "With -o DIR each IN is written into DIR under its own name with FMT's extension, N at a time\n"
                 "(default: one per core); a progress line shows on a terminal unless --quiet; each file that\n"
                 "fails is told on one line, and the status is 1 when any failed.\n");
    if (!stepOptions().empty()) std::fprintf(to, "Steps, applied in the order given:\n");
    for (const StepOption& option : stepOptions()) std::fprintf(to, "  %-22s %s\n", option.name, option.help);
}

constexpr const char* kTool = "lumora-convert";

int usageError(const std::string& message) { return UsageError(kTool, message); }

int failure(const std::string& subject, const std::string& why) {
    // A refusal by the memory limit says which limit and how to raise it.
    std::string hint;
    if (!PlatformTakeRefusedAllocations().empty())
        hint = " (beyond the memory limit of " + std::to_string(PlatformConfig().memoryBudget >> 20) +
               " MB; raise it with --max-memory)";
    std::fprintf(stderr, "%s: %s: %s%s\n", kTool, subject.c_str(), why.c_str(), hint.c_str());
    return kFailed;
}

// The platform takes DOS paths and absolute host paths; relative host paths are made absolute.
std::string hostPath(const std::string& path) {
    return std::filesystem::absolute(std::filesystem::path(path)).lexically_normal().string();
}

bool endsWithNoCase(const std::string& text, const std::string& tail) {
    if (text.size() < tail.size()) return false;
    for (size_t i = 0; i < tail.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - tail.size() + i])) != tail[i]) return false;
    return true;
}

uint32_t crc32(const BYTE* data, size_t size) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

HGLOBAL load(const std::string& path) {
    // The converter has no window to decode onto: GIF pixels are decoded straight into memory.
    DecodeToScreen = 0;
    return LoadImageFile(hostPath(path).c_str());
}

const char* compressionName(DWORD compression) {
    switch (compression) {
        case BI_RGB: return "BI_RGB";
        case BI_RLE8: return "BI_RLE8";
        case BI_RLE4: return "BI_RLE4";
        default: return "unknown";
    }
}

// How the reader got through the pixel data: a picture whose data ended early or broke its format's rules
// is still shown, with what could be read.
const char* decodeResultName(DecodeResult result) {
    switch (result) {
        case DecodeResult::ok: return "complete";
        case DecodeResult::endOfData: return "the file ends early";
        case DecodeResult::badData: return "bad data";
        case DecodeResult::stopped: return "stopped";
    }
    return "unknown";
}

// Says on standard error what was wrong with the pixel data of the picture loaded last and which rows it
// lacks. True when the data was read whole.
bool readWhole(const std::string& in) {
    const DecodeResult result = LastDecodeResult();
    if (result == DecodeResult::ok) return true;
    const MissingRows missing = LastMissingRows();
    std::string why = decodeResultName(result);
    if (missing.count == 1) {
        why += ": row " + std::to_string(missing.first) + " of " + std::to_string(missing.height);
        why += " (0 is the top) is missing";
    } else if (missing.count > 1) {
        why += ": rows " + std::to_string(missing.first) + " to " + std::to_string(missing.first + missing.count - 1);
        why += " of " + std::to_string(missing.height) + " (0 is the top) are missing";
    }
    why += Output.strict ? "; nothing written" : "; the rest is written";
    failure(in, why);
    return false;
}

// A GIF pixel must name an entry of the table the writer makes (2^b entries for a picture of n colours,
// 2^(b-1) < n <= 2^b); an index beyond it would read back as a control code.
bool gifIndexesFit(HGLOBAL dib, std::string& why) {
    BITMAPINFOHEADER h = headerOf(dib);
    if (h.biBitCount > 8) return true;
    const auto* base = static_cast<const BYTE*>(GlobalLock(dib));
    const UINT colours = ColorCount(base);
    UINT entries = 2;
    while (entries < colours) entries *= 2;
    const BYTE* pixels = DibPixels(const_cast<BYTE*>(base));
    const DWORD stride = RowStride(DWORD(h.biWidth), h.biBitCount);
    UINT worst = 0;
    for (LONG y = 0; y < h.biHeight; ++y)
        for (LONG x = 0; x < h.biWidth; ++x) {
            const BYTE* row = pixels + DWORD(y) * stride;
            const UINT bits = h.biBitCount;
            const UINT value = bits == 8 ? row[x] : (row[x * LONG(bits) / 8] >> (8 - bits - (x * LONG(bits)) % 8)) &
                                                        ((1u << bits) - 1);
            worst = std::max(worst, value);
        }
    GlobalUnlock(dib);
    if (colours < 2) {
        why = "a GIF colour table needs 2 colours at least; the picture has " + std::to_string(colours);
        return false;
    }
    if (worst < entries) return true;
    why = "pixel value " + std::to_string(worst) + " is beyond the GIF colour table of " + std::to_string(entries) +
          " entries (the picture has " + std::to_string(colours) + " colours)";
    return false;
}

// `path` is read; `name` is how the user named it.
int showInfo(const std::string& path, const std::string& name) {
    HGLOBAL dib = load(path);
    if (!dib) return failure(name, ImageReadFailure());
    BITMAPINFOHEADER h;
    GetDibHeader(dib, &h);
    const auto* base = static_cast<const BYTE*>(GlobalLock(dib));
    const BYTE* pixels = DibPixels(const_cast<BYTE*>(base));
    std::printf("file: %s\n", name.c_str());
    std::printf("format: %s\n", FileIsGif ? "GIF" : FileIsPcx ? "PCX" : FileIsPng ? "PNG" : FileIsPnm ? "PNM" : "BMP");
    if (!FileIsGif && !FileIsPcx && !FileIsPng && !FileIsPnm) std::printf("rows in file: %s\n", FileRowsTopDown ? "top-down" : "bottom-up");
    std::printf("biSize: %u\n", unsigned(h.biSize));
    std::printf("biWidth: %ld\n", long(h.biWidth));
    std::printf("biHeight: %ld\n", long(h.biHeight));
    std::printf("biPlanes: %u\n", unsigned(h.biPlanes));
    std::printf("biBitCount: %u\n", unsigned(h.biBitCount));
    std::printf("biCompression: %u (%s)\n", unsigned(h.biCompression), compressionName(h.biCompression));
    std::printf("biSizeImage: %u\n", unsigned(h.biSizeImage));
    std::printf("biXPelsPerMeter: %ld\n", long(h.biXPelsPerMeter));
    std::printf("biYPelsPerMeter: %ld\n", long(h.biYPelsPerMeter));
    std::printf("biClrUsed: %u\n", unsigned(h.biClrUsed));
    std::printf("biClrImportant: %u\n", unsigned(h.biClrImportant));
    std::printf("colours: %u\n", unsigned(ColorCount(base)));
    std::printf("pixel data: %u bytes\n", unsigned(h.biSizeImage));
    std::printf("pixel crc32: %08x\n", unsigned(crc32(pixels, h.biSizeImage)));
    std::printf("pixel data read: %s\n", decodeResultName(LastDecodeResult()));
    GlobalUnlock(dib);
    GlobalFree(dib);
    return kDone;
}

// Writes the picture as a binary PPM to `out` (standard output for -) a band of rows at a time. A file is made
// only once the picture is known to convert, and replaces one of that name only once all of it is written, as
// the picture writers do.
int writePpm(HGLOBAL dib, const std::string& in, const std::string& out) {
    const bool toStdout = out == "-";
    HFILE file = HFILE_ERROR;
    size_t rowBytes = 0;
    std::string why;
    NotePictureWriteFailure("");
    auto put = [&](const void* data, size_t bytes) {
        if (toStdout) return std::fwrite(data, 1, bytes, stdout) == bytes;
        constexpr size_t kPiece = 0x8000;
        const auto* p = static_cast<const char*>(data);
        for (size_t done = 0; done < bytes && !OutputBuffer.failed; done += kPiece)
            WriteOutputDirect(p + done, UINT(std::min(kPiece, bytes - done)));
        return !OutputBuffer.failed;
    };
    // The band of RGB rows counts against the memory limit like the picture's own blocks.
    PlatformMemoryReservation band;
    bool refused = false;
    bool ok = DibToRgbBands(
        dib,
        [&](int width, int height) {
            if (!band.Reserve(RgbBandBytes(width, height))) {
                refused = true;
                return false;
            }
            if (!toStdout) {
                OFSTRUCT of;
                file = OpenReplacement(hostPath(out).c_str(), &of);
                if (file == HFILE_ERROR) return false;
                StartOutput(file);
            }
            rowBytes = size_t(width) * 3;
            const std::string head = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
            return put(head.data(), head.size());
        },
        [&](const uint8_t* rgb, int rows) { return put(rgb, rowBytes * size_t(rows)); }, why);
    if (refused) why = "not enough memory";
    if (toStdout) {
        const int err = errno;
        if (!why.empty()) return failure(in, "to PPM: " + why);
        if (!ok || std::fflush(stdout) != 0) return failure("standard output", std::strerror(errno ? errno : err));
        return kDone;
    }
    const bool placed = FinishPictureFile(file, ok && why.empty() ? TRUE : FALSE);
    if (!why.empty()) return failure(in, "to PPM: " + why);
    if (!placed) return failure(out, std::string("cannot write the file: ") + PictureWriteFailure());
    return kDone;
}

// Reads `inPath` (named `in` to the user) and writes OUT, - being standard output.
int convert(const std::string& inPath, const std::string& in, const std::string& out, const std::vector<Step>& steps) {
    OutputFormat format = Output.format;
    if (format == OutputFormat::kFromName) {
        if (endsWithNoCase(out, ".bmp")) format = OutputFormat::kBmp;
        else if (endsWithNoCase(out, ".gif")) format = OutputFormat::kGif;
        else if (endsWithNoCase(out, ".pcx")) format = OutputFormat::kPcx;
    }
    const PictureFile toFile = Output.file != PictureFile::kNone ? Output.file
                               : format == OutputFormat::kFromName ? PictureFileFromName(out)
                                                                    : PictureFile::kNone;
    if (toFile != PictureFile::kNone) format = OutputFormat::kFromName;
    const bool toBmp = format == OutputFormat::kBmp;
    const bool toPpm = toFile == PictureFile::kNone && format == OutputFormat::kFromName &&
                       (out == "-" || endsWithNoCase(out, ".ppm"));
    const bool toGif = format == OutputFormat::kGif;
    const bool toPcx = format == OutputFormat::kPcx;
    if (!toBmp && !toPpm && !toGif && !toPcx && toFile == PictureFile::kNone)
        return usageError("cannot tell the output format of '" + out +
                          "' (use .bmp, .gif, .pcx, .png, .pbm, .pgm, .ppm, .pnm, .pam or -)");
    const bool toStdout = out == "-";
    const std::string outName = toStdout ? "standard output" : out;
    if (!toStdout) {
        std::string reason = WriteReason(out);
        if (!reason.empty()) return failure(out, "cannot write: " + reason);
    }

    HGLOBAL dib = load(inPath);
    if (!dib) return failure(in, ImageReadFailure());
    if (*ImageReadNote()) std::fprintf(stderr, "%s: %s: %s\n", kTool, in.c_str(), ImageReadNote());
    const bool whole = readWhole(in);
    if (!whole && Output.strict) {
        GlobalFree(dib);
        return kFailed;
    }
    for (const Step& step : steps) {
        std::string why;
        if (step.apply && !step.apply(dib, why)) {
            if (dib) GlobalFree(dib);
            return failure(step.name, why);
        }
    }

    if (Form.chosen) {
        std::string why;
        if (!applySaveForm(dib, why)) {
            GlobalFree(dib);
            return failure(in, why);
        }
    }
    if (toGif || toPcx) {
        std::string why;
        if (!plainRows(dib, why)) {
            GlobalFree(dib);
            return failure(in, why);
        }
    }
    if (toPpm || toFile != PictureFile::kNone) {
        std::string why;
        if (!expandRle(dib, why)) {
            GlobalFree(dib);
            return failure(in, why);
        }
    }

    // The writers take file names: standard output gets a temporary file's content.
    TempFile staged;
    if (toStdout && !toPpm && !staged.ok()) {
        GlobalFree(dib);
        return failure(outName, "cannot create a temporary file");
    }
    const std::string target = toStdout ? staged.path() : hostPath(out);
    int result = kDone;
    // A file this run made and could not finish is not left behind.
    std::error_code ignored;
    const bool outExisted = out == "-" || std::filesystem::exists(hostPath(out), ignored);
    BITMAPINFOHEADER h = headerOf(dib);
    if ((toGif || toPcx) && (h.biBitCount > 8 || h.biCompression != BI_RGB)) {
        result = failure(outName, h.biBitCount > 8 ? std::string(toGif ? "GIF" : "PCX") +
                                                         " holds at most 256 colours: reduce the " +
                                                         std::to_string(h.biBitCount) +
                                                         "-bit picture first (--colors 256, --bpp 8, --dither vga or --dither mono)"
                                                   : "RLE pictures cannot be written as GIF or PCX");
    } else if (toFile != PictureFile::kNone) {
        std::string why;
        if (!WritePictureFile(toFile, target, dib, why)) result = failure(outName, why);
    } else if (toGif) {
        std::string why;
        if (!gifIndexesFit(dib, why)) result = failure(outName, why);
        else if (!WriteGifFile(target.c_str(), dib))
            result = failure(outName, std::string("cannot write the GIF file: ") + PictureWriteFailure());
    } else if (toPcx) {
        if (!WritePcxFile(target.c_str(), dib))
            result = failure(outName, std::string("cannot write the PCX file: ") + PictureWriteFailure());
    } else if (toBmp) {
        if (!WriteBmpFile(target.c_str(), dib))
            result = failure(outName, std::string("cannot write the file: ") + PictureWriteFailure());
    } else {
        result = writePpm(dib, in, out);
    }
    if (result == kDone && toStdout && !toPpm && !staged.CopyTo(stdout))
        result = failure(outName, std::strerror(errno));
    if (result != kDone && !outExisted) std::filesystem::remove(hostPath(out), ignored);
    GlobalFree(dib);
    return whole ? result : kFailed;
}

// Converts each input into the folder, named after it with the format's extension.
int convertMany(BatchOptions& batch, const std::string& format, const std::vector<std::string>& files,
                const std::vector<Step>& steps) {
    if (format.empty()) return usageError("-o DIR needs --format FMT to name the outputs");
    if (files.empty()) return usageError("expected input files");
    for (const std::string& file : files)
        if (file == "-") return usageError("standard input cannot be one of many inputs");
    std::error_code error;
    if (!std::filesystem::is_directory(batch.folder, error)) return failure(batch.folder, "not a folder");
    batch.extension = "." + std::string(format == "rle4" || format == "rle8" ? "bmp" : format);
    return RunBatch(batch, files, kTool, [&](const std::string& in, const std::string& out) {
        if (std::string reason = ReadReason(in); !reason.empty()) return failure(in, "cannot open: " + reason);
        return convert(hostPath(in), in, out, steps);
    });
}

}  // namespace

// A file that declares a huge picture is refused quickly instead of taking the machine's memory.
constexpr uint64_t kDefaultMemoryLimit = 128ull << 20;

int main(int argc, char** argv) {
    PlatformInit();
    if (PlatformConfig().memoryBudget == 0 && !std::getenv("LUMORA_MEMORY_BUDGET"))
        PlatformSetMemoryBudget(kDefaultMemoryLimit);
    std::vector<std::string> args(argv + 1, argv + argc);
    bool info = false;
    bool optionsEnd = false;
    std::vector<Step> steps;
    std::vector<std::string> files;
    BatchOptions batch;
    std::string format;  // the last --format word, which names the outputs of many inputs
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnd || arg.size() < 2 || arg[0] != '-') {
            files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnd = true;
        } else if (arg == "-h" || arg == "--help") {
            printUsage(stdout);
            return kDone;
        } else if (arg == "--version") {
            return PrintVersion(kTool);
        } else if (arg == "--info") {
            info = true;
        } else if (std::string batchWhy; TakeBatchOption(args, i, batch, batchWhy)) {
            if (!batchWhy.empty()) return usageError(batchWhy);
        } else {
            if (arg == "--format" && i + 1 < args.size()) format = args[i + 1];
            const StepOption* option = nullptr;
            for (const StepOption& candidate : stepOptions())
                if (arg == candidate.name) option = &candidate;
            if (!option) return usageError("unknown option " + arg);
            if (args.size() - i - 1 < size_t(option->argumentCount)) return usageError(arg + ": missing argument");
            std::vector<std::string> arguments(args.begin() + long(i) + 1,
                                               args.begin() + long(i) + 1 + option->argumentCount);
            i += size_t(option->argumentCount);
            Step step;
            step.name = arg;
            std::string why;
            if (!option->make(arguments, step, why)) return usageError(arg + ": " + why);
            // Options that only choose how the output is written add no step.
            if (step.apply) steps.push_back(std::move(step));
        }
    }
    if (!batch.folder.empty() && !info) return convertMany(batch, format, files, steps);
    if (info && files.size() != 1) return usageError("--info takes exactly one file");
    if (!info && files.size() != 2) return usageError("expected an input and an output file");
    for (const std::string& file : files)
        if (file.empty()) return usageError("an empty file name");
    if (Form.formatGiven && Form.bits && ((Form.compression == BI_RLE8 && Form.bits != 8) ||
                                          (Form.compression == BI_RLE4 && Form.bits != 4)))
        return usageError(std::string("--format ") + (Form.compression == BI_RLE8 ? "rle8 needs --bpp 8" : "rle4 needs --bpp 4"));

    // Standard input is read whole into a file of its own first; a named input must open.
    TempFile stdinCopy;
    std::string inPath = hostPath(files[0] == "-" ? stdinCopy.path() : files[0]);
    const std::string inName = files[0] == "-" ? "standard input" : files[0];
    if (files[0] == "-") {
        if (!stdinCopy.ok() || !stdinCopy.Fill(stdin)) return failure(inName, std::strerror(errno));
    } else if (std::string reason = ReadReason(files[0]); !reason.empty()) {
        return failure(inName, "cannot open: " + reason);
    }
    return info ? showInfo(inPath, inName) : convert(inPath, inName, files[1], steps);
}

// The page printer: a 24-bit page surface, escapes for documents and pages, and a sink for finished pages.
#include <cstring>
#include <cctype>
#include <string>

#include "gdi_core.h"

namespace gdi {

struct PrinterPage {
    Surface page;
    bool information = false;
    bool inDocument = false;
    std::string document;
    int pageNumber = 0;
    ABORTPROC_T abortProc = nullptr;
    RECT bounds{};
};

namespace {

constexpr int kPageWidth = 2400;
constexpr int kPageHeight = 3150;
constexpr int kDpi = 300;

std::function<void(const GdiPrintedPage&)>& sink() {
    static std::function<void(const GdiPrintedPage&)> s;
    return s;
}

void clearPage(PrinterPage& p) {
    if (p.page.data.empty()) return;
    auto* px = reinterpret_cast<uint32_t*>(p.page.data.data());
    std::fill(px, px + size_t(p.page.width) * size_t(p.page.height), 0xFFFFFFu);
}

}  // namespace

Surface* PrinterSurface(DcObj& dc) {
    if (!dc.printer || dc.printer->information) return nullptr;
    PrinterPage& p = *dc.printer;
    // The page is allocated at the first drawing, so a context made only to ask questions costs nothing.
    if (p.page.data.empty()) {
        if (!p.page.allocate(kPageWidth, kPageHeight, 24)) return nullptr;
        clearPage(p);
    }
    return &p.page;
}

int PrinterCaps(DcObj&, int index) {
    switch (index) {
        case DRIVERVERSION: return 0x300;
        case TECHNOLOGY: return DT_RASPRINTER;
        case HORZSIZE: return kPageWidth * 254 / (kDpi * 10);
        case VERTSIZE: return kPageHeight * 254 / (kDpi * 10);
        case HORZRES: return kPageWidth;
        case VERTRES: return kPageHeight;
        case BITSPIXEL: return 24;
        case PLANES: return 1;
        case NUMBRUSHES: return -1;
        case NUMPENS: return -1;
        case NUMFONTS: return 1;
        case NUMCOLORS: return -1;
        case RASTERCAPS: return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
        case ASPECTX:
        case ASPECTY: return kDpi;
        case ASPECTXY: return kDpi * 14 / 10;
        case LOGPIXELSX:
        case LOGPIXELSY: return kDpi;
        default: return 0;
    }
}

void ClosePrinter(DcObj& dc) {
    if (dc.type == DcObj::Type::Printer && dc.printer) dc.printer->inDocument = false;
    dc.printer.reset();
}

}  // namespace gdi

using namespace gdi;

void GdiSetPrinterSink(std::function<void(const GdiPrintedPage&)> s) { sink() = std::move(s); }

static HDC createDeviceContext(LPCSTR driver, bool information) {
    Dsp();
    if (!driver || !*driver) return HDC();
    std::string name(driver);
    for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (name == "DISPLAY") return HDC(NewDc(DcObj::Type::Screen));
    HDC h(NewDc(information ? DcObj::Type::Info : DcObj::Type::Printer));
    if (DcObj* d = FindDc(h)) {
        d->printer = std::make_shared<PrinterPage>();
        d->printer->information = information;
    }
    return h;
}

HDC CreateDC(LPCSTR driver, LPCSTR, LPCSTR, const void*) { return createDeviceContext(driver, false); }
HDC CreateIC(LPCSTR driver, LPCSTR, LPCSTR, const void*) { return createDeviceContext(driver, true); }

int Escape(HDC dc, int escape, int inCount, const void* inData, void* outData) {
    DcObj* d = FindDc(dc);
    if (!d || d->type != DcObj::Type::Printer || !d->printer) return 0;
    PrinterPage& p = *d->printer;
    switch (escape) {
        case QUERYESCSUPPORT: {
            if (!inData || inCount < 2) return 0;
            int16_t which;
            std::memcpy(&which, inData, 2);
            switch (which) {
                case NEWFRAME: case ABORTDOC: case QUERYESCSUPPORT: case SETABORTPROC: case STARTDOC:
                case ENDDOC: case SET_BOUNDS: return 1;
                default: return 0;
            }
        }
        case SETABORTPROC:
            p.abortProc = reinterpret_cast<ABORTPROC_T>(const_cast<void*>(inData));
            return 1;
        case STARTDOC:
            if (p.inDocument) return SP_ERROR;
            p.inDocument = true;
            p.document = inData && inCount > 0 ? std::string(static_cast<const char*>(inData), size_t(inCount)) : "";
            p.pageNumber = 0;
            clearPage(p);
            return 1;
        case NEWFRAME: {
            if (!p.inDocument) return SP_ERROR;
            if (p.abortProc && !p.abortProc(dc, 0)) return SP_ERROR;
            Surface* s = PrinterSurface(*d);
            ++p.pageNumber;
            if (s && sink()) {
                GdiPrintedPage page;
                page.document = p.document;
                page.number = p.pageNumber;
                page.width = s->width;
                page.height = s->height;
                page.rgb.resize(size_t(s->width) * size_t(s->height) * 3);
                for (int y = 0; y < s->height; ++y) {
                    const uint32_t* row = s->row32(y);
                    uint8_t* out = page.rgb.data() + size_t(y) * size_t(s->width) * 3;
                    for (int x = 0; x < s->width; ++x) {
                        out[3 * x] = GetRValue(row[x]);
                        out[3 * x + 1] = GetGValue(row[x]);
                        out[3 * x + 2] = GetBValue(row[x]);
                    }
                }
                sink()(page);
            }
            clearPage(p);
            return 1;
        }
        case ENDDOC:
        case ABORTDOC:
            if (!p.inDocument) return SP_ERROR;
            p.inDocument = false;
            clearPage(p);
            return 1;
        case SET_BOUNDS:
            if (inData && inCount >= int(sizeof(RECT))) std::memcpy(&p.bounds, inData, sizeof(RECT));
            return 1;
        default: return 0;
    }
    (void)outData;
}

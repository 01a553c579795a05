// The page printer: pages drawn on a 24-bit surface at the resolution and paper the printer settings
// (DEVMODE) choose, escapes for documents and pages, and the finished pages written as a PDF file to a
// port that names a file, or handed to a print queue for "CUPS:QUEUE" (and to a sink that tests may set).
#include <cairo-pdf.h>
#include <cairo.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gdi_core.h"
#include "gdi_internal.h"
#include "kernel.h"
#include "platform_control.h"

namespace gdi {

namespace {

constexpr int kDefaultDpi = 300;
constexpr int kLowestDpi = 75;
constexpr int kHighestDpi = 600;
constexpr int kMostCopies = 99;

// Paper sides in thousandths of an inch.
struct Paper {
    int16_t id;
    int width;
    int height;
};
constexpr Paper kPapers[] = {{DMPAPER_LETTER, 8500, 11000}, {DMPAPER_A4, 8268, 11693}};

}  // namespace

// One job on the page printer. The output file is written under a temporary name and takes its own name
// only when the document ends, so a cancelled or failed job leaves no file behind.
struct PrinterPage {
    ~PrinterPage() { abandon(); }

    std::string device;  // the printer's name, shown with what went wrong

    Surface page;
    bool information = false;
    bool inDocument = false;
    bool stopped = false;  // the job ended at a page: its abort procedure said stop or the file failed
    std::string document;
    int pageNumber = 0;
    ABORTPROC_T abortProc = nullptr;
    RECT bounds{};

    int dpi = kDefaultDpi;
    int paperWidth = 0;  // dots
    int paperHeight = 0;
    int margin = 0;  // dots on each side outside the printable area
    int copies = 1;
    std::string outputPath;  // host path of the PDF file, "" when the port names no file
    bool askForFile = false;  // the port "FILE:": the file is named by the user as the document starts
    bool toQueue = false;     // the port "CUPS:QUEUE": the file is made in `spoolFolder` and handed to lp
    std::string queue;        // "" for the print system's default queue
    std::string spoolFolder;  // a folder of this job's own, removed with what it holds when the job ends
    std::string partPath;
    cairo_surface_t* pdf = nullptr;

    int printableWidth() const { return paperWidth - 2 * margin; }
    int printableHeight() const { return paperHeight - 2 * margin; }

    void abandon() {
        if (pdf) {
            cairo_surface_destroy(pdf);
            pdf = nullptr;
            std::remove(partPath.c_str());
        }
        removeSpool();
    }

    void removeSpool() {
        if (spoolFolder.empty()) return;
        std::remove(partPath.c_str());
        std::remove(outputPath.c_str());
        ::rmdir(spoolFolder.c_str());
        spoolFolder.clear();
        outputPath.clear();
    }
};

namespace {

std::function<std::string()>& fileQuery() {
    static std::function<std::string()> q;
    return q;
}

std::function<void(const std::string&, const std::string&)>& failureReport() {
    static std::function<void(const std::string&, const std::string&)> r;
    return r;
}

void reportFailure(const PrinterPage& p, const std::string& text) {
    if (failureReport()) failureReport()(p.device, text);
}

std::function<void(const GdiPrintedPage&)>& sink() {
    static std::function<void(const GdiPrintedPage&)> s;
    return s;
}

void clearPage(PrinterPage& p) {
    if (p.page.data.empty()) return;
    auto* px = reinterpret_cast<uint32_t*>(p.page.data.data());
    std::fill(px, px + size_t(p.page.width) * size_t(p.page.height), 0xFFFFFFu);
}

// The settings a DEVMODE asks for, within what the printer can do.
void applySettings(PrinterPage& p, const DEVMODE* mode) {
    int16_t paper = DMPAPER_LETTER;
    bool landscape = false;
    if (mode) {
        if ((mode->dmFields & DM_PRINTQUALITY) && mode->dmPrintQuality > 0)
            p.dpi = std::clamp<int>(mode->dmPrintQuality, kLowestDpi, kHighestDpi);
        if (mode->dmFields & DM_COPIES) p.copies = std::clamp<int>(mode->dmCopies, 1, kMostCopies);
        if (mode->dmFields & DM_PAPERSIZE) paper = mode->dmPaperSize;
        if (mode->dmFields & DM_ORIENTATION) landscape = mode->dmOrientation == DMORIENT_LANDSCAPE;
    }
    Paper sheet = kPapers[0];
    for (const Paper& candidate : kPapers)
        if (candidate.id == paper) sheet = candidate;
    p.paperWidth = (sheet.width * p.dpi + 500) / 1000;
    p.paperHeight = (sheet.height * p.dpi + 500) / 1000;
    if (landscape) std::swap(p.paperWidth, p.paperHeight);
    p.margin = p.dpi / 4;
}

constexpr char kFilePort[] = "FILE:";
constexpr char kQueuePort[] = "CUPS:";
constexpr size_t kQueuePortLength = sizeof kQueuePort - 1;

// A file path as the host names it: a DOS path through the drive map, a host path as it is.
std::string hostPathOf(const std::string& path) {
    if (path.size() > 1 && path[1] == ':') return PlatformDosToHost(path);
    return path;
}

// A port that names a file: a DOS or host path, not a device such as "LPT1:" or "FILE:".
std::string outputFileOf(LPCSTR port) {
    std::string s = port ? port : "";
    if (s.empty() || s.back() == ':') return "";
    return hostPathOf(s);
}

bool isFilePort(LPCSTR port) { return port && lstrcmpi(port, kFilePort) == 0; }

bool isQueuePort(LPCSTR port) { return port && ::strncasecmp(port, kQueuePort, kQueuePortLength) == 0; }

std::string queueOf(const PrinterPage& p) {
    return p.queue.empty() ? "the default print queue" : "the print queue " + p.queue;
}

// The job's file goes to a folder of its own, so nothing else can take its name.
bool startSpool(PrinterPage& p) {
    const char* folder = std::getenv("TMPDIR");
    std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/lumora-print-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        reportFailure(p, "Cannot print on " + queueOf(p) + ": no folder for the document (" + std::strerror(errno) +
                             ").");
        return false;
    }
    p.spoolFolder = pattern;
    p.outputPath = pattern + "/document.pdf";
    return true;
}

bool sendSpool(PrinterPage& p) {
    std::string why;
    bool ok = SendToPrintQueue({p.queue, p.copies, p.document, p.outputPath}, why);
    if (!ok) reportFailure(p, "Cannot print on " + queueOf(p) + ": " + why);
    p.removeSpool();
    return ok;
}

// What kept the file from being written: the system's reason when cairo failed at writing, else cairo's.
std::string writeFailure(cairo_status_t status, int error) {
    return status == CAIRO_STATUS_WRITE_ERROR && error ? std::strerror(error) : cairo_status_to_string(status);
}

void reportWriteFailure(const PrinterPage& p, const std::string& reason) {
    if (p.toQueue)
        reportFailure(p, "Cannot print on " + queueOf(p) + ": the document cannot be written (" + reason + ").");
    else
        reportFailure(p, "Cannot write the file " + p.outputPath + ": " + reason + ".");
}

bool startPdf(PrinterPage& p) {
    p.partPath = p.outputPath + ".part";
    const double points = 72.0 / p.dpi;
    errno = 0;
    p.pdf = cairo_pdf_surface_create(p.partPath.c_str(), p.paperWidth * points, p.paperHeight * points);
    const cairo_status_t status = cairo_surface_status(p.pdf);
    if (status == CAIRO_STATUS_SUCCESS) return true;
    reportWriteFailure(p, writeFailure(status, errno));
    p.abandon();
    return false;
}

// The printable area as one PDF page per copy, placed inside the margins, a page pixel on a printer dot.
bool writePdfPage(PrinterPage& p, HDC dc, const Surface& s) {
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, s.width, s.height);
    if (const cairo_status_t status = cairo_surface_status(image); status != CAIRO_STATUS_SUCCESS) {
        reportWriteFailure(p, cairo_status_to_string(status));
        cairo_surface_destroy(image);
        return false;
    }
    cairo_surface_flush(image);
    unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    constexpr int kRowsBetweenChecks = 256;
    for (int y = 0; y < s.height; ++y) {
        // The job may be cancelled while the page is being rendered.
        if (y % kRowsBetweenChecks == kRowsBetweenChecks - 1 && p.abortProc && !p.abortProc(dc, 0)) {
            cairo_surface_destroy(image);
            return false;
        }
        const uint32_t* from = s.row32(y);
        auto* to = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
        for (int x = 0; x < s.width; ++x)
            to[x] = (uint32_t(GetRValue(from[x])) << 16) | (uint32_t(GetGValue(from[x])) << 8) | GetBValue(from[x]);
    }
    cairo_surface_mark_dirty(image);
    errno = 0;
    cairo_t* cr = cairo_create(p.pdf);
    bool going = true;
    // A queue makes its own copies.
    const int copies = p.toQueue ? 1 : p.copies;
    for (int copy = 0; copy < copies && going; ++copy) {
        // Each further copy gives the job a chance to be cancelled.
        if (copy > 0 && p.abortProc && !p.abortProc(dc, 0)) {
            going = false;
            break;
        }
        cairo_save(cr);
        const double points = 72.0 / p.dpi;
        cairo_scale(cr, points, points);
        cairo_set_source_surface(cr, image, p.margin, p.margin);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_show_page(cr);
    }
    const cairo_status_t status = cairo_status(cr);
    if (going && status != CAIRO_STATUS_SUCCESS) reportWriteFailure(p, writeFailure(status, errno));
    bool ok = going && status == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_destroy(image);
    return ok;
}

bool finishPdf(PrinterPage& p) {
    errno = 0;
    cairo_surface_finish(p.pdf);
    const cairo_status_t status = cairo_surface_status(p.pdf);
    const int error = errno;
    cairo_surface_destroy(p.pdf);
    p.pdf = nullptr;
    std::string failure;
    if (status != CAIRO_STATUS_SUCCESS) failure = writeFailure(status, error);
    else if (std::rename(p.partPath.c_str(), p.outputPath.c_str()) != 0) failure = std::strerror(errno);
    if (failure.empty()) return true;
    reportWriteFailure(p, failure);
    std::remove(p.partPath.c_str());
    return false;
}

void sendToSink(const PrinterPage& p, const Surface& s) {
    GdiPrintedPage page;
    page.document = p.document;
    page.number = p.pageNumber;
    page.width = s.width;
    page.height = s.height;
    page.rgb.resize(size_t(s.width) * size_t(s.height) * 3);
    for (int y = 0; y < s.height; ++y) {
        const uint32_t* row = s.row32(y);
        uint8_t* out = page.rgb.data() + size_t(y) * size_t(s.width) * 3;
        for (int x = 0; x < s.width; ++x) {
            out[3 * x] = GetRValue(row[x]);
            out[3 * x + 1] = GetGValue(row[x]);
            out[3 * x + 2] = GetBValue(row[x]);
        }
    }
    sink()(page);
}

}  // namespace

Surface* PrinterSurface(DcObj& dc) {
    if (!dc.printer || dc.printer->information) return nullptr;
    PrinterPage& p = *dc.printer;
    // The page is allocated at the first drawing, so a context made only to ask questions costs nothing.
    if (p.page.data.empty()) {
        if (!p.page.allocate(p.printableWidth(), p.printableHeight(), 24)) return nullptr;
        clearPage(p);
    }
    return &p.page;
}

int PrinterCaps(DcObj& dc, int index) {
    const PrinterPage& p = *dc.printer;
    switch (index) {
        case DRIVERVERSION: return 0x300;
        case TECHNOLOGY: return DT_RASPRINTER;
        case HORZSIZE: return p.printableWidth() * 254 / (p.dpi * 10);
        case VERTSIZE: return p.printableHeight() * 254 / (p.dpi * 10);
        case HORZRES: return p.printableWidth();
        case VERTRES: return p.printableHeight();
        case BITSPIXEL: return 24;
        case PLANES: return 1;
        case NUMBRUSHES: return -1;
        case NUMPENS: return -1;
        case NUMFONTS: return 1;
        case NUMCOLORS: return -1;
        case RASTERCAPS: return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
        case ASPECTX:
        case ASPECTY: return p.dpi;
        case ASPECTXY: return p.dpi * 14 / 10;
        case LOGPIXELSX:
        case LOGPIXELSY: return p.dpi;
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
void GdiSetPrintFileQuery(std::function<std::string()> query) { fileQuery() = std::move(query); }
void GdiSetPrintFailureReport(std::function<void(const std::string&, const std::string&)> report) {
    failureReport() = std::move(report);
}

static HDC createDeviceContext(LPCSTR driver, LPCSTR device, LPCSTR port, const void* settings, bool information) {
    Dsp();
    if (!driver || !*driver) return HDC();
    std::string name(driver);
    for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (name == "DISPLAY") return HDC(NewDc(DcObj::Type::Screen));
    // The page printer serves every printer driver name; the context's making loads the driver's module.
    if (!GetModuleHandle(driver)) PlatformRegisterModule(driver, {});
    HDC h(NewDc(information ? DcObj::Type::Info : DcObj::Type::Printer));
    if (DcObj* d = FindDc(h)) {
        d->printer = std::make_shared<PrinterPage>();
        d->printer->information = information;
        d->printer->device = device ? device : "";
        applySettings(*d->printer, static_cast<const DEVMODE*>(settings));
        d->printer->outputPath = outputFileOf(port);
        d->printer->askForFile = isFilePort(port);
        d->printer->toQueue = isQueuePort(port);
        if (d->printer->toQueue) {
            d->printer->queue = port + kQueuePortLength;
            d->printer->outputPath.clear();
        }
    }
    return h;
}

HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR port, const void* settings) {
    return createDeviceContext(driver, device, port, settings, false);
}
HDC CreateIC(LPCSTR driver, LPCSTR device, LPCSTR port, const void* settings) {
    return createDeviceContext(driver, device, port, settings, true);
}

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
            if (p.askForFile) {
                std::string chosen = fileQuery() ? fileQuery()() : "";
                if (chosen.empty()) return SP_ERROR;
                p.outputPath = hostPathOf(chosen);
            }
            if (p.toQueue && !startSpool(p)) return SP_ERROR;
            if (!p.outputPath.empty() && !startPdf(p)) return SP_ERROR;
            p.inDocument = true;
            p.stopped = false;
            p.document = inData && inCount > 0 ? std::string(static_cast<const char*>(inData), size_t(inCount)) : "";
            p.pageNumber = 0;
            clearPage(p);
            return 1;
        case NEWFRAME: {
            if (!p.inDocument) return SP_ERROR;
            Surface* s = PrinterSurface(*d);
            bool going = !p.abortProc || p.abortProc(dc, 0);
            if (going) {
                ++p.pageNumber;
                if (s && sink()) sendToSink(p, *s);
                // A page that could not be drawn for want of memory fails the file rather than leave it blank.
                if (p.pdf && !s) reportWriteFailure(p, "not enough memory for the page");
                going = !p.pdf || (s && writePdfPage(p, dc, *s));
            }
            clearPage(p);
            if (going) return 1;
            // A job stopped by its abort procedure or a failed write ends here, its file removed.
            p.inDocument = false;
            p.stopped = true;
            p.abandon();
            return SP_ERROR;
        }
        case ENDDOC: {
            if (!p.inDocument) return SP_ERROR;
            p.inDocument = false;
            clearPage(p);
            if (p.pdf && !finishPdf(p)) {
                p.removeSpool();
                return SP_ERROR;
            }
            return p.toQueue && !sendSpool(p) ? SP_ERROR : 1;
        }
        case ABORTDOC:
            if (!p.inDocument) return p.stopped ? 1 : SP_ERROR;
            p.inDocument = false;
            p.abandon();
            clearPage(p);
            return 1;
        case SET_BOUNDS:
            if (inData && inCount >= int(sizeof(RECT))) std::memcpy(&p.bounds, inData, sizeof(RECT));
            return 1;
        default: return 0;
    }
    (void)outData;
}

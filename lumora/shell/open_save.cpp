// The Open and Save commands.
#include "open_save.h"

#include <cstring>

#include "control/operation_control.h"
#include "dialogs/file_dialog.h"
#include "document.h"
#include "formats/bitmap_file.h"
#include "formats/gif_writer.h"
#include "formats/pcx_writer.h"
#include "formats/pixel_source.h"
#include "output/bitmap_conversions.h"
#include "shell.h"
#include "slide_show.h"
#include "wait_cursor.h"

namespace {

constexpr const char* kOpenPatterns = "*.BMP; *.RLE; *.GIF; *.PCX";

bool setCurrentFileName(const std::string& name) {
    if (name.empty() || name.size() >= size_t(kFileNameSize)) return false;
    std::memcpy(CurrentFileName, name.c_str(), name.size() + 1);
    return true;
}

}  // namespace

void OpenCurrentFile(HWND window) {
    WaitCursor wait;
    if (OpenDocumentFile(window)) {
        InvalidateRect(window, nullptr, FALSE);
        ReopenEnabled = 1;
    } else {
        ReopenEnabled = 0;
        ImageLoaded = 0;
    }
    // A show goes on after a file that failed to load; a GIF still to be decoded arms it when drawn.
    if (!(FileIsGif && GifDecodePending)) ArmSlideTimer(window);
}

int16_t OpenNamedFile(HWND window, LPCSTR name) {
    AdjustChannels = 7;
    if (!name || !setCurrentFileName(name)) return 0;
    OpenCurrentFile(window);
    return ImageLoaded;
}

void OpenCommand(HWND window) {
    AdjustChannels = 7;
    // A set list or a running show takes the next name instead of asking.
    if (ContinueSlideShow(window)) return;
    int result = RunFileDialog(window, "Select a file to display", MAKELONG(OF_EXIST, kMustExist | kNoFormat),
                               kOpenPatterns, CurrentFileName, nullptr);
    if (!FileDialogList().empty()) {
        StartSlideShow(window, FileDialogList());
        return;
    }
    if (result > 0) OpenCurrentFile(window);
}

int16_t SaveCommand(HWND window) {
    BITMAPINFOHEADER header{};
    if (!ImageLoaded || !GetDibHeader(DisplayInfo, &header)) return 1;
    uint16_t flags = InitialSaveFlags(header, InterlaceGif != 0);
    char name[kFileNameSize] = "";
    std::string offered = NameWithoutExtension(CurrentFileName);
    std::memcpy(name, offered.c_str(), offered.size() + 1);
    if (RunFileDialog(window, "Select File to save image to", MAKELONG(OF_EXIST, kStartEmpty | kSaveMode),
                      kOpenPatterns, name, &flags) == 0)
        return 1;
    SaveForm form = SaveFormFor(flags, header);
    ServeOnePaint();
    if (!RecaptureImageDib(form.compression, form.bits)) {
        MessageAlert("Unable to save the specified file");
        return 0;
    }
    WaitCursor wait;
    bool written = false;
    if (flags & kFormatGif) {
        InterlaceGif = (flags & kFormatInterlace) ? 1 : 0;
        written = WriteGifFile(name, ImageDib) != 0;
        if (!written) MessageAlert("Unable to save GIF File");
    } else if (flags & kFormatPcx) {
        written = WritePcxFile(name, ImageDib) != 0;
        if (!written) MessageAlert("Unable to save PCX File");
    } else {
        written = WriteBmpFile(name, ImageDib) != 0;
        if (!written) MessageAlert("Unable to save the specified file");
    }
    // The picture belongs to the file only once it is written there; after a failure it keeps its name.
    if (written) std::memcpy(CurrentFileName, name, sizeof name);
    if (GetDibHeader(DisplayInfo, &header)) UpdateCaption(window, &header);
    return 1;
}

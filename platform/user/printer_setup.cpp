// The page printer's driver module, PDFPRINT, and its set-up dialog behind the "EXTDEVICEMODE" entry: paper,
// orientation, resolution and copies, handed back as a DEVMODE that CreateDC takes. A job on the port "FILE:"
// asks for its file's name in a small dialog; a job that fails says why in a message box.
#include <cstdio>
#include <cstring>

#include "gdi_internal.h"
#include "kernel.h"
#include "platform_control.h"
#include "wm_internal.h"

namespace {

// The module is registered under this name, and askForFile finds it by the same name to load its
// file dialog.
constexpr char kDriverName[] = "PDFPRINT";
constexpr char kTemplateName[] = "PDFPRINT.SETUP";
constexpr int kLetter = 201;
constexpr int kA4 = 202;
constexpr int kPortrait = 203;
constexpr int kLandscape = 204;
constexpr int kResolution = 205;
constexpr int kCopies = 206;
constexpr int kLowestDpi = 75;
constexpr int kHighestDpi = 600;
constexpr int kMostCopies = 99;

constexpr DWORD kRadio = WS_TABSTOP | BS_AUTORADIOBUTTON;
constexpr DWORD kField = WS_BORDER | WS_TABSTOP | ES_LEFT;
// Each radio pair starts with WS_GROUP, so checking a paper size never unchecks an orientation.
const DialogItemTemplate kItems[] = {
    {"STATIC", "Paper:", -1, SS_LEFT, 6, 4, 84, 8},
    {"BUTTON", "&Letter", kLetter, kRadio | WS_GROUP, 12, 15, 70, 10},
    {"BUTTON", "&A4", kA4, kRadio, 12, 28, 70, 10},
    {"STATIC", "Orientation:", -1, SS_LEFT, 96, 4, 84, 8},
    {"BUTTON", "&Portrait", kPortrait, kRadio | WS_GROUP, 102, 15, 70, 10},
    {"BUTTON", "La&ndscape", kLandscape, kRadio, 102, 28, 70, 10},
    {"STATIC", "&Resolution (dpi):", -1, SS_LEFT, 6, 52, 70, 8},
    {"EDIT", "", kResolution, kField | WS_GROUP, 78, 50, 30, 12},
    {"STATIC", "&Copies:", -1, SS_LEFT, 6, 68, 70, 8},
    {"EDIT", "", kCopies, kField, 78, 66, 30, 12},
    {"BUTTON", "OK", IDOK, WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 130, 50, 50, 14},
    {"BUTTON", "Cancel", IDCANCEL, WS_TABSTOP | BS_PUSHBUTTON, 130, 66, 50, 14},
};
const DialogTemplate kSetupDialog = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 30, 30, 186, 86, "Printer Setup", "Helv", 8,
    kItems, int(sizeof kItems / sizeof kItems[0])};

constexpr char kFileTemplateName[] = "PDFPRINT.FILE";
constexpr int kFileName = 301;
constexpr int kFileNameSize = 128;
const DialogItemTemplate kFileItems[] = {
    {"STATIC", "Output &File Name:", -1, SS_LEFT, 6, 6, 148, 8},
    {"EDIT", "", kFileName, kField | ES_AUTOHSCROLL, 6, 16, 148, 12},
    {"BUTTON", "OK", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 44, 34, 50, 14},
    {"BUTTON", "Cancel", IDCANCEL, WS_TABSTOP | BS_PUSHBUTTON, 104, 34, 50, 14},
};
const DialogTemplate kFileDialog = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 40, 40, 160, 54, "Print To File", "Helv", 8,
    kFileItems, int(sizeof kFileItems / sizeof kFileItems[0])};

// The name typed in the file dialog, kept while it ends.
char ChosenFile[kFileNameSize];

// OK ends the dialog once `accept` takes what it shows (else it stays up), Cancel ends it at once.
BOOL endOnButton(HWND dialog, WPARAM command, bool (*accept)(HWND dialog)) {
    if (command == IDOK) {
        if (accept(dialog)) EndDialog(dialog, IDOK);
        return TRUE;
    }
    if (command == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

// An empty name is no file: the dialog stays until one is typed or Cancel is pressed.
bool acceptFileName(HWND dialog) {
    // The name is cut to kFileNameSize - 1 characters plus its terminator.
    GetDlgItemText(dialog, kFileName, ChosenFile, kFileNameSize);
    if (!ChosenFile[0]) MessageBeep(0);
    return ChosenFile[0] != 0;
}

BOOL fileProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) return TRUE;
    return message == WM_COMMAND ? endOnButton(dialog, wParam, acceptFileName) : FALSE;
}

// Returns an empty string when the dialog is cancelled. ChosenFile is cleared first so that an
// earlier name cannot leak through.
std::string askForFile() {
    ChosenFile[0] = 0;
    HINSTANCE driver = GetModuleHandle(kDriverName);
    if (DialogBox(driver, kFileTemplateName, GetActiveWindow(), fileProc) != IDOK) return "";
    return ChosenFile;
}

// The settings of a printer that was never set up: Letter, portrait, 300 dpi, one copy.
DEVMODE defaults(LPCSTR device) {
    DEVMODE m{};
    std::snprintf(m.dmDeviceName, sizeof m.dmDeviceName, "%s", device ? device : "");
    m.dmSpecVersion = 0x300;
    m.dmDriverVersion = 0x100;
    m.dmSize = sizeof m;
    m.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_PRINTQUALITY;
    m.dmOrientation = DMORIENT_PORTRAIT;
    m.dmPaperSize = DMPAPER_LETTER;
    m.dmCopies = 1;
    m.dmPrintQuality = 300;
    return m;
}

// Only the fields flagged in `from.dmFields` are copied; the device name always stays as
// `defaults` set it.
void merge(DEVMODE& into, const DEVMODE& from) {
    if (from.dmFields & DM_ORIENTATION) into.dmOrientation = from.dmOrientation;
    if (from.dmFields & DM_PAPERSIZE) into.dmPaperSize = from.dmPaperSize;
    if (from.dmFields & DM_COPIES) into.dmCopies = from.dmCopies;
    if (from.dmFields & DM_PRINTQUALITY) into.dmPrintQuality = from.dmPrintQuality;
}

// The settings the dialog shows and changes.
DEVMODE* Editing = nullptr;
const char* Caption = nullptr;

// A number out of range keeps the dialog up with the field to mend.
bool acceptSettings(HWND dialog) {
    BOOL dpiRead = FALSE, copiesRead = FALSE;
    UINT dpi = GetDlgItemInt(dialog, kResolution, &dpiRead, FALSE);
    UINT copies = GetDlgItemInt(dialog, kCopies, &copiesRead, FALSE);
    // Resolution is checked before copies. For example, a dpi of 50 focuses the resolution field
    // even if copies is also wrong. An unreadable field counts as wrong.
    int wrong = !dpiRead || dpi < kLowestDpi || dpi > kHighestDpi   ? kResolution
                : !copiesRead || copies < 1 || copies > kMostCopies ? kCopies
                                                                     : 0;
    if (wrong) {
        MessageBeep(0);
        SetFocus(GetDlgItem(dialog, wrong));
        // Selecting 0..0x7FFF highlights the whole field, so typing replaces the bad number.
        SendDlgItemMessage(dialog, wrong, EM_SETSEL, 0, MAKELONG(0, 0x7FFF));
        return false;
    }
    // Nothing is written until both numbers pass. A refused OK therefore leaves the edited copy as
    // it was.
    Editing->dmPaperSize = IsDlgButtonChecked(dialog, kA4) ? DMPAPER_A4 : DMPAPER_LETTER;
    Editing->dmOrientation = IsDlgButtonChecked(dialog, kLandscape) ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    Editing->dmPrintQuality = int16_t(dpi);
    Editing->dmCopies = int16_t(copies);
    return true;
}

BOOL setupProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            SetWindowText(dialog, Caption);
            CheckRadioButton(dialog, kLetter, kA4, Editing->dmPaperSize == DMPAPER_A4 ? kA4 : kLetter);
            CheckRadioButton(dialog, kPortrait, kLandscape,
                             Editing->dmOrientation == DMORIENT_LANDSCAPE ? kLandscape : kPortrait);
            SetDlgItemInt(dialog, kResolution, UINT(Editing->dmPrintQuality), FALSE);
            SetDlgItemInt(dialog, kCopies, UINT(Editing->dmCopies), FALSE);
            return TRUE;
        case WM_COMMAND: return endOnButton(dialog, wParam, acceptSettings);
        default: return FALSE;
    }
}

// With a mode of 0 and no output, only the DEVMODE size is reported. Every call otherwise starts
// from the defaults, and input counts only with DM_MODIFY. The dialog edits a copy that replaces
// the settings only on OK. The output is written only with DM_COPY. The result is the dialog's
// IDOK or IDCANCEL, or IDOK without a prompt.
int extDeviceMode(HWND window, HINSTANCE driver, DEVMODE* output, LPCSTR device, LPCSTR port, const DEVMODE* input,
                  LPCSTR, WORD mode) {
    if (!output && mode == 0) return int(sizeof(DEVMODE));
    DEVMODE settings = defaults(device);
    if ((mode & DM_MODIFY) && input) merge(settings, *input);
    int result = IDOK;
    if (mode & DM_PROMPT) {
        char caption[96];
        // The caption reads "<device> on <port>", and snprintf cuts it to fit 96 bytes.
        std::snprintf(caption, sizeof caption, "%s on %s", device ? device : "", port ? port : "");
        DEVMODE edited = settings;
        Editing = &edited;
        Caption = caption;
        result = DialogBox(driver, kTemplateName, window, setupProc);
        Editing = nullptr;
        Caption = nullptr;
        if (result == IDOK) settings = edited;
    }
    if ((mode & DM_COPY) && output) *output = settings;
    return result;
}

}  // namespace

namespace wm {

// The templates are registered under the names DialogBox later looks up. The file-name query and
// failure report are handed to GDI. extDeviceMode is exposed as the module's "EXTDEVICEMODE"
// entry.
void RegisterPrinterDriver() {
    RegisterDialogResource(kTemplateName, &kSetupDialog);
    RegisterDialogResource(kFileTemplateName, &kFileDialog);
    GdiSetPrintFileQuery(askForFile);
    GdiSetPrintFailureReport([](const std::string& printer, const std::string& text) {
        MessageBox(GetActiveWindow(), text.c_str(), printer.c_str(), MB_OK | MB_ICONEXCLAMATION);
    });
    PlatformRegisterModule(kDriverName, {{"EXTDEVICEMODE", reinterpret_cast<FARPROC>(&extDeviceMode)}});
}

}  // namespace wm

// The file dialog's procedure: the two lists over the current directory, the name field and the format part.
#include "file_dialog.h"

#include <algorithm>
#include <cstring>

#include "dialog_procedures.h"
#include "resources/dialog_ids.h"

namespace {

constexpr uint16_t kFileFormats[] = {kFormatRle4, kFormatRle8, kFormatBmp, kFormatGif, kFormatPcx};
constexpr uint16_t kDepths[] = {kFormat1Bit, kFormat4Bits, kFormat8Bits, kFormat24Bits};
constexpr UINT kDirectoriesAndDrives = DDL_EXCLUSIVE | DDL_DRIVES | DDL_DIRECTORY;

// One dialog at a time: what it works on while it runs.
struct FileDialogRun {
    std::string title;
    UINT openMode = OF_EXIST;
    UINT flags = 0;
    uint16_t formatFlags = 0;
    std::string path;      // the name being worked on; the chosen name at the end
    std::string patterns;  // the current pattern list
    std::vector<std::string> chosen;
};
FileDialogRun run;
std::vector<std::string> chosenTogether;

std::string controlText(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    std::string text(size_t(SendMessage(control, WM_GETTEXTLENGTH, 0, 0)) + 1, '\0');
    GetWindowText(control, text.data(), int(text.size()));
    text.resize(std::strlen(text.c_str()));
    return text;
}

std::string listText(HWND dialog, int id, int index) {
    LRESULT length = SendDlgItemMessage(dialog, id, LB_GETTEXTLEN, WPARAM(index), 0);
    if (length < 0) return "";
    std::string text(size_t(length) + 1, '\0');
    SendDlgItemMessage(dialog, id, LB_GETTEXT, WPARAM(index), PtrToLParam(text.data()));
    text.resize(std::strlen(text.c_str()));
    return text;
}

void enableControl(HWND dialog, int id, bool enable) { EnableWindow(GetDlgItem(dialog, id), enable ? TRUE : FALSE); }

// The dialog's window reaches from its top-left corner to the bottom-right corner of `marker`.
void sizeToMarker(HWND dialog, int marker) {
    RECT frame, corner;
    GetWindowRect(dialog, &frame);
    GetWindowRect(GetDlgItem(dialog, marker), &corner);
    SetWindowPos(dialog, HWND(), 0, 0, corner.right - frame.left, corner.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The part that comes into view is drawn whole, the controls in it included.
    InvalidateRect(dialog, nullptr, TRUE);
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        InvalidateRect(child, nullptr, TRUE);
}

void enableFileFormats(HWND dialog, bool enable) {
    for (uint16_t format : kFileFormats) enableControl(dialog, FormatControlId(format), enable);
}

// Enters the directory of `text` and lists its subdirectories and drives and the files its patterns
// match. False, with nothing changed, when the directory cannot be entered.
bool fillLists(HWND dialog, const std::string& text, std::string& patterns) {
    PatternText split = SplitPatternText(text);
    std::string directory = split.directory;
    directory.resize(directory.size() + 4);  // DlgDirList writes its pattern part back here
    if (!DlgDirList(dialog, directory.data(), IDC_DIR_LIST, IDC_DIR_NAME, kDirectoriesAndDrives)) return false;
    HWND files = GetDlgItem(dialog, IDC_FILE_LIST);
    SendMessage(files, LB_RESETCONTENT, 0, 0);
    SendMessage(files, WM_SETREDRAW, FALSE, 0);
    for (const std::string& pattern : SplitPatterns(split.patterns))
        SendMessage(files, LB_DIR, 0, PtrToLParam(pattern.c_str()));
    SendMessage(files, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(files, nullptr, TRUE);
    patterns = split.patterns;
    return true;
}

// The name field as it stands after opening or after a pattern: empty with kStartEmpty, else the patterns.
void showPatternsInField(HWND dialog) {
    SetDlgItemText(dialog, IDC_FILE_NAME, (run.flags & kStartEmpty) ? "" : run.patterns.c_str());
    SendDlgItemMessage(dialog, IDC_FILE_NAME, EM_SETSEL, 0, MAKELONG(0, 0x7FFF));
}

// A drive ("P:"), a directory or both made current; false when that cannot be done.
bool enterDirectory(HWND dialog, const std::string& text) {
    if (text.empty() || HasWildcard(text) || text.find(',') != std::string::npos) return false;
    std::string spec = text + (text.back() == ':' ? "*.*" : "\\*.*");
    return DlgDirList(dialog, spec.data(), 0, 0, 0) != 0;
}

uint16_t checkedFormatFlags(HWND dialog) {
    uint16_t flags = 0;
    for (int b = 0; b < 16; ++b) {
        uint16_t bit = uint16_t(1u << b);
        if (GetDlgItem(dialog, FormatControlId(bit)) && IsDlgButtonChecked(dialog, FormatControlId(bit))) flags |= bit;
    }
    return flags;
}

void initDialog(HWND dialog) {
    if (!run.title.empty()) SetWindowText(dialog, run.title.c_str());
    if (run.flags & kSaveMode) SetDlgItemText(dialog, IDOK, "&Save");
    if (run.flags & kOpenButton) SetDlgItemText(dialog, IDOK, "&Open");
    if (run.flags & kNoFormat) enableControl(dialog, IDC_FORMAT_MORE, false);
    enableFileFormats(dialog, false);
    enableControl(dialog, FormatControlId(kFormatInterlace), false);
    // The markers only mark the corners of the two forms.
    ShowWindow(GetDlgItem(dialog, IDC_NARROW_CORNER), SW_HIDE);
    ShowWindow(GetDlgItem(dialog, IDC_WIDE_CORNER), SW_HIDE);
    sizeToMarker(dialog, IDC_NARROW_CORNER);
    std::string patterns;
    if (fillLists(dialog, run.patterns, patterns)) run.patterns = patterns;
    if ((run.flags & kSaveMode) && !run.path.empty()) {
        SetDlgItemText(dialog, IDC_FILE_NAME, run.path.c_str());
        SendDlgItemMessage(dialog, IDC_FILE_LIST, LB_SELECTSTRING, WPARAM(-1), PtrToLParam(run.path.c_str()));
        SendDlgItemMessage(dialog, IDC_FILE_NAME, EM_SETSEL, 0, MAKELONG(0, 0x7FFF));
    } else {
        showPatternsInField(dialog);
    }
    for (int b = 0; b < 16; ++b) {
        uint16_t bit = uint16_t(1u << b);
        if (GetDlgItem(dialog, FormatControlId(bit))) CheckDlgButton(dialog, FormatControlId(bit), (run.formatFlags & bit) ? 1 : 0);
    }
}

// A file format chosen: its depths usable, a checked depth it does not allow moved to the one it takes.
void applyFormat(HWND dialog, uint16_t format) {
    uint16_t allowed = AllowedDepths(format);
    for (uint16_t depth : kDepths) {
        bool usable = (allowed & depth) != 0;
        enableControl(dialog, FormatControlId(depth), usable);
        if (!usable && IsDlgButtonChecked(dialog, FormatControlId(depth))) {
            CheckDlgButton(dialog, FormatControlId(depth), 0);
            CheckDlgButton(dialog, FormatControlId(ReplacementDepth(format)), 1);
        }
    }
    enableControl(dialog, FormatControlId(kFormatInterlace), format == kFormatGif);
}

void toggleFormatPart(HWND dialog) {
    RECT frame, corner;
    GetWindowRect(dialog, &frame);
    GetWindowRect(GetDlgItem(dialog, IDC_WIDE_CORNER), &corner);
    if (corner.right > frame.right || corner.bottom > frame.bottom) {
        sizeToMarker(dialog, IDC_WIDE_CORNER);
        enableFileFormats(dialog, true);
        for (uint16_t format : kFileFormats)
            if (IsDlgButtonChecked(dialog, FormatControlId(format)))
                PostMessage(dialog, WM_COMMAND, WPARAM(FormatControlId(format)), 0);
    } else {
        sizeToMarker(dialog, IDC_NARROW_CORNER);
        enableFileFormats(dialog, false);
    }
}

// The selected files, joined by ","; one at most in save mode.
void takeFileSelection(HWND dialog) {
    int count = int(SendDlgItemMessage(dialog, IDC_FILE_LIST, LB_GETSELCOUNT, 0, 0));
    if (count <= 0) return;
    if (run.flags & kSaveMode) count = 1;
    std::vector<int> items(static_cast<size_t>(count));
    count = int(SendDlgItemMessage(dialog, IDC_FILE_LIST, LB_GETSELITEMS, WPARAM(count), PtrToLParam(items.data())));
    std::string joined;
    for (int i = 0; i < count; ++i) {
        if (i) joined += ',';
        joined += listText(dialog, IDC_FILE_LIST, items[size_t(i)]);
    }
    run.path = joined;
    SetDlgItemText(dialog, IDC_FILE_NAME, joined.c_str());
}

void takeDirectorySelection(HWND dialog) {
    int index = int(SendDlgItemMessage(dialog, IDC_DIR_LIST, LB_GETCURSEL, 0, 0));
    if (index < 0) return;
    // DlgDirSelect writes the entry without a size: room for the whole entry and what it adds.
    std::string selected(listText(dialog, IDC_DIR_LIST, index).size() + 4, '\0');
    DlgDirSelect(dialog, selected.data(), IDC_DIR_LIST);
    selected.resize(std::strlen(selected.c_str()));
    run.path = DirectoryEntryName(selected);
    SetDlgItemText(dialog, IDC_FILE_NAME, run.path.c_str());
}

void accept(HWND dialog) {
    if (!IsWindowEnabled(GetDlgItem(dialog, IDOK))) return;
    std::string text = TrimTrailingSlash(controlText(dialog, IDC_FILE_NAME));
    if (enterDirectory(dialog, text)) text = run.patterns;
    if (HasWildcard(text)) {
        std::string patterns;
        if (!fillLists(dialog, text, patterns)) {
            MessageBeep(0);
            return;
        }
        run.patterns = patterns;
        showPatternsInField(dialog);
        // The next pattern or name is typed over the field's text.
        PostMessage(dialog, WM_NEXTDLGCTL, GetDlgItem(dialog, IDC_FILE_NAME).value, 1);
        return;
    }
    run.formatFlags = checkedFormatFlags(dialog);
    if (text.find(',') != std::string::npos) {
        // Full paths, so the names still hold when another directory becomes current.
        for (const std::string& name : SplitNameList(text)) {
            OFSTRUCT parsed;
            bool full = OpenFile(name.c_str(), &parsed, OF_PARSE) != HFILE_ERROR;
            run.chosen.push_back(full ? FullPathKeepingName(parsed.szPathName, name) : name);
        }
        EndDialog(dialog, 0);
        return;
    }
    std::string name = NameWithExtension(text, run.formatFlags);
    OFSTRUCT parsed;
    // A name whose full path the system cannot hold names no file it could open or create.
    if (OpenFile(name.c_str(), &parsed, OF_PARSE) == HFILE_ERROR) {
        MessageBeep(0);
        return;
    }
    run.path = FullPathKeepingName(parsed.szPathName, name);
    OFSTRUCT of;
    HFILE result = OpenFile(name.c_str(), &of, run.openMode);
    if (result != HFILE_ERROR) {
        if ((run.flags & kSaveMode) &&
            MessageBox(HWND(), "Overwrite Existing File", "File Exists", MB_OKCANCEL | MB_ICONQUESTION) == IDCANCEL)
            return;
        if (result != 1 && !(run.openMode & (OF_EXIST | OF_DELETE | OF_PARSE))) _lclose(result);
        EndDialog(dialog, result == 0 ? 1 : int(result));
        return;
    }
    if (run.flags & kMustExist) {
        MessageBeep(0);
        return;
    }
    EndDialog(dialog, -1);
}

}  // namespace

namespace exported {

BOOL DLGFNOPEN(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        initDialog(dialog);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    int id = int(wParam);
    UINT code = HIWORD(DWORD(lParam));
    switch (id) {
        case IDOK: accept(dialog); break;
        case IDCANCEL:
            run.chosen.clear();
            EndDialog(dialog, 0);
            break;
        case IDC_FILE_NAME:
            if (code == EN_CHANGE) enableControl(dialog, IDOK, !controlText(dialog, IDC_FILE_NAME).empty());
            break;
        case IDC_FILE_LIST:
        case IDC_DIR_LIST:
            if (code == LBN_DBLCLK) PostMessage(dialog, WM_COMMAND, IDOK, 0);
            else if (code == LBN_SELCHANGE && id == IDC_FILE_LIST) takeFileSelection(dialog);
            else if (code == LBN_SELCHANGE) takeDirectorySelection(dialog);
            break;
        case IDC_FORMAT_MORE: toggleFormatPart(dialog); break;
        default:
            for (uint16_t format : kFileFormats)
                if (id == FormatControlId(format)) applyFormat(dialog, format);
            break;
    }
    return FALSE;
}

}  // namespace exported

int RunFileDialog(HWND owner, LPCSTR title, DWORD mode, LPCSTR patterns, char (&path)[kFileNameSize],
                  uint16_t* formatFlags) {
    static uint16_t privateFlags = kFormatGif | kFormat8Bits;
    run = FileDialogRun{};
    run.title = title ? title : "";
    run.openMode = LOWORD(mode);
    run.flags = HIWORD(mode);
    run.formatFlags = formatFlags ? *formatFlags : privateFlags;
    run.path = path;
    run.patterns = patterns ? patterns : "";
    int result = RunDialog("DLGOPENBOX", owner, exported::DLGFNOPEN);
    chosenTogether = std::move(run.chosen);
    if (result != 0) {
        size_t length = std::min(run.path.size(), size_t(kFileNameSize - 1));
        std::memcpy(path, run.path.c_str(), length);
        path[length] = 0;
        if (formatFlags) *formatFlags = run.formatFlags;
        else privateFlags = run.formatFlags;
    }
    return result;
}

const std::vector<std::string>& FileDialogList() { return chosenTogether; }

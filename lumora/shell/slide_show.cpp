// The slide show: the files of a list shown one after the other.
#include "slide_show.h"

#include <algorithm>
#include <cstring>

#include "dialogs/settings.h"
#include "formats/bitmap_file.h"
#include "open_save.h"
#include "resources/command_ids.h"
#include "shell.h"

int16_t FileListRemaining;
int16_t FileListTotal;
UINT SlideTimerId;
DWORD SlideDeadline;

namespace {

std::vector<std::string> fileList;
size_t fileListCursor;

struct {
    HWND window;
    UINT message;
    WPARAM wParam;
} slideTarget;

TIMERPROC tickInstance;

// The Open command's own steps for a list name: the file is opened into the document and the next wait
// starts (after a GIF that is decoded at the next paint, that paint starts it).
void openListFile(HWND window) {
    if (!SlideShowActive) EnterSlideShow(window);
    HFILE file = NextListFile(CurrentFileName);
    if (file == HFILE_ERROR) {
        FileListRemaining = 0;
        if (SlideShowActive) LeaveSlideShow(window);
        return;
    }
    OpenCurrentFile(window);
    _lclose(file);
}

}  // namespace

void SetFileList(const std::vector<std::string>& names) {
    fileList = names;
    fileListCursor = 0;
    FileListTotal = int16_t(std::min<size_t>(names.size(), 0x7FFF));
    FileListRemaining = FileListTotal;
}

void StartSlideShow(HWND window, const std::vector<std::string>& names) {
    SetFileList(names);
    ContinueSlideShow(window);
}

bool ContinueSlideShow(HWND window) {
    if (!FileListRemaining && !SlideShowActive) return false;
    AdjustChannels = 7;
    if (!FileListRemaining) {
        // The list has run out: the last picture stays and the menu comes back.
        LeaveSlideShow(window);
        return true;
    }
    openListFile(window);
    return true;
}

HFILE NextListFile(char (&buffer)[kFileNameSize]) {
    if (FileListRemaining == 0 || fileListCursor >= fileList.size()) return HFILE_ERROR;
    const std::string& name = fileList[fileListCursor++];
    if (--FileListRemaining == 0 && ListOpenLoop) {
        FileListRemaining = FileListTotal;
        fileListCursor = 0;
    }
    if (name.size() >= sizeof buffer) return HFILE_ERROR;
    // Names keep their case: the drive map's names are not case-blind to the user.
    char taken[kFileNameSize];
    std::memcpy(taken, name.c_str(), name.size() + 1);
    OFSTRUCT of;
    HFILE file = OpenFile(taken, &of, OF_READ);
    // The name of a file that is not shown never reaches the caption or ReOpen.
    if (file != HFILE_ERROR) std::memcpy(buffer, taken, sizeof taken);
    return file;
}

void EnterSlideShow(HWND window) {
    SavedMenu = GetMenu(window);
    SetMenu(window, HMENU());
    SlideShowActive = 1;
}

void LeaveSlideShow(HWND window) {
    if (SlideTimerId) {
        KillTimer(HWND(), SlideTimerId);
        SlideTimerId = 0;
    }
    FileListRemaining = 0;
    if (SavedMenu) {
        SetMenu(window, SavedMenu);
        SavedMenu = HMENU();
    }
    SlideShowActive = 0;
    FitWindowToImage(window);
}

void ArmSlideTimer(HWND window) {
    if (SlideShowActive) StartCallbackTimer(window, WM_COMMAND, CMD_OPEN, DelaySeconds);
}

int16_t StartCallbackTimer(HWND window, UINT message, WPARAM wParam, int16_t seconds) {
    if (SlideTimerId) {
        KillTimer(HWND(), SlideTimerId);
        SlideTimerId = 0;
    }
    slideTarget = {window, message, wParam};
    if (!tickInstance) tickInstance = MakeProcInstance(exported::TTICK, AppInstance);
    if (!tickInstance) return 1;
    // A negative delay counts as none rather than as a wait of weeks.
    int32_t wait = seconds > 0 ? int32_t(seconds) * 1000 : 0;
    SlideDeadline = GetCurrentTime() + DWORD(wait);
    SlideTimerId = SetTimer(HWND(), 0, 1000, tickInstance);
    return SlideTimerId ? 0 : 1;
}

namespace exported {

UINT TTICK(HWND, UINT, UINT timerId, DWORD) {
    DWORD now = GetCurrentTime();
    if (now < SlideDeadline) return 0;
    KillTimer(HWND(), timerId);
    SlideTimerId = 0;
    if (SlideShowActive) PostMessage(slideTarget.window, slideTarget.message, slideTarget.wParam, LPARAM(now));
    return 0;
}

}  // namespace exported

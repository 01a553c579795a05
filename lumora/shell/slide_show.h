// The slide show: the files of a list shown one after the other, each for DelaySeconds seconds.
#pragma once

#include <string>
#include <vector>

#include "document.h"
#include "windows.h"

// Names of the list still to be taken; 0 means there is no list.
extern int16_t FileListRemaining;
// The number of names, to start the list again when ListOpenLoop is on.
extern int16_t FileListTotal;
// The running slide timer, 0 when none; and when it is to post its message (GetCurrentTime's milliseconds).
extern UINT SlideTimerId;
extern DWORD SlideDeadline;

// The names become the show's list, in order; the first is taken next. An empty list ends any list.
void SetFileList(const std::vector<std::string>& names);
// Starts a show of the names: the list is set and its first picture opened at once. Called by the Open
// command once the file dialog has handed back several names.
void StartSlideShow(HWND window, const std::vector<std::string>& names);
// The Open command's course while a list is set or a show runs: enters the show, takes and opens the next
// name (a name that cannot be opened ends the show), or ends a show whose list ran out. False when neither
// applies and the command asks the user for a file.
bool ContinueSlideShow(HWND window);

// Takes the next name of the list into `buffer` and opens it for reading: the file handle, or HFILE_ERROR
// when the list is empty or the file cannot be opened; `buffer` then keeps its text. A name longer than the
// buffer cannot be opened.
HFILE NextListFile(char (&buffer)[kFileNameSize]);
// The main window loses its menu bar (kept in SavedMenu) while the show runs.
void EnterSlideShow(HWND window);
// Ends the show: no timer, no list, the menu bar and the scroll bars back.
void LeaveSlideShow(HWND window);
// While a show runs, the next picture is asked for DelaySeconds from now.
void ArmSlideTimer(HWND window);
// Posts (window, message, wParam) once `seconds` have passed, looked at every second: 0 when the timer runs,
// 1 when no timer could be made. A new call replaces the waiting one.
int16_t StartCallbackTimer(HWND window, UINT message, WPARAM wParam, int16_t seconds);

namespace exported {
// The slide timer's callback: posts the waiting message once its time has come.
UINT TTICK(HWND window, UINT message, UINT timerId, DWORD systemTime);
}

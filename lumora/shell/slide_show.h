// The slide show: the files of a list shown one after the other.
#pragma once

#include "windows.h"

// Files of the list still to be shown; no list is ever taken, so it stays 0.
extern int16_t FileListRemaining;
// Ends a running slide show; with none running there is nothing to end.
void LeaveSlideShow(HWND window);
// Arms no timer: no slide show runs to wait for its next picture.
void ArmSlideTimer(HWND window);

// The slide show: the files of a list shown one after the other.
#include "slide_show.h"

int16_t FileListRemaining;

void LeaveSlideShow(HWND) {}
void ArmSlideTimer(HWND) {}

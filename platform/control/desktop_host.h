// What a host with a real window and pointer hands the platform beyond host.h: wheel steps and dropped
// files; and what it tells its user about the display setting.
#pragma once

#include <string>
#include <vector>

// Wheel steps over the window under the cursor: `steps` WM_VSCROLL (with `horizontal`, WM_HSCROLL) line
// steps, down or right when positive, then SB_ENDSCROLL, to the nearest window from there outwards that has
// that scroll bar. Nothing happens over a disabled window or where no window has the bar.
void PlatformWheelEvent(int steps, bool horizontal);

// Host files let go at screen point (x, y): WM_DROPFILES to the window there that accepts files (or its
// nearest ancestor that does), naming the files in DOS form; files no drive holds are left out.
void PlatformDropFilesEvent(const std::vector<std::string>& hostPaths, int x, int y);

// Why PlatformInit could not use the display setting (LUMORA_DISPLAY) in full, or "" when it could.
const std::string& PlatformDisplayWarning();

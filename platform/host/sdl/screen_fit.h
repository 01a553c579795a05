// Where the platform screen lies in a host window of any size: whole, centred, its proportions kept. A window
// grows it by the largest whole factor that fits (pixels stay square blocks) and shrinks it only when even
// one screen does not fit; the whole monitor is filled as far as the proportions allow.
#pragma once

#include <algorithm>
#include <cstdint>

struct ScreenPlace {
    int x = 0, y = 0, width = 0, height = 0;
};

enum class ScreenScale { kWholeFactors, kFill };

inline ScreenPlace FitScreen(int screenWidth, int screenHeight, int windowWidth, int windowHeight,
                             ScreenScale scale = ScreenScale::kWholeFactors) {
    ScreenPlace p;
    if (screenWidth <= 0 || screenHeight <= 0 || windowWidth <= 0 || windowHeight <= 0) return p;
    int factor = std::min(windowWidth / screenWidth, windowHeight / screenHeight);
    if (factor >= 1 && scale == ScreenScale::kWholeFactors) {
        p.width = screenWidth * factor;
        p.height = screenHeight * factor;
    } else if (int64_t(windowWidth) * screenHeight <= int64_t(windowHeight) * screenWidth) {
        p.width = windowWidth;
        p.height = std::max(1, int(int64_t(screenHeight) * windowWidth / screenWidth));
    } else {
        p.height = windowHeight;
        p.width = std::max(1, int(int64_t(screenWidth) * windowHeight / screenHeight));
    }
    p.x = (windowWidth - p.width) / 2;
    p.y = (windowHeight - p.height) / 2;
    return p;
}

// The screen pixel under a window position, clamped to the screen.
inline void WindowToScreen(const ScreenPlace& p, int screenWidth, int screenHeight, int wx, int wy, int& sx,
                           int& sy) {
    sx = p.width > 0 ? int(int64_t(wx - p.x) * screenWidth / p.width) : 0;
    sy = p.height > 0 ? int(int64_t(wy - p.y) * screenHeight / p.height) : 0;
    sx = std::clamp(sx, 0, screenWidth - 1);
    sy = std::clamp(sy, 0, screenHeight - 1);
}

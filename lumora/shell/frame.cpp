// Fitting the main window to the image: caption, window size and scroll ranges.
#include <algorithm>

#include "dialogs/settings.h"
#include "document.h"
#include "image/packed_dib.h"
#include "shell.h"

int16_t ImageWidth;
int16_t ImageHeight;

namespace {

// Changing a range changes the client area, which sends WM_SIZE, which comes back here.
int16_t ScrollRangeDepth;

// Corrections of the window's height for a wrapped menu bar; each adds at least the rows still missing.
constexpr int kFitRounds = 16;

}  // namespace

void UpdateCaption(HWND window, const BITMAPINFOHEADER* header) {
    char text[60];
    FormatCaption(text, CaptionFileName(CurrentFileName), header, LabelAttributes);
    SetWindowText(window, text);
}

void FullClientRect(HWND window, RECT* rect) {
    GetClientRect(window, rect);
    DWORD style = DWORD(GetWindowLong(window, GWL_STYLE));
    if (style & WS_HSCROLL) rect->bottom = int16_t(rect->bottom + GetSystemMetrics(SM_CYHSCROLL));
    if (style & WS_VSCROLL) rect->right = int16_t(rect->right + GetSystemMetrics(SM_CXVSCROLL));
}

void UpdateScrollRanges(HWND window) {
    if (SlideShowActive) {
        SetScrollRange(window, SB_VERT, 0, 0, TRUE);
        SetScrollRange(window, SB_HORZ, 0, 0, TRUE);
        return;
    }
    if (ScrollRangeDepth != 0) return;
    ++ScrollRangeDepth;
    RECT r;
    FullClientRect(window, &r);
    for (;;) {
        int16_t w = r.right;
        int16_t h = r.bottom;
        int16_t vmax = int16_t(ImageHeight - h);
        int16_t hmax = int16_t(ImageWidth - w);
        if (vmax < 0) vmax = 0;
        if (hmax < 0) hmax = 0;
        if (GetScrollPos(window, SB_VERT) > vmax || GetScrollPos(window, SB_HORZ) > hmax)
            InvalidateRect(window, nullptr, TRUE);
        SetScrollRange(window, SB_VERT, 0, vmax, TRUE);
        SetScrollRange(window, SB_HORZ, 0, hmax, TRUE);
        GetClientRect(window, &r);
        // A bar that came or went changed the client area: work the ranges out again for the new one.
        if (r.right == w && r.bottom == h) break;
    }
    --ScrollRangeDepth;
}

void FitWindowToImage(HWND window) {
    BITMAPINFOHEADER header{};
    bool haveImage = DisplayInfo && GetDibHeader(DisplayInfo, &header);
    // With no document the caption is the bare name and the scroll bars go.
    UpdateCaption(window, haveImage ? &header : nullptr);
    ImageWidth = haveImage ? int16_t(header.biWidth) : int16_t(0);
    ImageHeight = haveImage ? int16_t(header.biHeight) : int16_t(0);

    BOOL erase = CleanBg;
    bool updateRanges = true;
    if (haveImage && !IsZoomed(window) && !NoAutoResize && !FullScreenActive) {
        DWORD style = DWORD(GetWindowLong(window, GWL_STYLE));
        if (style & WS_MINIMIZE) return;

        RECT r;
        SetRect(&r, 0, 0, ImageWidth - 1, ImageHeight - 1);
        AdjustWindowRect(&r, style, !SlideShowActive);
        if (!SlideShowActive) r.bottom = int16_t(r.bottom + 1);
        int16_t ww = int16_t(r.right - r.left + 1);
        int16_t wh = int16_t(r.bottom - r.top + 1);
        RECT place;
        GetWindowRect(window, &place);
        int16_t x = place.left;
        int16_t y = place.top;
        if (ww > ScreenWidth) {
            x = 0;
            ww = ScreenWidth;
        } else if (ScreenWidth - x < ww) {
            x = int16_t(ScreenWidth - ww);
        }
        if (wh > ScreenHeight) {
            y = 0;
            wh = ScreenHeight;
        } else if (ScreenHeight - y < wh) {
            y = int16_t(ScreenHeight - wh);
        }
        UINT flags = SWP_NOZORDER | (SlideShowActive ? SWP_NOACTIVATE : 0);
        SetWindowPos(window, HWND(), x, y, ww, wh, flags);

        // The menu bar may have wrapped onto more lines than foreseen: grow the window by what it took. A bar
        // wrapped onto many lines can take more than the client area had, so the window grows again while the
        // picture's rows do not fit, at most to the screen's height.
        GetWindowRect(window, &place);
        if (place.bottom - place.top == wh && wh != ScreenHeight) {
            for (int round = 0; round < kFitRounds; ++round) {
                RECT c;
                FullClientRect(window, &c);
                int16_t d = int16_t(ImageHeight - (c.bottom - c.top));
                if (d <= 0) break;
                // A client area of no height hides how much more the bar took: a line of it at a time.
                if (round > 0 && c.bottom == c.top) d = int16_t(d + GetSystemMetrics(SM_CYMENU));
                GetWindowRect(window, &place);
                // Later rounds keep the width, so the bar keeps its lines.
                int16_t w = round == 0 ? int16_t(ImageWidth - (c.right - c.left) + ww + 1)
                                       : int16_t(place.right - place.left);
                int16_t h = int16_t(place.bottom - place.top + d + 1);
                if (round > 0) {
                    h = std::min(h, ScreenHeight);
                    y = std::min(y, int16_t(ScreenHeight - h));
                    wh = h;
                }
                SetWindowPos(window, HWND(), x, y, w, h, flags);
                erase = TRUE;
                if (h == ScreenHeight) break;
            }
        }
        updateRanges = ww == ScreenWidth || wh == ScreenHeight;
    }
    if (updateRanges) UpdateScrollRanges(window);
    if (!FullScreenActive) InvalidateRect(window, nullptr, erase);
}

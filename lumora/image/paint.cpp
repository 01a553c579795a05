// Painting the document, the selection outline with its size label, and the mouse drags.
#include "paint.h"

#include <algorithm>

#include "dialogs/settings.h"
#include "display_colors.h"
#include "draw_from_file.h"
#include "formats/gif_reader.h"
#include "packed_dib.h"
#include "palettes.h"
#include "shell/document.h"
#include "shell/shell.h"
#include "shell/slide_show.h"
#include "transforms/resize.h"

// 1 while the inverted selection outline and its size label are on screen. ShowSelectionOutline
// keeps it in step, since drawing the outline a second time erases it.
int16_t SelectionShown;

namespace {

// Remakes the display bitmap only when display bitmaps are in use and the document keeps a DIB;
// otherwise any old one stays.
void makeDisplayBitmapIfWanted() {
    if (!UseDisplayBitmaps || DIBOnly || !ImageDib) return;
    if (DisplayBitmap) DeleteObject(DisplayBitmap);
    DisplayBitmap = MakeDisplayBitmap(ImageDib, ImagePalette, DisplayInfo);
}

// The GIF's pixels decoded into ImageDib and drawn row by row as they come; then the display bitmap, the
// main window fitted to the picture (its caption showed the progress, also while the full-screen view
// painted) and the slide show's next wait, unless the user asked to quit.
void decodeOntoScreen(HWND window, HDC dc) {
    auto* dib = static_cast<BYTE*>(GlobalLock(ImageDib));
    auto* info = static_cast<BITMAPINFOHEADER*>(GlobalLock(DisplayInfo));
    OFSTRUCT of;
    // The file opens only when both blocks locked. Any failure below unlocks what was locked and
    // returns with GifDecodePending still set, so a later paint tries again.
    HFILE file = dib && info ? OpenFile(CurrentFileName, &of, OF_READ) : HFILE_ERROR;
    if (file == HFILE_ERROR || _llseek(file, ImageDataOffset, FILE_BEGIN) != ImageDataOffset) {
        if (file != HFILE_ERROR) _lclose(file);
        if (dib) GlobalUnlock(ImageDib);
        if (info) GlobalUnlock(DisplayInfo);
        return;
    }
    EnterBusy(window);
    // DecodeGif writes into ImageDib's pixel area, past its header and colour table, and draws on
    // dc as rows arrive.
    DecodeGif(file, DibPixels(dib), FALSE, dc, info, QuickDitherTable);
    GifDecodePending = 0;
    LeaveBusy(window);
    GlobalUnlock(ImageDib);
    GlobalUnlock(DisplayInfo);
    _lclose(file);
    // A quit during the decode skips the bitmap, window fitting and slide timer.
    if (QuitRequested) return;
    makeDisplayBitmapIfWanted();
    FitWindowToImage(MainWindow);
    if (FullScreenActive) InvalidateRect(FullScreenWindow, nullptr, CleanBg);
    ArmSlideTimer(MainWindow);
}

// The dithering resize postponed to this paint draws its rows as it makes them; a quit request ends the
// document with it.
void runDeferredDither(HWND window, HDC dc) {
    auto* info = static_cast<BITMAPINFOHEADER*>(GlobalLock(DisplayInfo));
    // Without a display header nothing runs, and DeferredDither.count stays set for a later try.
    if (!info) return;
    EnterBusy(window);
    // ResizeDib draws through dc and info while it works. Its result waits in PendingResizeResult
    // until it replaces ImageDib.
    PendingResizeResult = ResizeDib(ImageDib, DeferredDither.width, DeferredDither.height, DeferredDither.colors,
                                    DeferredDither.count, dc, info);
    GlobalUnlock(DisplayInfo);
    const bool dithered = PendingResizeResult != HGLOBAL();
    if (dithered) {
        // A display header that was the image's own block goes with it and describes the new pixels.
        bool shared = DisplayInfo == ImageDib;
        GlobalFree(ImageDib);
        ImageDib = PendingResizeResult;
        if (shared) DisplayInfo = ImageDib;
        PendingResizeResult = 0;
    }
    LeaveBusy(window);
    // Cleared whether or not the dither succeeded, so later paints draw the DIB instead of
    // dithering again.
    DeferredDither.count = 0;
    if (QuitRequested) {
        DiscardDocument();
        return;
    }
    if (!dithered) {
        // The display header already tells the new size and colours; it goes back to the old pixels.
        ResizeRefused(window);
        return;
    }
    makeDisplayBitmapIfWanted();
    FitWindowToImage(window);
}

// Picks one source, in this order. First the display bitmap, unless bypassed or shown full screen
// without a slide show. Then ImageDib: a pending GIF decode, else a postponed dither, else its
// rows. Last, the file itself, when there are no pixels but a file name. The image palette is
// selected and realized around all of them.
void paintDocument(HWND window, HDC dc) {
    HPALETTE previous = SelectPalette(dc, ImagePalette, FALSE);
    RealizePalette(dc);
    BITMAPINFOHEADER header;
    if (FullScreenActive && window == FullScreenWindow && DisplayInfo && GetDibHeader(DisplayInfo, &header)) {
        // Centred in the view, which is the whole screen when maximized; a larger picture shows its middle.
        RECT area;
        GetClientRect(window, &area);
        // A picture 800 wide in a 640-wide view gives origin x = (800 − 640)/2 = 80, showing its
        // middle columns. A 400-wide picture gives −120 and moves right.
        SetWindowOrg(dc, int16_t(int16_t(header.biWidth) - area.right) / 2,
                     int16_t(int16_t(header.biHeight) - area.bottom) / 2);
    }
    if (DisplayBitmap && !BypassBitmap && (!FullScreenActive || SlideShowActive)) {
        BlitBitmap(dc, DisplayBitmap, SRCCOPY);
    } else if (ImageDib) {
        if (FileIsGif && GifDecodePending) {
            decodeOntoScreen(window, dc);
        } else if (DeferredDither.count != 0) {
            runDeferredDither(window, dc);
        } else if (GetDibHeader(ImageDib, &header)) {
            DrawDibRows(dc, 0, 0, int16_t(header.biWidth), int16_t(header.biHeight), ImageDib, SRCCOPY);
        }
    } else if (CurrentFileName[0]) {
        DrawFromFile(window, dc, 0, 0);
    }
    SelectPalette(dc, previous, FALSE);
}

// Image bounds for a drag: the display header's size, or 5000 x 5000 without one.
void dragBounds(int32_t& width, int32_t& height) {
    BITMAPINFOHEADER header;
    width = height = 5000;
    if (DisplayInfo && GetDibHeader(DisplayInfo, &header)) {
        width = header.biWidth;
        height = header.biHeight;
    }
}

// The next mouse message of any window; WM_LBUTTONUP included.
// The drag's next mouse message; false once the drag is over without one: no button is down any more (its
// release went to another loop, a message box's say) or another window has taken the capture.
bool nextMouseMessage(HWND window, MSG& msg) {
    for (;;) {
        // A null window takes mouse messages of any window of the thread. WaitMessage sleeps until
        // another arrives instead of spinning.
        if (PeekMessage(&msg, HWND(), WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) return true;
        // GetAsyncKeyState sets the sign bit while a button is down, so non-negative values mean
        // both buttons are up.
        if (GetCapture() != window || (GetAsyncKeyState(VK_LBUTTON) >= 0 && GetAsyncKeyState(VK_RBUTTON) >= 0))
            return false;
        WaitMessage();
    }
}

// One drag's capture, window DC, client rectangle and picture bounds. The destructor releases the
// capture and the DC when the drag function returns.
struct Drag {
    HWND window;
    HDC dc;
    RECT client;
    POINT position;  // the scroll position
    int32_t width, height;

    explicit Drag(HWND w) : window(w) {
        dc = GetDC(window);
        SetCapture(window);
        GetClientRect(window, &client);
        dragBounds(width, height);
        position.x = int16_t(GetScrollPos(window, SB_HORZ));
        position.y = int16_t(GetScrollPos(window, SB_VERT));
        // With the origin at the scroll position, the dc draws in picture coordinates.
        SetWindowOrg(dc, position.x, position.y);
    }
    ~Drag() {
        ReleaseCapture();
        ReleaseDC(window, dc);
    }
};

}  // namespace

// Nothing is painted while busy or quitting. A GIF still to be decoded over a clean background
// gets the whole window area filled black, with no origin set; otherwise the origin moves to
// (xOrigin, yOrigin). A shown outline is erased before the paint and drawn after, so the picture
// never covers an inverted outline that SelectionShown still reports.
void PaintImage(HWND window, HDC dc, int16_t xOrigin, int16_t yOrigin) {
    if (Busy || QuitRequested) return;
    if (CleanBg && FileIsGif && GifDecodePending) {
        RECT r;
        GetWindowRect(window, &r);
        // Moves the rectangle to (0,0) while keeping the window's width and height.
        OffsetRect(&r, -r.left, -r.top);
        FillRect(dc, &r, HBRUSH(GetStockObject(BLACK_BRUSH)));
    } else {
        SetWindowOrg(dc, xOrigin, yOrigin);
        SetBkMode(dc, LabelBkMode);
    }
    bool restoreOutline = SelectionShown != 0;
    if (restoreOutline) ShowSelectionOutline(dc, 0);
    if (ImageLoaded) paintDocument(window, dc);
    if (restoreOutline) ShowSelectionOutline(dc, 1);
}

// Copies the whole bitmap to (0,0) of dc with `rop` through a temporary memory DC. Returns 0 for a
// missing dc, bitmap or memory DC, else BitBlt's result.
BOOL BlitBitmap(HDC dc, HBITMAP bitmap, DWORD rop) {
    if (!dc || !bitmap) return 0;
    HDC memory = CreateCompatibleDC(dc);
    if (!memory) return 0;
    BITMAP bm{};
    GetObject(bitmap, sizeof bm, &bm);
    HBITMAP old = SelectObject(memory, bitmap);
    BOOL result = BitBlt(dc, 0, 0, bm.bmWidth, bm.bmHeight, memory, 0, 0, rop);
    SelectObject(memory, old);
    DeleteDC(memory);
    return result;
}

// Without a DIB, the rectangle is filled by PatBlt with `rop`; otherwise `rop` is not used. Rows
// are drawn either through quick dithering, one row per call, or in a single SetDIBitsToDevice
// call. Returns 1 once the block locks, whether or not rows were drawn.
BOOL DrawDibRows(HDC dc, int16_t x, int16_t y, int16_t width, int16_t height, HGLOBAL dib, DWORD rop) {
    if (!dib) return PatBlt(dc, x, y, width, height, rop);
    const auto* gray = GrayInfo ? static_cast<const BITMAPINFOHEADER*>(GlobalLock(GrayInfo)) : nullptr;
    auto* block = static_cast<BYTE*>(GlobalLock(dib));
    if (!block) {
        if (gray) GlobalUnlock(GrayInfo);
        return 0;
    }
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(block);
    const BYTE* pixels = DibPixels(block);
    // Only the rows the block holds are drawn, whatever its header says.
    const DWORD headerBytes = header->biSize + ColorTableBytes(block);
    const DWORD room = GlobalSize(dib) > headerBytes ? GlobalSize(dib) - headerBytes : 0;
    const DWORD stride = RowStride(DWORD(header->biWidth), header->biBitCount);
    // `held` counts rows the block really holds. A 100-byte stride with 4500 bytes past the header
    // allows 45 of 50 rows. Compressed pixels draw all rows or none, depending on whether
    // biSizeImage fits.
    int16_t held = height;
    if (header->biCompression != BI_RGB) {
        if (header->biSizeImage > room) held = 0;
    } else if (stride == 0 || room / stride < DWORD(std::max<int16_t>(height, 0))) {
        held = stride ? int16_t(room / stride) : int16_t(0);
    }
    const auto* info = QuickDitherTable ? static_cast<const BITMAPINFOHEADER*>(GlobalLock(DisplayInfo)) : nullptr;
    // Quick dithering turns 8-bit rows into the 4-bit rows the display header describes; a picture the dither
    // cannot take (compressed rows, or a header shared with the pixels) is drawn in its own colours instead.
    bool dither = info && info != header && info->biBitCount == 4 && header->biBitCount == 8 &&
                  header->biCompression == BI_RGB;
    if (dither) {
        const DWORD srcStride = RowStride(DWORD(header->biWidth), 8);
        const DWORD dstStride = RowStride(DWORD(info->biWidth), 4);
        // One 4-bit row, from the local heap, refused above 0xFFF0 bytes.
        HLOCAL buffer = dstStride <= 0xFFF0 ? LocalAlloc(LMEM_FIXED, UINT(dstStride)) : HLOCAL();
        auto* row = buffer ? static_cast<BYTE*>(LocalLock(buffer)) : nullptr;
        const auto* table = static_cast<const BYTE*>(GlobalLock(QuickDitherTable));
        if (row && table) {
            // Pixels to dither per row: the 8-bit row's bytes, at most two per 4-bit byte. Width
            // 101 gives srcStride 104, dstStride 52, so 104.
            const UINT count = UINT(std::min<DWORD>(srcStride, 2 * dstStride));
            const int16_t rows = int16_t(header->biHeight);
            for (int16_t i = 0; i < std::min(rows, held); ++i) {
                // Stored rows are bottom-up: the first stored row of a 50-row picture lands at y +
                // 49.
                const int16_t t = int16_t(rows - 1 - i);
                QuickDitherRow(pixels + DWORD(i) * srcStride, row, count, t, table);
                SetDIBitsToDevice(dc, x, y + t, width, 1, 0, 0, 0, 1, row, reinterpret_cast<const BITMAPINFO*>(info),
                                  DIB_PAL_COLORS);
            }
        }
        if (table) GlobalUnlock(QuickDitherTable);
        if (row) LocalUnlock(buffer);
        if (buffer) LocalFree(buffer);
    } else {
        // The gray description serves only pixels of its own form.
        bool grayFits = gray && gray->biBitCount == header->biBitCount && gray->biCompression == header->biCompression &&
                        (header->biCompression == BI_RGB || gray->biSizeImage == header->biSizeImage);
        const auto* colors = reinterpret_cast<const BITMAPINFO*>(grayFits ? gray : header);
        // Starting scan 0 is the bottom row, so a block short of rows draws the picture's lowest
        // `held` rows.
        if (held > 0) SetDIBitsToDevice(dc, x, y, width, height, 0, 0, 0, UINT(held), pixels, colors, DIB_RGB_COLORS);
    }
    if (info) GlobalUnlock(DisplayInfo);
    GlobalUnlock(dib);
    if (gray) GlobalUnlock(GrayInfo);
    return 1;
}

// Inverts the outline and a centred "WxH" label only when the wanted state differs from
// SelectionShown and the rectangle is not empty. Two calls with the same flag therefore change
// nothing. The flag is stored either way.
void ShowSelectionOutline(HDC dc, int16_t show) {
    if (show != SelectionShown && !IsRectEmpty(&SelectionRect)) {
        const int16_t L = SelectionRect.left, T = SelectionRect.top, R = SelectionRect.right,
                      B = SelectionRect.bottom;
        PatBlt(dc, L, T, R - L, 1, DSTINVERT);
        PatBlt(dc, L, B, 1, T - B, DSTINVERT);
        PatBlt(dc, R - 1, T, 1, B - T, DSTINVERT);
        PatBlt(dc, R, B - 1, L - R, 1, DSTINVERT);

        char label[24];
        // A rectangle from (10,20) to (110,70) reads "100x50".
        int length = wsprintf(label, "%dx%d", int16_t(R - L), int16_t(B - T));
        DWORD extent = GetTextExtent(dc, label, length);
        const int16_t w = int16_t(LOWORD(extent)), h = int16_t(HIWORD(extent));
        HDC memory = CreateCompatibleDC(dc);
        // White text on black in a monochrome bitmap. Under SRCINVERT the black bits leave the
        // screen as it is.
        HBITMAP bitmap = memory && w > 0 && h > 0 ? CreateBitmap(w, h, 1, 1, nullptr) : HBITMAP();
        if (bitmap) {
            HBITMAP old = SelectObject(memory, bitmap);
            SetTextColor(memory, RGB(255, 255, 255));
            SetBkColor(memory, RGB(0, 0, 0));
            ExtTextOut(memory, 0, 0, 0, nullptr, label, UINT(length), nullptr);
            // The digits invert what lies under them.
            BitBlt(dc, int16_t(R + L - w) / 2, int16_t(T + B - h) / 2, w, h, memory, 0, 0, SRCINVERT);
            SelectObject(memory, old);
            DeleteObject(bitmap);
        }
        if (memory) DeleteDC(memory);
    }
    SelectionShown = show;
}

// A drag up-left from (50,50) to (20,30) becomes (20,30)–(50,50).
void OrderRectCorners(RECT& rect) {
    if (rect.right < rect.left) std::swap(rect.left, rect.right);
    if (rect.bottom < rect.top) std::swap(rect.top, rect.bottom);
}

// Scrolls toward each asked direction, clamped to the scroll range, and moves the dc origin and
// the cursor with it. `point` is shifted so it still names the same picture point. Pending paints
// are served before and after. Returns 0 when the range allows no move, so the caller handles the
// message normally.
BOOL DragAutoScroll(HWND window, HDC dc, int16_t hdir, int16_t vdir, POINT& position, const RECT& client,
                    POINT& point) {
    ServeOnePaint();
    // A 640-wide client area steps 640/16 + 1 = 41 pixels.
    int16_t stepX = int16_t(hdir * (client.right / 16 + 1));
    int16_t stepY = int16_t(vdir * (client.bottom / 16 + 1));
    auto limit = [window](int bar, int16_t from, int16_t step) {
        if (step == 0) return step;
        int minimum = 0, maximum = 0;
        GetScrollRange(window, bar, &minimum, &maximum);
        // std::max keeps the upper bound at least the lower one, as std::clamp requires.
        int wanted = std::clamp(int(from) + step, minimum, std::max(minimum, maximum));
        return int16_t(wanted - from);
    };
    stepX = limit(SB_HORZ, position.x, stepX);
    stepY = limit(SB_VERT, position.y, stepY);
    if (stepX == 0 && stepY == 0) return 0;
    ScrollWindow(window, -stepX, -stepY, nullptr, nullptr);
    if (stepX) {
        position.x = int16_t(position.x + stepX);
        SetScrollPos(window, SB_HORZ, position.x, TRUE);
    }
    if (stepY) {
        position.y = int16_t(position.y + stepY);
        SetScrollPos(window, SB_VERT, position.y, TRUE);
    }
    SetWindowOrg(dc, position.x, position.y);
    // The cursor stays over the same picture point.
    POINT cursor;
    GetCursorPos(&cursor);
    SetCursorPos(cursor.x - stepX, cursor.y - stepY);
    point.x = int16_t(point.x - stepX);
    point.y = int16_t(point.y - stepY);
    ServeOnePaint();
    return 1;
}

// Anchors the selection at the press point in picture coordinates. Until the left button rises or
// the drag ends, each message erases the outline, then either autoscrolls when the cursor is
// outside the client area, or spans anchor to cursor, clamped to the picture, and redraws.
void DragNewSelection(HWND window, int16_t x, int16_t y) {
    Drag drag(window);
    ShowSelectionOutline(drag.dc, 0);
    const POINT anchor{int16_t(x + drag.position.x), int16_t(y + drag.position.y)};
    SetRect(&SelectionRect, anchor.x, anchor.y, anchor.x, anchor.y);
    for (;;) {
        MSG msg;
        if (!nextMouseMessage(drag.window, msg) || msg.message == WM_LBUTTONUP) break;
        ShowSelectionOutline(drag.dc, 0);
        // The words are signed client coordinates, negative left of or above the window.
        POINT mouse{int16_t(LOWORD(DWORD(msg.lParam))), int16_t(HIWORD(DWORD(msg.lParam)))};
        int16_t hdir = mouse.x < 0 ? -1 : mouse.x > drag.client.right ? 1 : 0;
        int16_t vdir = mouse.y < 0 ? -1 : mouse.y > drag.client.bottom ? 1 : 0;
        // After a scroll the unchanged outline is redrawn; the rectangle follows on the next
        // message.
        if ((hdir || vdir) && DragAutoScroll(window, drag.dc, hdir, vdir, drag.position, drag.client, mouse)) {
            ShowSelectionOutline(drag.dc, 1);
            continue;
        }
        SetRect(&SelectionRect, anchor.x, anchor.y, mouse.x + drag.position.x, mouse.y + drag.position.y);
        OrderRectCorners(SelectionRect);
        if (SelectionRect.left < 0) SelectionRect.left = 0;
        if (SelectionRect.top < 0) SelectionRect.top = 0;
        if (int32_t(SelectionRect.right) > drag.width) SelectionRect.right = int16_t(drag.width);
        if (int32_t(SelectionRect.bottom) > drag.height) SelectionRect.bottom = int16_t(drag.height);
        ShowSelectionOutline(drag.dc, 1);
    }
}

// Moves SelectionRect by the cursor's movement since the last message. When the moved rectangle
// would leave the view, the view scrolls instead, and `last` is shifted with it.
void DragMoveSelection(HWND window, int16_t x, int16_t y) {
    Drag drag(window);
    POINT last{x, y};
    for (;;) {
        ShowSelectionOutline(drag.dc, 1);
        MSG msg;
        if (!nextMouseMessage(drag.window, msg) || msg.message == WM_LBUTTONUP) break;
        ShowSelectionOutline(drag.dc, 0);
        const int16_t mx = int16_t(LOWORD(DWORD(msg.lParam))), my = int16_t(HIWORD(DWORD(msg.lParam)));
        int32_t dx = mx - last.x, dy = my - last.y;
        RECT& s = SelectionRect;
        int16_t hdir = 0, vdir = 0;
        // Scrolling left needs a leftward move past the view's left edge. The right side is tested
        // on the moved right edge, whatever the direction.
        if (dx < 0 && dx + s.left < drag.position.x) hdir = -1;
        else if (dx + s.right > drag.client.right + drag.position.x) hdir = 1;
        if (dy < 0 && dy + s.top < drag.position.y) vdir = -1;
        else if (dy + s.bottom > drag.client.bottom + drag.position.y) vdir = 1;
        if ((hdir || vdir) && DragAutoScroll(window, drag.dc, hdir, vdir, drag.position, drag.client, last)) continue;
        OrderRectCorners(s);
        // The rectangle moves inside the picture and keeps its size.
        if (-dx > s.left) dx = -s.left;
        else if (dx + s.right > drag.width) dx = drag.width - s.right;
        if (-dy > s.top) dy = -s.top;
        else if (dy + s.bottom > drag.height) dy = drag.height - s.bottom;
        // Left 10 with dx −30 leaves dx −10, stopping the rectangle at column 0.
        OffsetRect(&s, int(dx), int(dy));
        last = POINT{mx, my};
    }
}

// UpdateWindow lets a pending paint run the dither through paintDocument. Only if the count is
// still set afterward does the dither run here, on a window DC with the image palette realized.
void FinishDeferredDither(HWND window) {
    if (DeferredDither.count == 0) return;
    UpdateWindow(window);
    if (DeferredDither.count == 0) return;
    HDC dc = GetDC(window);
    HPALETTE previous = SelectPalette(dc, ImagePalette, FALSE);
    RealizePalette(dc);
    runDeferredDither(window, dc);
    if (previous) SelectPalette(dc, previous, FALSE);
    ReleaseDC(window, dc);
}

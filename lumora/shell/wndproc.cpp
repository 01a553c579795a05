// The main window procedure.
#include "dialogs/settings.h"
#include "document.h"
#include "formats/row_sink.h"
#include "image/draw_from_file.h"
#include "image/paint.h"
#include "image/palettes.h"
#include "open_save.h"
#include "output/clipboard.h"
#include "output/printing.h"
#include "resources/command_ids.h"
#include "shell.h"
#include "shellapi.h"
#include "slide_show.h"

// Set by Shift+F1, or by F1 held in an open menu; while it is set the help cursor shows and the
// next WM_COMMAND opens that command's help topic instead of running it. Escape clears it, and so
// does a command with a help context.
int16_t HelpMode;
// How many UpdateColors remaps have been made since the picture's palette was last realized in the
// foreground; both foreground realization and the palette refresh in paint set it back to 0.
int16_t UpdateColorsCount;
// When set, the next WM_PAINT draws nothing: it realizes ImagePalette, clears the flag and
// invalidates the window, so the paint after that draws with the new palette.
int16_t PaletteRefreshPending;

namespace {

// The palette entries asked for at creation; a display answering with 16 or fewer has no palette to speak of.
constexpr UINT kProbeEntries = 22;

// Answers activation and WM_QUERYNEWPALETTE by realizing ImagePalette in the foreground, then
// putting the DC's previous palette back. It returns 1 only when some entry changed, and then
// repaints the whole window; it returns 0 when no picture is loaded or nothing changed.
LRESULT realizeOwnPalette(HWND window) {
    if (!ImageLoaded) return 0;
    HDC dc = GetDC(window);
    HPALETTE previous = SelectPalette(dc, ImagePalette, FALSE);
    UINT changed = RealizePalette(dc);
    SelectPalette(dc, previous, FALSE);
    ReleaseDC(window, dc);
    if (changed == 0) return 0;
    InvalidateRect(window, nullptr, TRUE);
    UpdateColorsCount = 0;
    return 1;
}

void followPaletteChange(HWND window, HWND changer) {
    // A change this window made itself is ignored, which keeps its own realization from answering
    // itself.
    if (changer == window || !ImageLoaded) return;
    HDC dc = GetDC(window);
    HPALETTE previous = SelectPalette(dc, ImagePalette, FALSE);
    if (RealizePalette(dc) != 0) {
        // One cheap remap per foreground realization; after that the picture is drawn again.
        if (UpdateColorsCount == 0) {
            UpdateColors(dc);
            ++UpdateColorsCount;
        } else {
            InvalidateRect(window, nullptr, TRUE);
        }
    }
    SelectPalette(dc, previous, FALSE);
    ReleaseDC(window, dc);
}

// Posted rather than sent, so the key handler returns before the scroll is done; lParam is 0,
// which the thumb cases never see from a key.
void postScroll(HWND window, UINT message, WPARAM code) { PostMessage(window, message, code, 0); }

// SB_LINELEFT, SB_PAGELEFT and the rest share the values of SB_LINEUP and SB_PAGEUP, so keyboard
// horizontal scrolls go through the same cases below. With a client height of 400, a line step is
// 400/16+1 = 26 and a page step is 400/2+1 = 201.
void scroll(HWND window, UINT message, WPARAM code, LPARAM lParam) {
    // While a band is being drawn, every scroll message is dropped.
    if (BandDrawing) return;
    int bar = message == WM_HSCROLL ? SB_HORZ : SB_VERT;
    int minimum = 0, maximum = 0;
    GetScrollRange(window, bar, &minimum, &maximum);
    int16_t p = int16_t(GetScrollPos(window, bar));
    RECT client;
    GetClientRect(window, &client);
    int16_t e = bar == SB_HORZ ? client.right : client.bottom;
    int16_t d = 0;
    switch (code) {
        case SB_LINEDOWN: d = int16_t(e / 16 + 1); break;
        case SB_LINEUP: d = int16_t(-(e / 16 + 1)); break;
        case SB_PAGEDOWN: d = int16_t(e / 2 + 1); break;
        case SB_PAGEUP: d = int16_t(-(e / 2 + 1)); break;
        case SB_THUMBPOSITION:
        // The thumb's new position is the low word of lParam, so the step is that position less
        // the current one.
        case SB_THUMBTRACK: d = int16_t(int16_t(LOWORD(DWORD(lParam))) - p); break;
        default: break;
    }
    // The new position is clamped to the bar's range; when it equals the old one nothing scrolls,
    // which also covers SB_ENDSCROLL.
    int16_t q = int16_t(p + d);
    if (q < minimum) q = int16_t(minimum);
    if (q > maximum) q = int16_t(maximum);
    if (q == p) return;
    if (bar == SB_HORZ)
        ScrollWindow(window, -(q - p), 0, nullptr, nullptr);
    else
        ScrollWindow(window, 0, -(q - p), nullptr, nullptr);
    // The window contents move opposite to the thumb first, and only then does the bar move.
    SetScrollPos(window, bar, q, TRUE);
    // Rows of a running decode must land where the view now is.
    if (Busy && RowSink.deviceContext)
        SetWindowOrg(RowSink.deviceContext, GetScrollPos(window, SB_HORZ), GetScrollPos(window, SB_VERT));
}

// Keys of the first stage; returns true when the key was handled there, with its result.
bool keyDown(HWND window, WPARAM key, LPARAM lParam, LRESULT& result) {
    // Every key ends here with result 0 unless a case below sets it. F1 while busy is the only key
    // that returns false, and Escape is the only other.
    result = 0;
    switch (key) {
        case VK_F1:
            if (Busy) return false;
            // Shift+F1 enters help mode and swaps the cursor; F1 alone opens the help index.
            if (GetKeyState(VK_SHIFT) < 0) {
                HelpMode = 1;
                SetCursor(HelpCursor);
                result = DefWindowProc(window, WM_KEYDOWN, key, lParam);
            } else {
                WinHelp(window, HelpFilePath, HELP_INDEX, 0);
            }
            return true;
        case VK_ESCAPE:
            // While busy or in a slide show the Escape character does the work (WM_CHAR).
            if (Busy || SlideShowActive) return false;
            if (HelpMode) {
                HelpMode = 0;
                // Leaving help mode puts the class cursor back.
                SetCursor(HCURSOR(GetClassWord(window, GCW_HCURSOR)));
            } else {
                result = DefWindowProc(window, WM_KEYDOWN, key, lParam);
            }
            return true;
        // Navigation keys turn into scroll messages on the matching bar; keyUp ends each of them
        // with SB_ENDSCROLL.
        case VK_PRIOR: postScroll(window, WM_VSCROLL, SB_PAGEUP); return true;
        case VK_NEXT: postScroll(window, WM_VSCROLL, SB_PAGEDOWN); return true;
        case VK_END: postScroll(window, WM_HSCROLL, SB_PAGERIGHT); return true;
        case VK_HOME: postScroll(window, WM_HSCROLL, SB_PAGELEFT); return true;
        case VK_LEFT: postScroll(window, WM_HSCROLL, SB_LINELEFT); return true;
        case VK_UP: postScroll(window, WM_VSCROLL, SB_LINEUP); return true;
        case VK_RIGHT: postScroll(window, WM_HSCROLL, SB_LINERIGHT); return true;
        case VK_DOWN: postScroll(window, WM_VSCROLL, SB_LINEDOWN); return true;
        // Any other key stops here with result 0 and never reaches the busy or idle handler, nor
        // DefWindowProc.
        default: return true;
    }
}

void keyUp(HWND window, WPARAM key) {
    switch (key) {
        case VK_PRIOR:
        case VK_NEXT:
        case VK_UP:
        case VK_DOWN: postScroll(window, WM_VSCROLL, SB_ENDSCROLL); break;
        case VK_END:
        case VK_HOME:
        case VK_LEFT:
        case VK_RIGHT: postScroll(window, WM_HSCROLL, SB_ENDSCROLL); break;
        default: break;
    }
}

// The list count is cleared before the show is left, so no further name is taken.
void stopShow(HWND window) {
    FileListRemaining = 0;
    LeaveSlideShow(window);
}

int askExit(HWND window) { return MessageBox(window, "Exit Lumora?", "Lumora", MB_ICONQUESTION | MB_YESNO); }

// While an operation runs, only a close and the Escape character are handled here; every other
// message goes to DefWindowProc.
LRESULT busyMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CLOSE:
            // StopRequested asks the running operation to end; the window itself is not destroyed
            // here.
            StopRequested = 1;
            if (SlideShowActive) stopShow(window);
            // The window goes at the next paint, once the operation has ended.
            if (askExit(window) == IDYES) QuitRequested = 1;
            return 0;
        case WM_CHAR:
            // 27 is the Escape character; any other character falls through to DefWindowProc.
            if (wParam != 27) break;
            StopRequested = 1;
            if (SlideShowActive) stopShow(window);
            return 0;
        default: break;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

// Runs during WM_CREATE, so it uses the window argument, not MainWindow.
void createMainWindow(HWND window) {
    HDC dc = GetDC(window);
    if (dc) {
        PALETTEENTRY entries[kProbeEntries];
        // A display that returns 16 or fewer of the 22 entries asked for counts as a
        // sixteen-colour display.
        SixteenColorDisplay = GetSystemPaletteEntries(dc, 0, kProbeEntries, entries) <= 16 ? 1 : 0;
        ReleaseDC(window, dc);
    }
    // Settings are loaded before any file is opened, so the first picture opens with them.
    LoadSettings();
    DragAcceptFiles(window, TRUE);
    // If a name came from the command line and it cannot be opened, the message loop ends with
    // exit code 3.
    if (CurrentFileName[0] && !OpenDocumentFile(window)) PostQuitMessage(3);
}

// A file dropped on the window opens as if it had been chosen with Open.
void openDroppedFile(HWND window, HDROP drop) {
    // Only the first dropped file is used. The buffer starts zeroed, and the drop handle is freed
    // before the file is opened.
    char name[kFileNameSize] = {};
    DragQueryFile(drop, 0, name, kFileNameSize);
    DragFinish(drop);
    OpenNamedFile(window, name);
}

// The printer decides whether Print can be offered; the next WM_INITMENU has the last word.
void checkPrinter(HWND window) {
    // Without a printer DC the Print item is left as it was.
    HDC dc = OpenPrinterDC();
    if (!dc) return;
    bool dibToDevice = (GetDeviceCaps(dc, RASTERCAPS) & RC_DIBTODEV) != 0;
    EnableMenuItem(GetMenu(window), CMD_PRINT, dibToDevice ? MF_ENABLED : (MF_GRAYED | MF_DISABLED));
    DeleteDC(dc);
}

void paint(HWND window) {
    PAINTSTRUCT ps;
    // The full-screen view draws itself; this paint only validates the area so WM_PAINT does not
    // repeat.
    if (FullScreenActive) {
        BeginPaint(window, &ps);
        EndPaint(window, &ps);
        return;
    }
    if (PaletteRefreshPending) {
        BeginPaint(window, &ps);
        EndPaint(window, &ps);
        UpdateColorsCount = 0;
        PaletteRefreshPending = 0;
        HDC dc = GetDC(window);
        SelectPalette(dc, ImagePalette, FALSE);
        RealizePalette(dc);
        ReleaseDC(window, dc);
        InvalidateRect(window, nullptr, TRUE);
        return;
    }
    HDC dc = BeginPaint(window, &ps);
    // The scroll positions are the picture's offsets within the window.
    PaintImage(window, dc, int16_t(GetScrollPos(window, SB_HORZ)), int16_t(GetScrollPos(window, SB_VERT)));
    EndPaint(window, &ps);
    // A close that was answered Yes while busy takes effect here, after the paint that follows the
    // end of the operation.
    if (QuitRequested) DestroyWindow(window);
}

// A command with a help context opens that topic and ends help mode. Without one, a message is
// shown, the command goes on to DefWindowProc and help mode stays on.
LRESULT helpCommand(HWND window, WPARAM wParam, LPARAM lParam) {
    DWORD context = HelpContextFor(wParam);
    if (context) {
        HelpMode = 0;
        WinHelp(window, HelpFilePath, HELP_CONTEXT, context);
        return 0;
    }
    MessageBox(window, "Help not available for Help Menu item", "Help Example", MB_OK);
    return DefWindowProc(window, WM_COMMAND, wParam, lParam);
}

// Before each menu opens, the check marks follow the setting flags and the items are enabled from
// the document's state. Print is enabled here from ImageLoaded alone.
void initMenu(HMENU menu) {
    if (HelpMode) SetCursor(HelpCursor);
    auto check = [menu](UINT id, int16_t flag) { CheckMenuItem(menu, id, flag ? MF_CHECKED : MF_UNCHECKED); };
    check(CMD_DECODE_TO_SCREEN, DecodeToScreen);
    check(CMD_CLEAN_BG, CleanBg);
    check(CMD_DIB_ONLY, DIBOnly);
    check(CMD_RESIZE_TO_SCALE, ResizeToScale);
    check(CMD_AUTO_MIN, AutoMin);
    check(CMD_STRETCH_PRINT, StretchPrint);
    check(CMD_LTE_GRAY, LTEGray);
    check(CMD_QUICK_DITHER, QuickDither);

    auto enable = [menu](UINT id, bool on) { EnableMenuItem(menu, id, on ? MF_ENABLED : MF_GRAYED); };
    enable(CMD_PASTE, IsClipboardFormatAvailable(CF_DIB) || IsClipboardFormatAvailable(CF_BITMAP));
    enable(CMD_PRINT, ImageLoaded != 0);
    enable(CMD_SAVE, ImageLoaded != 0);
    enable(CMD_COPY, ImageLoaded != 0);
    static constexpr UINT kNeedPixels[] = {
        CMD_RESIZE_X2, CMD_RESIZE_X3, CMD_RESIZE_VGA, CMD_RESIZE_800, CMD_RESIZE_1024, CMD_RESIZE_HALF,
        CMD_RESIZE_THIRD, CMD_VGA_DITHER, CMD_MONO_DITHER, CMD_MIRROR, CMD_FLIP, CMD_ROTATE, CMD_ACCEPT_PALETTE,
        CMD_CLIP, CMD_RESIZE_DIALOG, CMD_GRAYS_256, CMD_GRAYS_64, CMD_GRAYS_16, CMD_GRAYS_8, CMD_GRAYS_4,
        CMD_CONTRAST_UP, CMD_CONTRAST_DOWN, CMD_BRIGHTNESS_UP, CMD_BRIGHTNESS_DOWN, CMD_GAMMA_UP, CMD_GAMMA_DOWN,
    };
    // Each item in the list needs pixels, so it is greyed whenever there is no ImageDib.
    for (UINT id : kNeedPixels) enable(id, bool(ImageDib));
    enable(CMD_REOPEN, ReopenEnabled != 0);
    enable(CMD_DELETE_CURRENT, ReopenEnabled != 0);
    enable(CMD_RESTORE_PALETTE, bool(SavedColorTable));
    enable(CMD_PRINTER_SETUP, PrinterLevel > 1);
    // Trim needs both a selection with area and a picture.
    enable(CMD_TRIM, !IsRectEmpty(&SelectionRect) && ImageDib);
}

// Handles messages while no operation is running; anything not handled goes to DefWindowProc.
LRESULT idleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            createMainWindow(window);
            checkPrinter(window);
            return 0;
        case WM_WININICHANGE:
        case WM_DEVMODECHANGE:
            checkPrinter(window);
            return 0;
        case WM_DROPFILES:
            openDroppedFile(window, HDROP(wParam));
            return 0;
        // Frees the document and the dither tables, closes help and ends the message loop with
        // code 0.
        case WM_DESTROY:
            DiscardDocument();
            FreeDitherTables();
            WinHelp(window, HelpFilePath, HELP_QUIT, 0);
            PostQuitMessage(0);
            return 0;
        case WM_PAINT:
            paint(window);
            return 0;
        case WM_CLOSE:
            // A close during a show first stops the show; answering No keeps the program running.
            // Otherwise the message falls to DefWindowProc, which destroys the window.
            if (SlideShowActive) {
                stopShow(window);
                if (askExit(window) != IDYES) return 0;
            }
            break;
        case WM_ERASEBKGND:
            // A dither waiting for the paint draws the whole area itself; erasing first would only flash.
            if (DeferredDither.count != 0 && !CleanBg) return 0;
            break;
        case WM_SETCURSOR:
            if (!HelpMode) break;
            SetCursor(HelpCursor);
            return 0;
        case WM_CHAR:
            // While idle, any character key ends a running slide show.
            if (!SlideShowActive) break;
            stopShow(window);
            return 0;
        case WM_COMMAND:
            if (HelpMode) return helpCommand(window, wParam, lParam);
            return DispatchCommand(window, wParam);
        case WM_INITMENU:
            initMenu(HMENU(wParam));
            return 0;
        case WM_ENTERIDLE:
            // F1 held in an open menu: the highlighted item is chosen and arrives in help mode.
            if (wParam == MSGF_MENU && GetKeyState(VK_F1) < 0) {
                HelpMode = 1;
                PostMessage(window, WM_KEYDOWN, VK_RETURN, 0);
            }
            return 0;
        case WM_LBUTTONDOWN: {
            int16_t x = int16_t(LOWORD(DWORD(lParam)));
            int16_t y = int16_t(HIWORD(DWORD(lParam)));
            // A left press with the right button or Shift held moves the existing selection; any
            // other press starts a new one. The coordinates are taken as signed 16-bit values.
            if ((wParam & (MK_RBUTTON | MK_SHIFT)) && !IsRectEmpty(&SelectionRect))
                DragMoveSelection(window, x, y);
            else
                DragNewSelection(window, x, y);
            return 0;
        }
        // Double-clicks, which the class style allows, are swallowed.
        case WM_LBUTTONDBLCLK:
            return 0;
        case WM_RENDERFORMAT: {
            // Delayed clipboard rendering: a format that yields no handle gets no data set.
            WORD h = RenderClipboardFormat(wParam);
            if (h) SetClipboardData(wParam, h);
            return 0;
        }
        case WM_RENDERALLFORMATS:
            // Each send goes back through WNDPROC to the WM_RENDERFORMAT case, one format after
            // another.
            SendMessage(window, WM_RENDERFORMAT, CF_DIB, 0);
            SendMessage(window, WM_RENDERFORMAT, CF_BITMAP, 0);
            SendMessage(window, WM_RENDERFORMAT, CF_PALETTE, 0);
            return 0;
        case WM_PALETTEISCHANGING:
            // Palette changes coming from other windows black out the client area, but only when
            // CleanBg is on.
            if (HWND(wParam) != window && CleanBg) {
                HDC dc = GetDC(window);
                RECT r;
                GetClientRect(window, &r);
                FillRect(dc, &r, HBRUSH(GetStockObject(BLACK_BRUSH)));
                ReleaseDC(window, dc);
            }
            return 0;
        default: break;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

namespace exported {

// Palette, size, key and scroll messages are handled in every state; all others go to the busy or
// idle handler, chosen by Busy.
LRESULT WNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SIZE:
            UpdateScrollRanges(window);
            return 0;
        case WM_ACTIVATE:
            // Deactivation returns 0; activation returns what realizing the palette returned.
            return wParam == WA_INACTIVE ? 0 : realizeOwnPalette(window);
        case WM_QUERYNEWPALETTE:
            return realizeOwnPalette(window);
        case WM_PALETTECHANGED:
            followPaletteChange(window, HWND(wParam));
            return 0;
        case WM_KEYDOWN: {
            LRESULT result;
            // Only keys that keyDown declines reach the busy or idle handler.
            if (keyDown(window, wParam, lParam, result)) return result;
            break;
        }
        case WM_KEYUP:
            keyUp(window, wParam);
            return 0;
        case WM_HSCROLL:
        case WM_VSCROLL:
            scroll(window, message, wParam, lParam);
            return 0;
        default: break;
    }
    return Busy ? busyMessage(window, message, wParam, lParam) : idleMessage(window, message, wParam, lParam);
}

}  // namespace exported

// Painting the document into a window, the selection rectangle, and the mouse drags that make and move it.
#pragma once

#include "windows.h"

// 1 while the selection outline is drawn on the screen; the outline inverts, so it is drawn as often as erased.
extern int16_t SelectionShown;

// The whole paint of the main and the full-screen window: the display bitmap, the image drawn directly, the
// GIF decoded onto the screen, a postponed dithering resize, or the picture drawn from its file. The window
// origin becomes (xOrigin, yOrigin), the scroll position.
void PaintImage(HWND window, HDC dc, int16_t xOrigin, int16_t yOrigin);
// Runs a dither left to the next paint now, so no command changes the picture under it: the paint asked
// for does it when the window can be painted, else it is made here.
void FinishDeferredDither(HWND window);

// Blits the bitmap to logical (0, 0); 0 for a 0 context or bitmap.
BOOL BlitBitmap(HDC dc, HBITMAP bitmap, DWORD rop);

// Draws the packed DIB's rows at (x, y), quick-dithered when a QuickDitherTable is in force; a 0 dib only
// PatBlts the rectangle. 0 when the block cannot be locked.
BOOL DrawDibRows(HDC dc, int16_t x, int16_t y, int16_t width, int16_t height, HGLOBAL dib, DWORD rop);

// Brings the inverted outline of SelectionRect, with its size written in the middle, into the wanted state.
void ShowSelectionOutline(HDC dc, int16_t show);

// Swaps left and right, and top and bottom, where they are the wrong way round.
void OrderRectCorners(RECT& rect);

// Mouse drags begun by a button press at (x, y) in client coordinates; they run until the button is released.
void DragNewSelection(HWND window, int16_t x, int16_t y);
void DragMoveSelection(HWND window, int16_t x, int16_t y);

// Scrolls the window one step in the given directions while a drag leaves the client area; moves the mouse
// cursor and `point` along so they stay over the same picture point. 1 when it scrolled.
BOOL DragAutoScroll(HWND window, HDC dc, int16_t hdir, int16_t vdir, POINT& position, const RECT& client,
                    POINT& point);

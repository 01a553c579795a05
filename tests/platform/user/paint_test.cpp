// Painting: erasing with the class brush, update regions, scrolling the client area, clipping to what can be
// seen, repainting what a moved window uncovers, and palette messages for every top-level window.
#include "user_fixture.h"

using namespace usertest;

namespace {

class Painting : public UserTest {
protected:
    // Draws straight into the client area through a GetDC context rather than during WM_PAINT, so
    // the colour is on screen at once. The brush is deleted after FillRect and the context
    // released, so repeated calls hold neither.
    static void Fill(HWND h, const RECT& r, COLORREF c) {
        HDC dc = GetDC(h);
        HBRUSH b = CreateSolidBrush(c);
        FillRect(dc, &r, b);
        DeleteObject(b);
        ReleaseDC(h, dc);
    }
    // Converts the client point to screen coordinates and reads it from a freshly composed frame,
    // so it reports what is actually visible there, including any window lying on top.
    static uint32_t ClientPixel(HWND h, int x, int y) {
        POINT p = ClientToScreenPoint(h, x, y);
        return Pixel(p.x, p.y);
    }
};

// The direct black fill is a marker: it survives a repaint that does not erase and turns white
// only when the background is erased with the class's WHITE_BRUSH from UserTest::SetUp.
TEST_F(Painting, EraseUsesTheClassBrushUnlessTheWindowDoesItself) {
    HWND h = Shown();
    RECT all{0, 0, 50, 50};
    Fill(h, all, RGB(0, 0, 0));
    EXPECT_EQ(ClientPixel(h, 10, 10), 0x000000u);
    // FALSE leaves the region unmarked for erasing, so the default WM_PAINT handling paints over
    // nothing and the black stays.
    InvalidateRect(h, nullptr, FALSE);
    Pump();
    EXPECT_FALSE(Rec().Saw(WM_ERASEBKGND)) << "no erasing was asked for";
    EXPECT_EQ(ClientPixel(h, 10, 10), 0x000000u);
    // TRUE marks the region for erasing; DefWindowProc answers WM_ERASEBKGND by filling with the
    // class brush.
    InvalidateRect(h, nullptr, TRUE);
    Pump();
    EXPECT_TRUE(Rec().Saw(WM_ERASEBKGND));
    EXPECT_EQ(ClientPixel(h, 10, 10), 0xFFFFFFu) << "the class brush is white";
    // A window that answers 0 to WM_ERASEBKGND finds fErase set in its PAINTSTRUCT.
    Fill(h, all, RGB(0, 0, 0));
    BOOL fErase = FALSE;
    // These handlers replace DefWindowProc, because RecordingProc starts handled as true.
    // Returning 0 says nothing was erased, so BeginPaint must report fErase and the black is left
    // untouched.
    Rec().on[WM_ERASEBKGND] = [](HWND, WPARAM, LPARAM, bool&) -> LRESULT { return 0; };
    Rec().on[WM_PAINT] = [&](HWND hw, WPARAM, LPARAM, bool&) -> LRESULT {
        PAINTSTRUCT ps;
        BeginPaint(hw, &ps);
        fErase = ps.fErase;
        EndPaint(hw, &ps);
        return 0;
    };
    InvalidateRect(h, nullptr, TRUE);
    Pump();
    EXPECT_TRUE(fErase);
    EXPECT_EQ(ClientPixel(h, 10, 10), 0x000000u);
}

TEST_F(Painting, UpdateRegionsAddUpAndValidateTakesAway) {
    HWND h = Shown();
    // The two rectangles do not meet; GetUpdateRect reports their bounding box, here
    // (10,10)-(120,60).
    RECT a{10, 10, 20, 20}, b{100, 50, 120, 60};
    InvalidateRect(h, &a, FALSE);
    InvalidateRect(h, &b, FALSE);
    RECT u;
    EXPECT_TRUE(GetUpdateRect(h, &u, FALSE));
    EXPECT_EQ(u.left, 10);
    EXPECT_EQ(u.top, 10);
    EXPECT_EQ(u.right, 120);
    EXPECT_EQ(u.bottom, 60);
    // Taking b away leaves only a, so the bounding box shrinks back from right 120 to right 20.
    ValidateRect(h, &b);
    GetUpdateRect(h, &u, FALSE);
    EXPECT_EQ(u.right, 20);
    RECT painted{};
    Rec().on[WM_PAINT] = [&](HWND hw, WPARAM, LPARAM, bool&) -> LRESULT {
        PAINTSTRUCT ps;
        BeginPaint(hw, &ps);
        painted = ps.rcPaint;
        EndPaint(hw, &ps);
        return 0;
    };
    // The WM_PAINT handler's rcPaint equals a, and BeginPaint/EndPaint validate it, so no update
    // rectangle remains afterwards.
    Pump();
    EXPECT_TRUE(EqualRect(&painted, &a));
    EXPECT_FALSE(GetUpdateRect(h, &u, FALSE));
    // Beyond the client area nothing is invalid.
    RECT out{2000, 2000, 2100, 2100};
    // This rectangle lies wholly beyond the 400x300 window, so clipping to the client area leaves
    // an empty update region.
    InvalidateRect(h, &out, TRUE);
    EXPECT_FALSE(GetUpdateRect(h, &u, FALSE));
}

TEST_F(Painting, ScrollWindowMovesPixelsAndInvalidatesWhatIsUncovered) {
    HWND h = Shown();
    RECT c;
    GetClientRect(h, &c);
    // A white ground with a red stripe two pixels wide, at x 40 and 41.
    Fill(h, c, RGB(255, 255, 255));
    RECT stripe{40, 0, 42, c.bottom};
    Fill(h, stripe, RGB(255, 0, 0));
    RECT pending{100, 100, 110, 110};
    InvalidateRect(h, &pending, FALSE);
    // Scrolling 21 pixels left moves the stripe to x 19..20. Client x 40 now shows what was at x
    // 61, which was white.
    ScrollWindow(h, -21, 0, nullptr, nullptr);
    EXPECT_EQ(ClientPixel(h, 19, 5), 0xFF0000u);
    EXPECT_EQ(ClientPixel(h, 40, 5), 0xFFFFFFu);
    // The uncovered strip at the right and the pending rectangle, moved along, are to be painted.
    RECT u;
    // The bounding box joins the uncovered strip at the right edge with the pending rectangle
    // moved from x 100..110 to x 79..89, so its left edge is 100 - 21 = 79.
    ASSERT_TRUE(GetUpdateRect(h, &u, FALSE));
    EXPECT_EQ(u.left, 79);
    EXPECT_EQ(u.right, c.right);
    ValidateRect(h, nullptr);
    // Validating everything first means only the newly uncovered band counts: scrolling down 21
    // pixels uncovers rows 0..20 across the full width.
    ScrollWindow(h, 0, 21, nullptr, nullptr);
    ASSERT_TRUE(GetUpdateRect(h, &u, FALSE));
    EXPECT_EQ(u.top, 0);
    EXPECT_EQ(u.bottom, 21);
    EXPECT_EQ(u.right, c.right);
}

TEST_F(Painting, DrawingStaysInsideWhatCanBeSeen) {
    HWND back = Shown(WS_OVERLAPPEDWINDOW, 100, 100, 400, 300);
    HWND front = Shown(WS_POPUP | WS_BORDER, 200, 200, 100, 100);
    RECT fr;
    GetClientRect(front, &fr);
    Fill(front, fr, RGB(0, 0, 255));
    RECT all;
    GetClientRect(back, &all);
    // The back window's context is clipped to its visible part, so the fill cannot reach the area
    // under the front popup, and screen point (250,250) stays blue.
    Fill(back, all, RGB(255, 0, 0));
    EXPECT_EQ(Pixel(250, 250), 0x0000FFu) << "the window in front keeps its pixels";
    EXPECT_EQ(Pixel(150, 150), 0xFF0000u);
    // Moving the front window away has the back window repaint what it uncovered.
    Rec().seen.clear();
    // SWP_NOZORDER makes the null insert-after handle irrelevant, and SWP_NOSIZE keeps the popup's
    // 100x100 size.
    SetWindowPos(front, HWND(), 600, 500, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT u;
    // The update rectangle is in back's client coordinates. Adding back's client origin converts
    // it to screen coordinates, and it must span the popup's old columns 200..300.
    ASSERT_TRUE(GetUpdateRect(back, &u, FALSE));
    POINT o = ClientToScreenPoint(back, 0, 0);
    EXPECT_LE(u.left + o.x, 200);
    EXPECT_GE(u.right + o.x, 300);
    Pump();
    EXPECT_EQ(Pixel(250, 250), 0xFFFFFFu) << "repainted with the class brush";
    EXPECT_EQ(Pixel(601, 501), 0x0000FFu) << "the moved window shows its colour where it went";
}

TEST_F(Painting, TheWindowContextReachesTheFrame) {
    HWND h = Shown();
    RECT w;
    GetWindowRect(h, &w);
    // A point 100 pixels in from the window's left edge and 10 down from its top lies on the
    // caption bar.
    uint32_t caption = Pixel(w.left + 100, w.top + 10);
    EXPECT_EQ(caption, 0x000080u) << "an active caption";
    // A GetWindowDC context has its origin at the window's top-left corner, not the client's, so
    // (0,0)-(200,30) covers the caption point tested above.
    HDC dc = GetWindowDC(h);
    RECT r{0, 0, 200, 30};
    FillRect(dc, &r, HBRUSH(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(h, dc);
    EXPECT_EQ(Pixel(w.left + 100, w.top + 10), 0x000000u);
}

TEST_F(Painting, PaletteChangesAreToldToEveryTopLevelWindow) {
    HWND a = Shown(WS_OVERLAPPEDWINDOW, 10, 10, 300, 200);
    HWND b = Shown(WS_OVERLAPPEDWINDOW, 400, 10, 300, 200);
    // LOGPALETTE is a variable-length record, so it is built in a byte buffer with room for four
    // 4-byte PALETTEENTRY values after the header.
    std::vector<uint8_t> rec(8 + 4 * 4);
    auto* lp = reinterpret_cast<LOGPALETTE*>(rec.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 4;
    for (int i = 0; i < 4; ++i) lp->palPalEntry[i] = PALETTEENTRY{BYTE(17 + i * 40), BYTE(3 + i), BYTE(200 - i * 30), 0};
    HPALETTE pal = CreatePalette(lp);
    HDC dc = GetDC(b);
    HPALETTE old = SelectPalette(dc, pal, FALSE);
    EXPECT_GT(RealizePalette(dc), 0u);
    // The old palette is selected back before the context is released, so pal is no longer
    // selected when it is deleted below.
    SelectPalette(dc, old, FALSE);
    ReleaseDC(b, dc);
    auto changed = Rec().Of(WM_PALETTECHANGED);
    // Both top-level windows are told, the realizing window b among them. Their order is not
    // fixed, which is why the next check accepts either order.
    ASSERT_EQ(changed.size(), 2u);
    for (const Seen& s : changed) EXPECT_EQ(s.wParam, b.value) << "names the window that realized";
    EXPECT_TRUE((changed[0].window == a && changed[1].window == b) || (changed[0].window == b && changed[1].window == a));
    EXPECT_EQ(Rec().Of(WM_PALETTEISCHANGING).size(), 2u);
    DeleteObject(pal);
}

}  // namespace

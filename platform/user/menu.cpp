// Menus: menu objects and their resources, the menu bar and its layout (wrapping onto more rows when the
// window is narrow), popup windows, the system menu, and the modal loop that tracks a menu with the mouse
// and the keyboard.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "handle_table.h"
#include "wm_internal.h"

namespace wm {

namespace {

constexpr int kBarPad = 8;     // space left and right of a bar item's text
constexpr int kItemH = 18;     // popup item height
constexpr int kSepH = 8;       // popup separator height
constexpr int kCheckW = 16;    // room for the check mark
constexpr int kArrowW = 16;    // room for the popup arrow at the right
constexpr int kAccelGap = 24;

struct MenuItem {
    UINT flags = 0;
    UINT id = 0;
    std::string text;
    uint16_t popup = 0;
};

struct Menu {
    uint16_t handle = 0;
    bool popup = false;
    bool system = false;
    std::vector<MenuItem> items;
};

// Menu handles count up from 0x0100.
common::HandleTable<std::unique_ptr<Menu>>& menus() {
    static common::HandleTable<std::unique_ptr<Menu>> all(common::HandleNumbering{0x0100, 0});
    return all;
}

// The menu a handle names; nullptr for 0 and for stale or forged handles.
Menu* menuOf(uint16_t h) {
    std::unique_ptr<Menu>* m = menus().find(h);
    return m ? m->get() : nullptr;
}

// The new menu's handle; 0 when the table is full.
uint16_t newMenu(bool popup) {
    auto m = std::make_unique<Menu>();
    m->popup = popup;
    Menu* p = m.get();
    uint16_t handle = menus().add(std::move(m));
    if (handle) p->handle = handle;
    return handle;
}

// The label before "\t" and the accelerator text after it.
void splitText(const std::string& t, std::string& label, std::string& accel) {
    size_t tab = t.find('\t');
    label = tab == std::string::npos ? t : t.substr(0, tab);
    accel = tab == std::string::npos ? std::string() : t.substr(tab + 1);
}

// The lower-case letter after the first single "&"; 0 when there is none.
char mnemonicOf(const std::string& t) {
    for (size_t i = 0; i + 1 < t.size(); ++i) {
        if (t[i] == '&') {
            if (t[i + 1] == '&') {
                ++i;
                continue;
            }
            return char(std::tolower(static_cast<unsigned char>(t[i + 1])));
        }
    }
    return 0;
}

// Separators are skipped by the selection; grayed and disabled items are selected but cannot be chosen.
bool selectable(const MenuItem& it) { return !(it.flags & MF_SEPARATOR); }
bool usable(const MenuItem& it) { return !(it.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)); }

// Bar items placed in rows of the given width; returns the number of rows.
int layoutBar(const Menu& m, int width, std::vector<RECT>& rects) {
    rects.assign(m.items.size(), RECT{});
    int x = 0, row = 0;
    size_t help = m.items.size();
    for (size_t i = 0; i < m.items.size(); ++i)
        if (m.items[i].flags & MF_HELP) {
            help = i;
            break;
        }
    auto itemWidth = [&](size_t i) {
        std::string label, accel;
        splitText(m.items[i].text, label, accel);
        return TextWidth(label, true) + 2 * kBarPad;
    };
    for (size_t i = 0; i < help; ++i) {
        int w = itemWidth(i);
        bool breakHere = (m.items[i].flags & (MF_MENUBREAK | MF_MENUBARBREAK)) != 0;
        if (x > 0 && (x + w > width || breakHere)) {
            ++row;
            x = 0;
        }
        rects[i] = MakeRect(x, row * kItemH, x + w, (row + 1) * kItemH);
        x += w;
    }
    if (help < m.items.size()) {
        int total = 0;
        for (size_t i = help; i < m.items.size(); ++i) total += itemWidth(i);
        if (x > 0 && x + total > width) {
            ++row;
            x = 0;
        }
        int start = std::max(x, width - total);
        for (size_t i = help; i < m.items.size(); ++i) {
            int w = itemWidth(i);
            if (start > 0 && start + w > width && start > x) {
                ++row;
                start = 0;
            }
            rects[i] = MakeRect(start, row * kItemH, start + w, (row + 1) * kItemH);
            start += w;
        }
    }
    return row + 1;
}

// A popup window's size and its items' rectangles in window coordinates.
struct PopupLayout {
    int width = 0;
    int height = 0;
    std::vector<RECT> rects;
};

// Labels and accelerator texts line up in columns as wide as the widest of each.
PopupLayout layoutPopup(const Menu& m) {
    PopupLayout L;
    int labelW = 0, accelW = 0;
    for (const MenuItem& it : m.items) {
        std::string label, accel;
        splitText(it.text, label, accel);
        labelW = std::max(labelW, TextWidth(label, true));
        accelW = std::max(accelW, TextWidth(accel, false));
    }
    int inner = kCheckW + labelW + (accelW ? kAccelGap + accelW : 0) + kArrowW;
    int y = 1;
    for (const MenuItem& it : m.items) {
        int h = (it.flags & MF_SEPARATOR) ? kSepH : kItemH;
        L.rects.push_back(MakeRect(1, y, 1 + inner, y + h));
        y += h;
    }
    L.width = inner + 2;
    L.height = y + 1;
    return L;
}

// ---- The tracking state of the one menu loop that can run ---------------------------------------------

// The record of a popup window: the menu it shows and its selected item.
struct PopupInfo {
    uint16_t menu = 0;
    int sel = -1;
};

// One open popup of the loop, the outermost first.
struct Level {
    uint16_t menu = 0;
    uint16_t window = 0;
    int sel = -1;
};

struct Tracker {
    uint16_t owner = 0;
    uint16_t bar = 0;
    bool hasSys = false;
    int barSel = -1;  // -1 nothing, -2 the system menu box, else a bar item
    std::vector<Level> levels;
    bool done = false;
    bool choose = false;
    UINT cmd = 0;
    bool cmdIsSys = false;
    bool buttonDown = false;
    bool sysByClick = false;  // the system menu was opened by a press on its box, at `sysClickTime`
    DWORD sysClickTime = 0;
};

// The running menu loop, if any.
Tracker* tracker = nullptr;

// A check mark with its top-left corner at (x, y).
void drawCheck(HDC dc, int x, int y, COLORREF c) {
    HBRUSH b = BrushFor(c);
    // A tick: short stroke down-right, long stroke up-right.
    static const int pts[][2] = {{0, 4}, {1, 5}, {2, 6}, {3, 5}, {4, 4}, {5, 3}, {6, 2}, {7, 1}, {8, 0}};
    for (auto& p : pts) {
        RECT r = MakeRect(x + p[0], y + p[1], x + p[0] + 1, y + p[1] + 3);
        FillRect(dc, &r, b);
    }
}

void paintPopup(HWND h) {
    Window* w = Win(h);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    auto* info = w ? static_cast<PopupInfo*>(w->internal.get()) : nullptr;
    Menu* m = info ? menuOf(info->menu) : nullptr;
    if (dc && m) {
        RECT client;
        GetClientRect(h, &client);
        FillRect(dc, &client, SysBrush(COLOR_MENU));
        PopupLayout L = layoutPopup(*m);
        for (size_t i = 0; i < m->items.size(); ++i) {
            const MenuItem& it = m->items[i];
            RECT r = Offset(L.rects[i], -1, -1);  // the client area lies inside the border
            if (it.flags & MF_SEPARATOR) {
                RECT line = MakeRect(r.left, r.top + kSepH / 2, r.right, r.top + kSepH / 2 + 1);
                FillRect(dc, &line, BrushFor(RGB(0, 0, 0)));
                continue;
            }
            bool hi = int(i) == info->sel;
            if (hi) FillRect(dc, &r, SysBrush(COLOR_HIGHLIGHT));
            COLORREF text = (it.flags & (MF_GRAYED)) ? SysColor(COLOR_GRAYTEXT)
                            : hi                      ? SysColor(COLOR_HIGHLIGHTTEXT)
                                                      : SysColor(COLOR_MENUTEXT);
            int ty = r.top + (kItemH - kSystemFontHeight) / 2;
            if (it.flags & MF_CHECKED) drawCheck(dc, r.left + 4, ty + 4, text);
            std::string label, accel;
            splitText(it.text, label, accel);
            DrawMenuText(dc, r.left + kCheckW, ty, label, text, true);
            if (!accel.empty()) DrawMenuText(dc, r.right - kArrowW - TextWidth(accel, false), ty, accel, text, false);
            if (it.flags & MF_POPUP) {
                int cx = r.right - 10, cy = r.top + kItemH / 2;
                for (int k = 0; k < 4; ++k) {
                    RECT col = MakeRect(cx + k, cy - 3 + k, cx + k + 1, cy + 4 - k);
                    FillRect(dc, &col, BrushFor(text));
                }
            }
        }
    }
    EndPaint(h, &ps);
}

// Popup windows paint their menu and never take the activation.
LRESULT popupProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: paintPopup(h); return 0;
        case WM_ERASEBKGND: return 1;
        case WM_MOUSEACTIVATE: return 3;  // no activation
        default: return DefWindowProc(h, message, wParam, lParam);
    }
}

// Registers the popup windows' class on first use.
void registerPopupClass() {
    static bool done = false;
    if (done) return;
    WNDCLASS wc;
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = popupProc;
    wc.hCursor = LoadCursor(HINSTANCE(), IDC_ARROW);
    wc.lpszClassName = "#MENU";
    done = RegisterClass(&wc) != 0;
}

// Redraws the menu bars and open popups that show `menu`.
void menuChanged(uint16_t menu) {
    S().windows.forEach([&](uint16_t h, std::unique_ptr<Window>& w) {
        if (!(w->style & WS_CHILD) && w->menu == menu) InvalidateFrame(*w);
        if (auto* info = static_cast<PopupInfo*>(w->internal.get());
            info && w->cls && w->cls->name == "#MENU" && info->menu == menu)
            InvalidateRect(HWND(h), nullptr, FALSE);
    });
}

// An item by position, or by command id searched through the popups too; `owner` receives the menu that
// holds it.
MenuItem* findItem(uint16_t menu, UINT item, UINT flags, Menu** owner = nullptr) {
    Menu* m = menuOf(menu);
    if (!m) return nullptr;
    if (flags & MF_BYPOSITION) {
        if (item >= m->items.size()) return nullptr;
        if (owner) *owner = m;
        return &m->items[item];
    }
    for (MenuItem& it : m->items) {
        if (!(it.flags & MF_POPUP) && !(it.flags & MF_SEPARATOR) && it.id == item) {
            if (owner) *owner = m;
            return &it;
        }
        if (it.flags & MF_POPUP)
            if (MenuItem* inner = findItem(it.popup, item, flags, owner)) return inner;
    }
    return nullptr;
}

// The window's menu bar on the screen.
RECT barScreenRect(Window& w) {
    FrameLayout L = Layout(w);
    RECT s = ScreenRect(w);
    return Offset(L.menuBar, s.left, s.top);
}

// ---- Tracking -----------------------------------------------------------------------------------------

// The window the loop runs for; nullptr once it is gone.
Window* ownerOf(Tracker& t) { return Win(t.owner); }

// Tells the owner which item is selected now (WM_MENUSELECT).
void sendSelect(Tracker& t, uint16_t menu, int index) {
    Menu* m = menuOf(menu);
    if (!m || index < 0 || index >= int(m->items.size())) return;
    const MenuItem& it = m->items[size_t(index)];
    WPARAM idOrPopup = WPARAM((it.flags & MF_POPUP) ? it.popup : it.id);
    SendMessage(HWND(t.owner), WM_MENUSELECT, idOrPopup,
                MAKELPARAM(WORD(it.flags | (m->system ? MF_SYSMENU : 0)), menu));
}

// Closes the popups beyond the first `keep`, the innermost first.
void closeLevels(Tracker& t, size_t keep) {
    while (t.levels.size() > keep) {
        Level l = t.levels.back();
        t.levels.pop_back();
        if (Win(l.window)) DestroyWindow(HWND(l.window));
    }
}

// Selects an item of an open popup (-1 none) and redraws it.
void setLevelSel(Tracker& t, size_t level, int sel) {
    if (level >= t.levels.size()) return;
    Level& l = t.levels[level];
    if (l.sel == sel) return;
    l.sel = sel;
    if (Window* pw = Win(l.window)) {
        static_cast<PopupInfo*>(pw->internal.get())->sel = sel;
        InvalidateRect(HWND(l.window), nullptr, FALSE);
    }
    if (sel >= 0) sendSelect(t, l.menu, sel);
}

// Grays the system menu's commands that do not apply to the window as it is now.
void adjustSystemMenu(Window& w, uint16_t sys) {
    bool minimized = (w.style & WS_MINIMIZE) != 0, maximized = (w.style & WS_MAXIMIZE) != 0;
    auto state = [&](UINT id, bool on) {
        if (MenuItem* it = findItem(sys, id, MF_BYCOMMAND)) {
            it->flags &= ~UINT(MF_GRAYED | MF_DISABLED);
            if (!on) it->flags |= MF_GRAYED;
        }
    };
    state(SC_RESTORE, minimized || maximized);
    state(SC_MOVE, !maximized);
    state(SC_SIZE, !minimized && !maximized && (w.style & WS_THICKFRAME));
    state(SC_MINIMIZE, !minimized && (w.style & WS_MINIMIZEBOX));
    state(SC_MAXIMIZE, !maximized && (w.style & WS_MAXIMIZEBOX));
}

// Opens `menu` as a popup whose top-left corner would be at (x, y); `alt` is where it goes when it does
// not fit to the right (nested popups open to the left of their parent instead).
void openPopup(Tracker& t, uint16_t menu, int x, int y, int altX, int index, bool isSys, bool selectFirst) {
    Menu* m = menuOf(menu);
    Window* owner = ownerOf(t);
    if (!m || !owner) return;
    SendMessage(H(owner), WM_INITMENUPOPUP, menu, MAKELPARAM(WORD(index), isSys ? 1 : 0));
    if (!Win(t.owner) || !(m = menuOf(menu))) return;
    registerPopupClass();
    PopupLayout L = layoutPopup(*m);
    int sw = Metric(SM_CXSCREEN), sh = Metric(SM_CYSCREEN);
    if (x + L.width > sw) x = std::max(0, altX >= 0 ? altX - L.width : sw - L.width);
    if (y + L.height > sh) y = std::max(0, sh - L.height);
    HWND pw = CreateWindow("#MENU", "", WS_POPUP | WS_BORDER, x, y, L.width, L.height, H(owner), HMENU(), HINSTANCE(), nullptr);
    Window* pwin = Win(pw);
    if (!pwin) return;
    auto info = std::make_shared<PopupInfo>();
    info->menu = menu;
    pwin->internal = info;
    pwin->exStyle |= kTopmost;
    Level l;
    l.menu = menu;
    l.window = pw.value;
    t.levels.push_back(l);
    SetWindowPos(pw, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    if (selectFirst)
        for (size_t i = 0; i < m->items.size(); ++i)
            if (selectable(m->items[i])) {
                setLevelSel(t, t.levels.size() - 1, int(i));
                break;
            }
}

// Selects a bar position (-2 the system menu box) after closing every popup; with `open` its popup opens.
void selectBar(Tracker& t, int sel, bool open, bool selectFirst) {
    Window* owner = ownerOf(t);
    if (!owner) return;
    closeLevels(t, 0);
    t.barSel = sel;
    InvalidateFrame(*owner);
    if (sel == -2) {
        if (!owner->sysMenu) owner->sysMenu = MakeSystemMenu(*owner);
        adjustSystemMenu(*owner, owner->sysMenu);
        if (!open) return;
        FrameLayout L = Layout(*owner);
        RECT s = ScreenRect(*owner);
        int x = s.left + L.sysBox.left, y = s.top + L.sysBox.bottom + 1;
        if (owner->style & WS_MINIMIZE) {
            x = s.left;
            y = s.top - 1;
            Menu* sm = menuOf(owner->sysMenu);
            if (sm) y = std::max(0, s.top - layoutPopup(*sm).height);
        }
        openPopup(t, owner->sysMenu, x, y, -1, 0, true, selectFirst);
        return;
    }
    Menu* bar = menuOf(t.bar);
    if (!bar || sel < 0 || sel >= int(bar->items.size())) return;
    sendSelect(t, t.bar, sel);
    const MenuItem& it = bar->items[size_t(sel)];
    if (!open || !(it.flags & MF_POPUP) || (it.flags & (MF_GRAYED | MF_DISABLED))) return;
    FrameLayout L = Layout(*owner);
    std::vector<RECT> rects;
    layoutBar(*bar, L.menuBar.right - L.menuBar.left, rects);
    RECT b = barScreenRect(*owner);
    RECT r = Offset(rects[size_t(sel)], b.left, b.top);
    openPopup(t, it.popup, r.left, r.bottom + 1, -1, sel, false, selectFirst);
}

// Opens the popup of the item selected at `level` beside it.
void openNested(Tracker& t, size_t level, bool selectFirst) {
    if (level >= t.levels.size()) return;
    Level& l = t.levels[level];
    Menu* m = menuOf(l.menu);
    if (!m || l.sel < 0) return;
    const MenuItem& it = m->items[size_t(l.sel)];
    if (!(it.flags & MF_POPUP) || (it.flags & (MF_GRAYED | MF_DISABLED))) return;
    closeLevels(t, level + 1);
    Window* pw = Win(l.window);
    if (!pw) return;
    PopupLayout L = layoutPopup(*m);
    RECT s = ScreenRect(*pw);
    RECT r = Offset(L.rects[size_t(l.sel)], s.left, s.top);
    openPopup(t, it.popup, s.right - 2, r.top - 1, s.left + 2, l.sel, false, selectFirst);
}

// Ends the loop with the item's command, when it can be chosen.
void chooseItem(Tracker& t, uint16_t menu, int index) {
    Menu* m = menuOf(menu);
    if (!m || index < 0 || index >= int(m->items.size())) return;
    const MenuItem& it = m->items[size_t(index)];
    if (!usable(it) || (it.flags & MF_POPUP)) return;
    t.choose = true;
    t.cmd = it.id;
    t.cmdIsSys = m->system;
    t.done = true;
}

// The next item in direction `dir` that can be selected, wrapping round; `from` when there is none.
int nextSelectable(const Menu& m, int from, int dir) {
    int n = int(m.items.size());
    if (n == 0) return -1;
    int i = from;
    for (int k = 0; k < n; ++k) {
        i = (i + dir + n) % n;
        if (i < 0) i = n - 1;
        if (selectable(m.items[size_t(i)])) return i;
    }
    return from;
}

// The positions the bar selection moves through: the system menu box, then the bar items.
std::vector<int> barPositions(Tracker& t) {
    std::vector<int> pos;
    if (t.hasSys) pos.push_back(-2);
    if (Menu* bar = menuOf(t.bar))
        for (size_t i = 0; i < bar->items.size(); ++i) pos.push_back(int(i));
    return pos;
}

// Moves the bar selection; an open popup closes and the new one opens.
void moveBar(Tracker& t, int dir) {
    std::vector<int> pos = barPositions(t);
    if (pos.empty()) return;
    auto it = std::find(pos.begin(), pos.end(), t.barSel);
    int i = it == pos.end() ? 0 : int(it - pos.begin());
    i = (i + dir + int(pos.size())) % int(pos.size());
    bool wasOpen = !t.levels.empty();
    selectBar(t, pos[size_t(i)], wasOpen, true);
}

// Selects (and opens or chooses) the item of the innermost popup or the bar whose mnemonic is `c`.
bool mnemonicIn(Tracker& t, char c) {
    c = char(std::tolower(static_cast<unsigned char>(c)));
    if (!t.levels.empty()) {
        size_t lv = t.levels.size() - 1;
        Menu* m = menuOf(t.levels[lv].menu);
        if (!m) return false;
        int n = int(m->items.size());
        for (int k = 1; k <= n; ++k) {
            int i = (t.levels[lv].sel + k + n) % n;
            if (i < 0) i += n;
            const MenuItem& it = m->items[size_t(i)];
            if (!selectable(it) || mnemonicOf(it.text) != c) continue;
            setLevelSel(t, lv, i);
            if (it.flags & MF_POPUP)
                openNested(t, lv, true);
            else
                chooseItem(t, t.levels[lv].menu, i);
            return true;
        }
        return false;
    }
    Menu* bar = menuOf(t.bar);
    if (!bar) return false;
    for (size_t i = 0; i < bar->items.size(); ++i)
        if (mnemonicOf(bar->items[i].text) == c) {
            selectBar(t, int(i), true, true);
            if (!(bar->items[i].flags & MF_POPUP)) chooseItem(t, t.bar, int(i));
            return true;
        }
    return false;
}

// The loop's keyboard: Escape, Alt, F10, the arrows and Enter.
void onKey(Tracker& t, WPARAM vk) {
    Window* owner = ownerOf(t);
    if (!owner) {
        t.done = true;
        return;
    }
    size_t depth = t.levels.size();
    switch (vk) {
        case VK_ESCAPE:
            if (depth > 1) {
                closeLevels(t, depth - 1);
            } else if (depth == 1) {
                closeLevels(t, 0);
                InvalidateFrame(*owner);
            } else {
                t.done = true;
            }
            return;
        case VK_MENU:
        case VK_F10: t.done = true; return;
        case VK_LEFT:
            if (depth > 1)
                closeLevels(t, depth - 1);
            else
                moveBar(t, -1);
            return;
        case VK_RIGHT:
            if (depth > 0) {
                Level& l = t.levels.back();
                Menu* m = menuOf(l.menu);
                if (m && l.sel >= 0 && (m->items[size_t(l.sel)].flags & MF_POPUP) &&
                    !(m->items[size_t(l.sel)].flags & (MF_GRAYED | MF_DISABLED))) {
                    openNested(t, depth - 1, true);
                    return;
                }
            }
            moveBar(t, +1);
            return;
        case VK_UP:
        case VK_DOWN:
            if (depth == 0) {
                selectBar(t, t.barSel, true, true);
                return;
            }
            if (Menu* m = menuOf(t.levels.back().menu))
                setLevelSel(t, depth - 1, nextSelectable(*m, t.levels.back().sel, vk == VK_DOWN ? 1 : -1));
            return;
        case VK_RETURN:
            if (depth == 0) {
                Menu* bar = menuOf(t.bar);
                if (t.barSel >= 0 && bar && t.barSel < int(bar->items.size()) && !(bar->items[size_t(t.barSel)].flags & MF_POPUP))
                    chooseItem(t, t.bar, t.barSel);
                else
                    selectBar(t, t.barSel, true, true);
                return;
            }
            {
                Level& l = t.levels.back();
                Menu* m = menuOf(l.menu);
                if (!m || l.sel < 0) return;
                if (m->items[size_t(l.sel)].flags & MF_POPUP)
                    openNested(t, depth - 1, true);
                else
                    chooseItem(t, l.menu, l.sel);
            }
            return;
        default: return;
    }
}

// The popup item under a point: -2 outside the popup, -1 on none.
int popupItemAt(const Level& l, POINT screen) {
    Window* pw = Win(l.window);
    Menu* m = menuOf(l.menu);
    if (!pw || !m) return -1;
    RECT s = ScreenRect(*pw);
    if (!Contains(s, screen.x, screen.y)) return -2;
    PopupLayout L = layoutPopup(*m);
    for (size_t i = 0; i < L.rects.size(); ++i)
        if (Contains(L.rects[i], screen.x - s.left, screen.y - s.top)) return int(i);
    return -1;
}

// The bar position under a point: -2 the system menu box, -1 none.
int barItemAt(Tracker& t, POINT screen) {
    Window* owner = ownerOf(t);
    if (!owner) return -1;
    FrameLayout L = Layout(*owner);
    RECT s = ScreenRect(*owner);
    if (t.hasSys && !Empty(L.sysBox) && Contains(Offset(L.sysBox, s.left, s.top), screen.x, screen.y)) return -2;
    Menu* bar = menuOf(t.bar);
    if (!bar || !L.menu) return -1;
    std::vector<RECT> rects;
    layoutBar(*bar, L.menuBar.right - L.menuBar.left, rects);
    RECT b = barScreenRect(*owner);
    for (size_t i = 0; i < rects.size(); ++i)
        if (Contains(Offset(rects[i], b.left, b.top), screen.x, screen.y)) return int(i);
    return -1;
}

// The loop's mouse; `starting` for the press that opened the menu.
void onMouse(Tracker& t, UINT message, POINT p, bool starting) {
    bool down = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_LBUTTONDBLCLK;
    bool up = message == WM_LBUTTONUP || message == WM_RBUTTONUP;
    if (down) t.buttonDown = true;
    for (size_t lv = t.levels.size(); lv-- > 0;) {
        int i = popupItemAt(t.levels[lv], p);
        if (i == -2) continue;
        closeLevels(t, lv + 1);
        setLevelSel(t, lv, i);
        Menu* m = menuOf(t.levels[lv].menu);
        if (i >= 0 && m) {
            const MenuItem& it = m->items[size_t(i)];
            if ((it.flags & MF_POPUP) && !up) openNested(t, lv, false);
            if (up && !(it.flags & MF_POPUP)) chooseItem(t, t.levels[lv].menu, i);
        }
        if (up) t.buttonDown = false;
        return;
    }
    int b = barItemAt(t, p);
    if (b != -1) {
        if (down) {
            if (b == t.barSel && !t.levels.empty() && !starting) {
                closeLevels(t, 0);
                if (Window* o = ownerOf(t)) InvalidateFrame(*o);
            } else {
                selectBar(t, b, true, false);
            }
        } else if (!up && (t.buttonDown || !t.levels.empty()) && b != t.barSel) {
            selectBar(t, b, true, false);
        } else if (up) {
            Menu* bar = menuOf(t.bar);
            if (b >= 0 && bar && !(bar->items[size_t(b)].flags & MF_POPUP)) chooseItem(t, t.bar, b);
        }
        if (up) t.buttonDown = false;
        return;
    }
    // Outside the menu: a press closes it; so does releasing a drag that began on the bar.
    if (down || (up && t.buttonDown)) t.done = true;
    if (up) t.buttonDown = false;
    if (!down && !up && !t.levels.empty())
        setLevelSel(t, t.levels.size() - 1, -1);
}

// The loop's message filter: keys and mouse messages go to the menu; others are dispatched.
bool menuFilter(MSG& m, void* ctx) {
    Tracker& t = *static_cast<Tracker*>(ctx);
    if (!Win(t.owner)) {
        t.done = true;
        return true;
    }
    switch (m.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            switch (m.wParam) {
                case VK_ESCAPE:
                case VK_LEFT:
                case VK_RIGHT:
                case VK_UP:
                case VK_DOWN:
                case VK_RETURN: onKey(t, m.wParam); break;
                case VK_MENU:
                case VK_F10:
                    if (!(DWORD(m.lParam) & (1u << 30))) onKey(t, m.wParam);
                    break;
                default: TranslateMessage(&m); break;
            }
            return true;
        case WM_CHAR:
        case WM_SYSCHAR:
            if (!mnemonicIn(t, char(m.wParam))) MessageBeep(0);
            return true;
        case WM_KEYUP:
        case WM_SYSKEYUP: return true;
        default: break;
    }
    if ((m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) ||
        (m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONDBLCLK)) {
        // A second press on the system menu box soon after the one that opened the menu closes the window.
        const bool leftDown = m.message == WM_LBUTTONDOWN || m.message == WM_LBUTTONDBLCLK ||
                              m.message == WM_NCLBUTTONDOWN || m.message == WM_NCLBUTTONDBLCLK;
        if (leftDown && t.sysByClick && DWORD(m.time) - t.sysClickTime <= GetDoubleClickTime() &&
            barItemAt(t, m.pt) == -2) {
            t.choose = t.cmdIsSys = t.done = true;
            t.cmd = SC_CLOSE;
            return true;
        }
        onMouse(t, m.message <= WM_NCMBUTTONDBLCLK ? m.message - WM_NCMOUSEMOVE + WM_MOUSEMOVE : m.message, m.pt, false);
        return true;
    }
    return false;
}

// Adds an item at the end, keeping only the flags an item holds.
void appendItem(Menu& m, UINT flags, UINT id, uint16_t popup, LPCSTR text) {
    MenuItem it;
    it.flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR | MF_POPUP | MF_MENUBREAK |
                        MF_MENUBARBREAK | MF_HELP);
    it.id = id;
    it.popup = popup;
    std::string t = text ? text : "";
    if (!t.empty() && t[0] == '\b') {
        // A leading backspace moves the item (and those after it) to the right end of the bar.
        it.flags |= MF_HELP;
        t.erase(0, 1);
    }
    it.text = t;
    m.items.push_back(it);
}

// Builds a menu from its template from item `i` to the one marked MF_END, leaving `i` after it.
uint16_t buildMenu(const std::vector<MenuItemTemplate>& t, size_t& i, bool popup) {
    uint16_t handle = newMenu(popup);
    while (i < t.size()) {
        const MenuItemTemplate item = t[i++];
        uint16_t sub = 0;
        if (item.flags & MF_POPUP) sub = buildMenu(t, i, true);
        // Without a menu of its own the template is still read to its end, so the parent's items stay its own.
        if (Menu* self = menuOf(handle))
            appendItem(*self, item.flags & ~MF_END, (item.flags & MF_POPUP) ? 0 : item.id, sub, item.text);
        if (item.flags & MF_END) break;
    }
    return handle;
}

}  // namespace

int MenuBarRows(uint16_t menu, int width) {
    Menu* m = menuOf(menu);
    if (!m) return 1;
    std::vector<RECT> rects;
    return layoutBar(*m, width, rects);
}

bool MenuIsLive(uint16_t menu) { return menuOf(menu) != nullptr; }

bool MenuTrackingSysBox(const Window& w) { return tracker && tracker->owner == w.handle && tracker->barSel == -2; }

void DrawMenuBar(HDC dc, Window& w, const RECT& bar, int) {
    FillRect(dc, &bar, SysBrush(COLOR_MENU));
    Menu* m = menuOf(w.menu);
    if (!m) return;
    std::vector<RECT> rects;
    layoutBar(*m, bar.right - bar.left, rects);
    for (size_t i = 0; i < m->items.size(); ++i) {
        const MenuItem& it = m->items[i];
        RECT r = Offset(rects[i], bar.left, bar.top);
        bool hi = tracker && tracker->owner == w.handle && tracker->barSel == int(i);
        if (hi) FillRect(dc, &r, SysBrush(COLOR_HIGHLIGHT));
        COLORREF c = (it.flags & MF_GRAYED) ? SysColor(COLOR_GRAYTEXT)
                     : hi                   ? SysColor(COLOR_HIGHLIGHTTEXT)
                                            : SysColor(COLOR_MENUTEXT);
        std::string label, accel;
        splitText(it.text, label, accel);
        DrawMenuText(dc, r.left + kBarPad, r.top + (kItemH - kSystemFontHeight) / 2, label, c, true);
    }
}

uint16_t MakeSystemMenu(const Window&) {
    uint16_t h = newMenu(true);
    Menu* m = menuOf(h);
    if (!m) return 0;
    m->system = true;
    appendItem(*m, 0, SC_RESTORE, 0, "&Restore");
    appendItem(*m, 0, SC_MOVE, 0, "&Move");
    appendItem(*m, 0, SC_SIZE, 0, "&Size");
    appendItem(*m, 0, SC_MINIMIZE, 0, "Mi&nimize");
    appendItem(*m, 0, SC_MAXIMIZE, 0, "Ma&ximize");
    appendItem(*m, MF_SEPARATOR, 0, 0, nullptr);
    appendItem(*m, 0, SC_CLOSE, 0, "&Close\tAlt+F4");
    return h;
}

void DestroyMenuTree(uint16_t menu) {
    Menu* m = menuOf(menu);
    if (!m) return;
    std::vector<uint16_t> subs;
    for (const MenuItem& it : m->items)
        if (it.flags & MF_POPUP) subs.push_back(it.popup);
    menus().remove(menu);
    for (uint16_t s : subs) DestroyMenuTree(s);
}

bool MenuHasMnemonic(uint16_t menu, char c) {
    Menu* m = menuOf(menu);
    if (!m) return false;
    c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const MenuItem& it : m->items)
        if (mnemonicOf(it.text) == c) return true;
    return false;
}

void RunMenuLoop(Window& ownerWindow, bool systemMenu, int key, bool byMouse, POINT screen) {
    if (tracker) return;  // one menu at a time
    Window* owner = TopLevelOf(&ownerWindow);
    if (!owner) return;
    HWND oh = H(owner);
    Tracker t;
    t.owner = owner->handle;
    t.bar = (owner->menu && MenuIsLive(owner->menu) && !(owner->style & WS_MINIMIZE)) ? owner->menu : 0;
    t.hasSys = (owner->style & WS_SYSMENU) != 0;
    if (systemMenu && !t.hasSys) return;
    if (!t.bar && !t.hasSys) return;
    if (!systemMenu && !byMouse && key != 0 && key != ' ') {
        // Alt+letter: a letter that no item of the bar carries only beeps.
        if (!t.bar || !MenuHasMnemonic(t.bar, char(key))) {
            MessageBeep(0);
            return;
        }
    }
    if (!owner->sysMenu && t.hasSys) owner->sysMenu = MakeSystemMenu(*owner);
    SendMessage(oh, WM_INITMENU, (systemMenu || !t.bar) ? owner->sysMenu : t.bar, 0);
    if (!(owner = Win(oh))) return;
    tracker = &t;
    HWND oldCapture = SetCapture(oh);
    (void)oldCapture;
    if (systemMenu || (!t.bar && t.hasSys)) {
        selectBar(t, -2, true, !byMouse);
        if (byMouse) t.buttonDown = true;
        t.sysByClick = byMouse;
        t.sysClickTime = DWORD(GetMessageTime());
    } else if (byMouse) {
        onMouse(t, WM_LBUTTONDOWN, screen, true);
    } else if (key) {
        mnemonicIn(t, char(key));
    } else {
        std::vector<int> pos = barPositions(t);
        int first = t.bar ? 0 : -2;
        selectBar(t, first, false, false);
        (void)pos;
    }
    while (!t.done)
        if (!ModalStep(menuFilter, &t, oh, MSGF_MENU)) break;
    closeLevels(t, 0);
    t.barSel = -1;
    tracker = nullptr;
    if (Win(oh)) {
        if (GetCapture() == oh) ReleaseCapture();
        InvalidateFrame(*Win(oh));
        SendMessage(oh, WM_MENUSELECT, 0, MAKELPARAM(0xFFFF, 0));
        if (t.choose) PostMessage(oh, t.cmdIsSys ? WM_SYSCOMMAND : WM_COMMAND, WPARAM(t.cmd), 0);
    }
}

}  // namespace wm

using namespace wm;

// ---- The menu calls ---------------------------------------------------------------------------------------

HMENU LoadMenu(HINSTANCE, LPCSTR name) {
    const std::vector<MenuItemTemplate>* t = FindMenuResource(ResourceKey(name));
    if (!t || t->empty()) return HMENU();
    size_t i = 0;
    return HMENU(buildMenu(*t, i, false));
}

HMENU CreateMenu() { return HMENU(newMenu(false)); }
HMENU CreatePopupMenu() { return HMENU(newMenu(true)); }

BOOL DestroyMenu(HMENU menu) {
    if (!menuOf(menu.value)) return FALSE;
    DestroyMenuTree(menu.value);
    return TRUE;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT idOrPopup, LPCSTR text) {
    Menu* m = menuOf(menu.value);
    if (!m) return FALSE;
    if ((flags & MF_POPUP) && !menuOf(uint16_t(idOrPopup))) return FALSE;
    appendItem(*m, flags, (flags & MF_POPUP) ? 0 : idOrPopup, (flags & MF_POPUP) ? uint16_t(idOrPopup) : 0,
               (flags & MF_SEPARATOR) ? nullptr : text);
    menuChanged(menu.value);
    return TRUE;
}

BOOL SetMenu(HWND h, HMENU menu) {
    Window* w = Win(h);
    if (!w || (w->style & WS_CHILD)) return FALSE;
    if (menu && !menuOf(menu.value)) return FALSE;
    RECT oldClient = ClientScreenRect(*w);
    w->menu = menu.value;
    FrameChanged(*w, oldClient);
    return TRUE;
}

HMENU GetMenu(HWND h) {
    Window* w = Win(h);
    if (!w || (w->style & WS_CHILD) || !menuOf(w->menu)) return HMENU();
    return HMENU(w->menu);
}

void DrawMenuBar(HWND h) {
    if (Window* w = Win(h)) InvalidateFrame(*w);
}

HMENU GetSubMenu(HMENU menu, int position) {
    Menu* m = menuOf(menu.value);
    if (!m || position < 0 || position >= int(m->items.size())) return HMENU();
    const MenuItem& it = m->items[size_t(position)];
    return (it.flags & MF_POPUP) ? HMENU(it.popup) : HMENU();
}

int GetMenuItemCount(HMENU menu) {
    Menu* m = menuOf(menu.value);
    return m ? int(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
    Menu* m = menuOf(menu.value);
    if (!m || position < 0 || position >= int(m->items.size())) return 0xFFFF;
    const MenuItem& it = m->items[size_t(position)];
    return (it.flags & MF_POPUP) ? 0xFFFF : it.id;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    MenuItem* it = findItem(menu.value, item, flags);
    if (!it) return 0xFFFF;
    UINT state = it->flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR | MF_POPUP | MF_MENUBREAK |
                              MF_MENUBARBREAK | MF_HELP);
    if (it->flags & MF_POPUP) {
        Menu* sub = menuOf(it->popup);
        state |= UINT((sub ? sub->items.size() : 0) << 8) & 0xFF00;
    }
    return state;
}

int GetMenuString(HMENU menu, UINT item, LPSTR out, int size, UINT flags) {
    MenuItem* it = findItem(menu.value, item, flags);
    if (!it || !out || size <= 0) return 0;
    int n = std::min<int>(int(it->text.size()), size - 1);
    std::memcpy(out, it->text.data(), size_t(n));
    out[n] = 0;
    return n;
}

int EnableMenuItem(HMENU menu, UINT item, UINT flags) {
    Menu* owner = nullptr;
    MenuItem* it = findItem(menu.value, item, flags, &owner);
    if (!it) return -1;
    int old = int(it->flags & (MF_GRAYED | MF_DISABLED));
    it->flags = (it->flags & ~UINT(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    if (UINT(old) != (flags & (MF_GRAYED | MF_DISABLED))) menuChanged(owner->handle);
    return old;
}

int CheckMenuItem(HMENU menu, UINT item, UINT flags) {
    Menu* owner = nullptr;
    MenuItem* it = findItem(menu.value, item, flags, &owner);
    if (!it) return -1;
    int old = int(it->flags & MF_CHECKED);
    it->flags = (it->flags & ~UINT(MF_CHECKED)) | (flags & MF_CHECKED);
    if (UINT(old) != (flags & MF_CHECKED)) menuChanged(owner->handle);
    return old;
}

HMENU GetSystemMenu(HWND h, BOOL revert) {
    Window* w = Win(h);
    if (!w || !(w->style & WS_SYSMENU)) return HMENU();
    if (revert) {
        if (w->sysMenu) DestroyMenuTree(w->sysMenu);
        w->sysMenu = MakeSystemMenu(*w);
        return HMENU();
    }
    if (!w->sysMenu) w->sysMenu = MakeSystemMenu(*w);
    return HMENU(w->sysMenu);
}

BOOL TrackPopupMenu(HMENU popup, UINT, int x, int y, int, HWND owner, const RECT*) {
    Window* w = Win(owner);
    if (!w || !menuOf(popup.value) || tracker) return FALSE;
    Tracker t;
    t.owner = w->handle;
    tracker = &t;
    SendMessage(owner, WM_INITMENU, popup.value, 0);
    SetCapture(owner);
    openPopup(t, popup.value, x, y, -1, 0, false, false);
    while (!t.done && !t.levels.empty())
        if (!ModalStep(menuFilter, &t, owner, MSGF_MENU)) break;
    closeLevels(t, 0);
    tracker = nullptr;
    if (Win(owner)) {
        if (GetCapture() == owner) ReleaseCapture();
        if (t.choose) PostMessage(owner, WM_COMMAND, WPARAM(t.cmd), 0);
    }
    return TRUE;
}

int PlatformLiveMenus() { return menus().size(); }

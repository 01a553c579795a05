// The registry of the program's resources (menus, accelerators, cursors, icons, dialog templates) and the
// accelerator tables loaded from it.
#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>
#include <unordered_map>

#include "wm_internal.h"

namespace wm {

namespace {

// Keeps the program's registered menus, accelerator tables, cursors, icons and dialog templates in
// maps, each keyed by a name normalized by ResourceKey. Registering copies the caller's data and
// replaces any earlier entry under the same key. Find returns a pointer into the map, or null.
// LoadAccelerators copies a registered table into a second store and returns a numbered handle.
// TranslateAccelerator matches keyboard messages against such a table and turns a match into
// WM_COMMAND.
struct Registry {
    std::map<std::string, std::vector<MenuItemTemplate>> menus;
    std::map<std::string, std::vector<ACCEL>> accels;
    std::map<std::string, CursorTemplate> cursors;
    std::map<std::string, IconTemplate> icons;
    std::map<std::string, DialogTemplate> dialogs;
};

// A function-local static, built on first use.
Registry& reg() {
    static Registry r;
    return r;
}

struct AccelTables {
    std::unordered_map<uint16_t, std::vector<ACCEL>> tables;
    // Handles are handed out from 0x0100 upward and never reused.
    uint16_t next = 0x0100;
};

AccelTables& accelTables() {
    static AccelTables t;
    return t;
}

}  // namespace

namespace {

// "#N". Appended rather than prefixed: g++ 12 at -O3 takes the prefixing insert for an overlapping copy.
std::string NumberKey(long long n) {
    std::string key = "#";
    key += std::to_string(n);
    return key;
}

}  // namespace

// Integer resources and "#" followed only by a number become "#N" in decimal. Every other name is
// uppercased, so lookups ignore case. Examples: MAKEINTRESOURCE(5) and "#05" both give "#5";
// "main" gives "MAIN"; "#5a" gives "#5A". A null name gives a key that every Register function
// rejects.
std::string ResourceKey(LPCSTR name) {
    if (!name) return "";
    if (IS_INTRESOURCE(name)) return NumberKey(static_cast<long long>(reinterpret_cast<uintptr_t>(name)));
    std::string s(name);
    if (s.size() > 1 && s[0] == '#') {
        char* end = nullptr;
        long n = std::strtol(s.c_str() + 1, &end, 10);
        // The whole rest must parse as a number. Because strtol takes a sign, "#-3" gives "#-3".
        if (end && *end == 0) return NumberKey(n);
    }
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

const std::vector<MenuItemTemplate>* FindMenuResource(const std::string& key) {
    auto it = reg().menus.find(key);
    return it == reg().menus.end() ? nullptr : &it->second;
}
const std::vector<ACCEL>* FindAcceleratorResource(const std::string& key) {
    auto it = reg().accels.find(key);
    return it == reg().accels.end() ? nullptr : &it->second;
}
const CursorTemplate* FindCursorResource(const std::string& key) {
    auto it = reg().cursors.find(key);
    return it == reg().cursors.end() ? nullptr : &it->second;
}
const IconTemplate* FindIconResource(const std::string& key) {
    auto it = reg().icons.find(key);
    return it == reg().icons.end() ? nullptr : &it->second;
}
const DialogTemplate* FindDialogResource(const std::string& key) {
    auto it = reg().dialogs.find(key);
    return it == reg().dialogs.end() ? nullptr : &it->second;
}

}  // namespace wm

using namespace wm;

BOOL RegisterMenuResource(LPCSTR name, const MenuItemTemplate* items, int count) {
    std::string key = ResourceKey(name);
    if (key.empty() || !items || count <= 0) return FALSE;
    // Registering the same name again replaces the earlier items.
    reg().menus[key] = std::vector<MenuItemTemplate>(items, items + count);
    return TRUE;
}

BOOL RegisterAcceleratorResource(LPCSTR name, const ACCEL* items, int count) {
    std::string key = ResourceKey(name);
    if (key.empty() || !items || count <= 0) return FALSE;
    reg().accels[key] = std::vector<ACCEL>(items, items + count);
    return TRUE;
}

BOOL RegisterCursorResource(LPCSTR name, const CursorTemplate* cursor) {
    std::string key = ResourceKey(name);
    if (key.empty() || !cursor) return FALSE;
    reg().cursors[key] = *cursor;
    return TRUE;
}

BOOL RegisterIconResource(LPCSTR name, const IconTemplate* icon) {
    std::string key = ResourceKey(name);
    if (key.empty() || !icon) return FALSE;
    reg().icons[key] = *icon;
    return TRUE;
}

BOOL RegisterDialogResource(LPCSTR name, const DialogTemplate* dialog) {
    std::string key = ResourceKey(name);
    if (key.empty() || !dialog) return FALSE;
    reg().dialogs[key] = *dialog;
    return TRUE;
}

// ---- Accelerators ---------------------------------------------------------------------------------------

HACCEL LoadAccelerators(HINSTANCE, LPCSTR name) {
    const std::vector<ACCEL>* t = FindAcceleratorResource(ResourceKey(name));
    if (!t) return HACCEL();
    AccelTables& at = accelTables();
    // One table per name, as a resource is loaded once per module.
    for (auto& [h, v] : at.tables)
        if (v.size() == t->size() && std::equal(v.begin(), v.end(), t->begin(), [](const ACCEL& a, const ACCEL& b) {
                return a.fVirt == b.fVirt && a.key == b.key && a.cmd == b.cmd;
            }))
            return HACCEL(h);
    uint16_t h = at.next++;
    // The table is copied, so registering the name again later does not change a handle already
    // loaded.
    at.tables[h] = *t;
    return HACCEL(h);
}

int TranslateAccelerator(HWND h, HACCEL table, MSG* msg) {
    Window* w = Win(h);
    auto it = accelTables().tables.find(table.value);
    if (!w || !msg || it == accelTables().tables.end()) return 0;
    // Only keys meant for this window (or its children) are looked at, so another window's keys stay its own.
    if (msg->hwnd != h && !IsChild(h, msg->hwnd)) return 0;
    UINT m = msg->message;
    bool key = m == WM_KEYDOWN || m == WM_SYSKEYDOWN;
    bool chr = m == WM_CHAR || m == WM_SYSCHAR;
    if (!key && !chr) return 0;
    // Shift and Ctrl come from the key state, while Alt comes from bit 29 of the message's lParam.
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    bool alt = (DWORD(msg->lParam) & (1u << 29)) != 0;
    for (const ACCEL& a : it->second) {
        bool virt = (a.fVirt & FVIRTKEY) != 0;
        // Virtual-key entries match only key-down messages, and character entries match only
        // character messages.
        if (key != virt) continue;
        if (virt) {
            if (a.key != msg->wParam) continue;
            if (bool(a.fVirt & FSHIFT) != shift || bool(a.fVirt & FCONTROL) != ctrl || bool(a.fVirt & FALT) != alt)
                continue;
        } else {
            if (a.key != msg->wParam) continue;
            // For a character entry, only FALT is checked: it must be set exactly for WM_SYSCHAR.
            // Shift and Ctrl are not compared.
            if (bool(a.fVirt & FALT) != (m == WM_SYSCHAR)) continue;
        }
        UINT cmd = a.cmd;
        HMENU menu = GetMenu(h);
        // 0xFFFF marks a command not found in the window's menu. Such a command is sent with no
        // WM_INITMENU and no gray check.
        UINT state = menu ? GetMenuState(menu, cmd, MF_BYCOMMAND) : 0xFFFF;
        if (state != 0xFFFF) {
            // A command of the menu: the menu is brought up to date first, and a gray item does nothing.
            if (w->style & WS_MINIMIZE) return 1;
            SendMessage(h, WM_INITMENU, menu.value, 0);
            // The window may have been destroyed by WM_INITMENU. The key still counts as
            // translated.
            if (!Win(h)) return 1;
            if (GetMenuState(menu, cmd, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)) return 1;
        }
        // A high word of 1 in lParam marks the command as coming from an accelerator.
        SendMessage(h, WM_COMMAND, WPARAM(cmd), MAKELPARAM(0, 1));
        return 1;
    }
    // 0 tells the caller to translate and dispatch the message as usual.
    return 0;
}

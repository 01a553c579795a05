// The clipboard: one owner, data by format, and formats promised for delayed rendering.
#include <algorithm>
#include <cstring>
#include <map>

#include "host.h"
#include "kernel.h"
#include "wm_internal.h"

namespace {

struct Clipboard {
    uint16_t openedBy = 0;
    bool open = false;
    uint16_t owner = 0;
    std::map<UINT, WORD> data;  // 0: promised, rendered on demand
    bool foreign = false;       // another program of the host's desktop owns it; the host renders its promises
    bool emptied = false;       // emptied since opened: the host learns of the new data when it is closed
};

Clipboard& clip() {
    static Clipboard c;
    return c;
}

void freeData(UINT format, WORD h) {
    if (!h) return;
    if (format == CF_BITMAP || format == CF_PALETTE)
        DeleteObject(HGDIOBJ(h));
    else
        GlobalFree(HGLOBAL(h));
}

}  // namespace

BOOL OpenClipboard(HWND h) {
    Clipboard& c = clip();
    if (c.open) return FALSE;
    PlatformHost().SyncClipboard();
    c.open = true;
    c.openedBy = h.value;
    return TRUE;
}

BOOL CloseClipboard() {
    Clipboard& c = clip();
    if (!c.open) return FALSE;
    c.open = false;
    c.openedBy = 0;
    if (c.emptied) {
        c.emptied = false;
        PlatformHost().ClipboardChanged();
    }
    return TRUE;
}

BOOL EmptyClipboard() {
    Clipboard& c = clip();
    if (!c.open) return FALSE;
    if (c.owner && c.owner != c.openedBy && IsWindow(HWND(c.owner)))
        SendMessage(HWND(c.owner), WM_DESTROYCLIPBOARD, 0, 0);
    for (auto& [f, h] : c.data) freeData(f, h);
    c.data.clear();
    c.owner = c.openedBy;
    c.foreign = false;
    c.emptied = true;
    return TRUE;
}

WORD SetClipboardData(UINT format, WORD handle) {
    Clipboard& c = clip();
    // Rendering on request happens while the clipboard is not open to the owner; accept that as well.
    auto it = c.data.find(format);
    if (it != c.data.end() && it->second && it->second != handle) freeData(format, it->second);
    c.data[format] = handle;
    return handle ? handle : 0;
}

WORD GetClipboardData(UINT format) {
    Clipboard& c = clip();
    if (!c.open) return 0;
    auto it = c.data.find(format);
    if (it == c.data.end()) return 0;
    if (!it->second && c.foreign) {
        std::vector<uint8_t> bytes = PlatformHost().ForeignClipboardData(format);
        HGLOBAL h = bytes.empty() ? HGLOBAL() : GlobalAlloc(GMEM_MOVEABLE, DWORD(bytes.size()));
        void* p = h ? GlobalLock(h) : nullptr;
        if (!p) {
            if (h) GlobalFree(h);
            return 0;
        }
        std::memcpy(p, bytes.data(), bytes.size());
        GlobalUnlock(h);
        it->second = h.value;
    } else if (!it->second && c.owner && IsWindow(HWND(c.owner))) {
        SendMessage(HWND(c.owner), WM_RENDERFORMAT, WPARAM(format), 0);
        it = c.data.find(format);
        if (it == c.data.end()) return 0;
    }
    return it->second;
}

namespace {

// Outside OpenClipboard, a look at the clipboard first learns whether another program took it.
Clipboard& synced() {
    if (!clip().open) PlatformHost().SyncClipboard();
    return clip();
}

}  // namespace

BOOL IsClipboardFormatAvailable(UINT format) { return synced().data.count(format) ? TRUE : FALSE; }

int CountClipboardFormats() { return int(synced().data.size()); }

UINT EnumClipboardFormats(UINT format) {
    Clipboard& c = clip();
    auto it = format == 0 ? c.data.begin() : c.data.upper_bound(format);
    return it == c.data.end() ? 0 : it->first;
}

HWND GetClipboardOwner() {
    Clipboard& c = clip();
    return IsWindow(HWND(c.owner)) ? HWND(c.owner) : HWND();
}

namespace wm {

// The owner is gone: formats it promised and never rendered go with it.
void ClipboardWindowGone(uint16_t window) {
    Clipboard& c = clip();
    if (c.openedBy == window) {
        c.open = false;
        c.openedBy = 0;
    }
    if (c.owner != window) return;
    for (auto it = c.data.begin(); it != c.data.end();) {
        if (!it->second)
            it = c.data.erase(it);
        else
            ++it;
    }
    c.owner = 0;
}

}  // namespace wm

std::vector<std::pair<UINT, bool>> PlatformClipboardFormats() {
    std::vector<std::pair<UINT, bool>> formats;
    for (const auto& [f, h] : clip().data) formats.emplace_back(f, h != 0);
    return formats;
}

void PlatformForeignClipboard(const std::vector<UINT>& formats) {
    Clipboard& c = clip();
    if (c.open) return;
    if (c.owner && IsWindow(HWND(c.owner))) SendMessage(HWND(c.owner), WM_DESTROYCLIPBOARD, 0, 0);
    for (auto& [f, h] : c.data) freeData(f, h);
    c.data.clear();
    c.owner = 0;
    c.foreign = true;
    for (UINT f : formats) c.data[f] = 0;
}

void PlatformResetClipboard() {
    Clipboard& c = clip();
    for (auto& [f, h] : c.data) freeData(f, h);
    c = Clipboard{};
}

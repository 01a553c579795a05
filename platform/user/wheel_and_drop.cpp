// Input the host has beyond keys and buttons: wheel steps become scroll-bar line steps, files let go over a
// window become WM_DROPFILES with an HDROP block of their DOS names.
#include <cstring>
#include <string>
#include <vector>

#include "desktop_host.h"
#include "kernel.h"
#include "platform_control.h"
#include "shellapi.h"
#include "wm_internal.h"

using namespace wm;

namespace {

// The extended style bit DragAcceptFiles sets (beside kTopmost and kModalFrame).
constexpr DWORD kAcceptFiles = 0x0010;

// An HDROP block: where the files were let go (client coordinates), how many, then their names, each
// ending in a NUL.
struct DropHeader {
    // Where the files were let go, relative to the receiving window's client origin.
    POINT point;
    // Number of NUL-terminated names that follow the header.
    WORD count;
};

// Returns null for a window with no parent, which ends the upward walks below.
Window* parentOf(const Window* w) { return w && w->parent ? Win(w->parent) : nullptr; }

}  // namespace

// The target is the window under the cursor, or its nearest ancestor with the matching scroll
// style. Each step becomes one posted line message, followed by a single SB_ENDSCROLL. For
// example, steps = -3 posts three SB_LINEUP and then SB_ENDSCROLL. A zero step count or a disabled
// target posts nothing.
void PlatformWheelEvent(int steps, bool horizontal) {
    const DWORD bar = horizontal ? WS_HSCROLL : WS_VSCROLL;
    Window* w = WindowAt(S().cursor);
    while (w && !(w->style & bar)) w = parentOf(w);
    if (!w || steps == 0 || !Enabled(*w)) return;
    const UINT message = horizontal ? WM_HSCROLL : WM_VSCROLL;
    const WPARAM step = steps > 0 ? SB_LINEDOWN : SB_LINEUP;
    for (int i = 0; i < (steps > 0 ? steps : -steps); ++i) PostMessage(H(w), message, step, 0);
    PostMessage(H(w), message, SB_ENDSCROLL, 0);
}

// The receiver is the nearest window, at the drop point or above it, that DragAcceptFiles marked.
// Host paths with no DOS name are skipped, and nothing is posted if none remain.
void PlatformDropFilesEvent(const std::vector<std::string>& hostPaths, int x, int y) {
    POINT at{int16_t(x), int16_t(y)};
    Window* w = WindowAt(at);
    while (w && !(w->exStyle & kAcceptFiles)) w = parentOf(w);
    if (!w || !Enabled(*w)) return;
    std::vector<std::string> names;
    for (const std::string& path : hostPaths)
        if (std::string dos = PlatformHostToDos(path); !dos.empty()) names.push_back(dos);
    if (names.empty()) return;
    DWORD size = sizeof(DropHeader);
    // Each name counts its terminating NUL. For example, names of 8 and 1 characters need
    // sizeof(DropHeader) + 9 + 2 bytes.
    for (const std::string& n : names) size += DWORD(n.size() + 1);
    // If the message is posted, the block passes to the receiving window, which releases it with
    // DragFinish. On a failed lock it is freed here instead.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* p = block ? static_cast<char*>(GlobalLock(block)) : nullptr;
    if (!p) {
        if (block) GlobalFree(block);
        return;
    }
    POINT origin = ClientOrigin(*w);
    // The screen point is turned into client coordinates and cut to 16 bits.
    DropHeader header{POINT{int16_t(x - origin.x), int16_t(y - origin.y)}, WORD(names.size())};
    std::memcpy(p, &header, sizeof header);
    char* name = p + sizeof header;
    for (const std::string& n : names) {
        std::memcpy(name, n.c_str(), n.size() + 1);
        name += n.size() + 1;
    }
    GlobalUnlock(block);
    PostMessage(H(w), WM_DROPFILES, WPARAM(block.value), 0);
}

void DragAcceptFiles(HWND window, BOOL accept) {
    if (Window* w = Win(window)) {
        if (accept) w->exStyle |= kAcceptFiles;
        else w->exStyle &= ~kAcceptFiles;
    }
}

// An index of 0xFFFF returns the file count, and an index past the count returns 0. Without a
// buffer (or with size 0), the result is the full name length. With a buffer, the name is cut to
// size - 1 characters, and the result is the number copied. For example, size 5 with an
// 8-character name copies 4 characters and returns 4.
UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size) {
    const auto* p = static_cast<const char*>(GlobalLock(drop));
    if (!p) return 0;
    DropHeader header;
    std::memcpy(&header, p, sizeof header);
    UINT result = 0;
    if (index == 0xFFFF) {
        result = header.count;
    } else if (index < header.count) {
        const char* name = p + sizeof header;
        // The names sit back to back, so reaching name N means stepping over the N names before
        // it.
        for (UINT i = 0; i < index; ++i) name += std::strlen(name) + 1;
        result = UINT(std::strlen(name));
        if (buffer && size > 0) {
            UINT n = result < size - 1 ? result : UINT(size - 1);
            std::memcpy(buffer, name, n);
            buffer[n] = 0;
            result = n;
        }
    }
    GlobalUnlock(drop);
    return result;
}

// A null handle is ignored.
void DragFinish(HDROP drop) {
    if (drop) GlobalFree(drop);
}

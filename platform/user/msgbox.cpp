// Message boxes, recorded and answered through the host.
#include <string>

#include "platform_control.h"
#include "user.h"

namespace {

std::function<int(const MessageBoxRecord&)>& answerer() {
    static std::function<int(const MessageBoxRecord&)> a;
    return a;
}

int firstButton(UINT type) {
    switch (type & 0x0F) {
        case MB_OKCANCEL: return IDOK;
        case MB_ABORTRETRYIGNORE: return IDABORT;
        case MB_YESNOCANCEL:
        case MB_YESNO: return IDYES;
        case MB_RETRYCANCEL: return IDRETRY;
        default: return IDOK;
    }
}

}  // namespace

void PlatformSetMessageBoxAnswerer(std::function<int(const MessageBoxRecord&)> a) { answerer() = std::move(a); }

std::vector<MessageBoxRecord>& PlatformMessageBoxLog() {
    static std::vector<MessageBoxRecord> log;
    return log;
}

int MessageBox(HWND, LPCSTR text, LPCSTR caption, UINT type) {
    MessageBoxRecord r;
    r.text = text ? text : "";
    r.caption = caption ? caption : "Error";
    r.type = type;
    r.answer = answerer() ? answerer()(r) : firstButton(type);
    PlatformMessageBoxLog().push_back(r);
    return r.answer;
}

void MessageBeep(UINT) {}

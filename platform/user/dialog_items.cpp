// Reaching a dialog's controls by id: text, numbers, check marks and messages.
#include <cctype>
#include <cstdio>
#include <string>

#include "dialog_internal.h"

HWND GetDlgItem(HWND dialog, int id) {
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (GetDlgCtrlID(c) == id) return c;
    return HWND();
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND c = GetDlgItem(dialog, id);
    return c ? SendMessage(c, message, wParam, lParam) : 0;
}

void SetDlgItemText(HWND dialog, int id, LPCSTR text) {
    if (HWND c = GetDlgItem(dialog, id)) SetWindowText(c, text);
}

int GetDlgItemText(HWND dialog, int id, LPSTR out, int size) {
    HWND c = GetDlgItem(dialog, id);
    if (!c) {
        if (out && size > 0) out[0] = 0;
        return 0;
    }
    return GetWindowText(c, out, size);
}

void SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    char buf[16];
    if (isSigned) std::snprintf(buf, sizeof buf, "%d", int(int16_t(value)));
    else std::snprintf(buf, sizeof buf, "%u", unsigned(uint16_t(value)));
    SetDlgItemText(dialog, id, buf);
}

// Leading blanks are skipped, a minus sign is taken only for a signed number, and anything after the digits,
// no digits at all, or a value outside 16 bits leaves `translated` FALSE and the result 0.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
    if (translated) *translated = FALSE;
    char buf[64] = {};
    GetDlgItemText(dialog, id, buf, sizeof buf);
    const char* p = buf;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (isSigned && *p == '-') {
        negative = true;
        ++p;
    }
    if (!std::isdigit(static_cast<unsigned char>(*p))) return 0;
    long value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        value = value * 10 + (*p - '0');
        if (value > 65535) return 0;
    }
    if (*p) return 0;
    if (negative) value = -value;
    if (isSigned ? (value < -32768 || value > 32767) : value > 65535) return 0;
    if (translated) *translated = TRUE;
    return UINT(uint16_t(int16_t(value)));
}

void CheckDlgButton(HWND dialog, int id, UINT check) { SendDlgItemMessage(dialog, id, BM_SETCHECK, WPARAM(check), 0); }

UINT IsDlgButtonChecked(HWND dialog, int id) { return UINT(SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0)); }

void CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId) {
    for (int id = firstId; id <= lastId; ++id) CheckDlgButton(dialog, id, id == checkId ? 1 : 0);
}

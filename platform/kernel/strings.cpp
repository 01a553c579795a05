// wsprintf and the small string helpers. Output is always bounded by the caller's size and 0-terminated.
#include <cctype>
#include <cstring>
#include <functional>

#include "kernel.h"
#include "platform_control.h"

namespace {

struct Out {
    char* buf;
    size_t size;
    size_t len = 0;
    void put(char c) {
        if (size > 0 && len + 1 < size) buf[len++] = c;
    }
};

void emit(Out& o, const char* text, size_t n, int width, bool left, char pad) {
    size_t fill = width > 0 && size_t(width) > n ? size_t(width) - n : 0;
    if (!left)
        for (size_t i = 0; i < fill; ++i) o.put(pad);
    for (size_t i = 0; i < n; ++i) o.put(text[i]);
    if (left)
        for (size_t i = 0; i < fill; ++i) o.put(' ');
}

}  // namespace

int wvsprintfN(LPSTR out, size_t size, LPCSTR format, va_list args) {
    Out o{out, size};
    if (!out || size == 0) return 0;
    for (const char* p = format ? format : ""; *p; ++p) {
        if (*p != '%') {
            o.put(*p);
            continue;
        }
        ++p;
        bool left = false;
        char pad = ' ';
        for (; *p == '-' || *p == '0' || *p == '#'; ++p) {
            if (*p == '-') left = true;
            if (*p == '0') pad = '0';
        }
        int width = 0;
        while (*p >= '0' && *p <= '9') width = width * 10 + (*p++ - '0');
        int precision = -1;
        if (*p == '.') {
            ++p;
            precision = 0;
            while (*p >= '0' && *p <= '9') precision = precision * 10 + (*p++ - '0');
        }
        bool isLong = false;
        if (*p == 'l' || *p == 'L') {
            isLong = true;
            ++p;
        }
        char tmp[16];
        switch (*p) {
            case 'd':
            case 'i': {
                // Without 'l' the value is a 16-bit int, as the program's 16-bit callers pass it.
                long v = isLong ? long(int32_t(va_arg(args, long))) : long(int16_t(va_arg(args, int)));
                bool neg = v < 0;
                unsigned long m = neg ? 0ul - (unsigned long)v : (unsigned long)v;
                int n = 0;
                char digits[16];
                do {
                    digits[n++] = char('0' + m % 10);
                    m /= 10;
                } while (m);
                int t = 0;
                if (neg && pad == '0') o.put('-'), width = width > 0 ? width - 1 : 0;
                else if (neg) tmp[t++] = '-';
                while (n) tmp[t++] = digits[--n];
                emit(o, tmp, size_t(t), width, left, pad);
                break;
            }
            case 'u':
            case 'x':
            case 'X': {
                unsigned long v = isLong ? (unsigned long)uint32_t(va_arg(args, unsigned long))
                                         : (unsigned long)uint16_t(va_arg(args, unsigned));
                unsigned base = *p == 'u' ? 10 : 16;
                const char* set = *p == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
                char digits[16];
                int n = 0;
                do {
                    digits[n++] = set[v % base];
                    v /= base;
                } while (v);
                int t = 0;
                while (n) tmp[t++] = digits[--n];
                emit(o, tmp, size_t(t), width, left, pad);
                break;
            }
            case 'c': {
                char c = char(va_arg(args, int));
                emit(o, &c, 1, width, left, ' ');
                break;
            }
            case 's': {
                const char* s = va_arg(args, const char*);
                if (!s) s = "(null)";
                size_t n = std::strlen(s);
                if (precision >= 0 && size_t(precision) < n) n = size_t(precision);
                emit(o, s, n, width, left, ' ');
                break;
            }
            case '%': o.put('%'); break;
            case 0: --p; break;
            default: o.put(*p); break;
        }
    }
    o.buf[o.len] = 0;
    return int(o.len);
}

int wsprintfN(LPSTR out, size_t size, LPCSTR format, ...) {
    va_list args;
    va_start(args, format);
    int n = wvsprintfN(out, size, format, args);
    va_end(args);
    return n;
}

LPSTR AnsiUpper(LPSTR s) {
    if (s)
        for (char* p = s; *p; ++p) *p = char(std::toupper(static_cast<unsigned char>(*p)));
    return s;
}

LPSTR AnsiLower(LPSTR s) {
    if (s)
        for (char* p = s; *p; ++p) *p = char(std::tolower(static_cast<unsigned char>(*p)));
    return s;
}

LPSTR lstrcpy(LPSTR dst, LPCSTR src) { return std::strcpy(dst, src); }
LPSTR lstrcat(LPSTR dst, LPCSTR src) { return std::strcat(dst, src); }
int lstrlen(LPCSTR s) { return s ? int(std::strlen(s)) : 0; }
int lstrcmp(LPCSTR a, LPCSTR b) { return std::strcmp(a ? a : "", b ? b : ""); }

int lstrcmpi(LPCSTR a, LPCSTR b) {
    a = a ? a : "";
    b = b ? b : "";
    for (;; ++a, ++b) {
        int x = std::tolower(static_cast<unsigned char>(*a)), y = std::tolower(static_cast<unsigned char>(*b));
        if (x != y || !x) return x - y;
    }
}

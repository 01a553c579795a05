// wsprintf and the small string helpers. Output is always bounded by the caller's size and 0-terminated.
#include <cstring>

#include "kernel.h"
#include "kernel_internal.h"
#include "platform_control.h"

namespace {

// Widths and precisions beyond this add nothing a bounded buffer could hold; capping them keeps the parse
// free of overflow.
constexpr int kMaxField = 4096;

struct Out {
    char* buf;
    size_t size;
    size_t len = 0;
    void put(char c) {
        if (len + 1 < size) buf[len++] = c;
    }
    void fill(char c, size_t n) {
        for (size_t i = 0; i < n && len + 1 < size; ++i) put(c);
    }
};

int readNumber(const char*& p) {
    int n = 0;
    while (*p >= '0' && *p <= '9') {
        n = n * 10 + (*p++ - '0');
        if (n > kMaxField) n = kMaxField;
    }
    return n;
}

// One field: sign or prefix, then zeros to the precision, then the digits or text, padded to the width.
void emitField(Out& o, const char* prefix, const char* body, size_t n, size_t zeros, int width, bool left,
               bool zeroPad) {
    size_t plen = std::strlen(prefix);
    size_t total = plen + zeros + n;
    size_t fill = width > 0 && size_t(width) > total ? size_t(width) - total : 0;
    if (!left && !zeroPad) o.fill(' ', fill);
    for (size_t i = 0; i < plen; ++i) o.put(prefix[i]);
    if (!left && zeroPad) o.fill('0', fill);
    o.fill('0', zeros);
    for (size_t i = 0; i < n; ++i) o.put(body[i]);
    if (left) o.fill(' ', fill);
}

}  // namespace

// Conversions, as Windows' wsprintf has them: %d %i (signed), %u, %x %X, %c, %s, %%; flags '-' (left),
// '0' (zero fill), '#' (0x prefix); a width; a precision (least digits, or most characters of a string);
// 'l' for 32-bit numbers and far strings. Without 'l' a number is 16 bits, as the program's callers pass it
// (int16_t or uint16_t promoted to int); with 'l' it is 32 bits (int32_t, uint32_t).
int wvsprintfN(LPSTR out, size_t size, LPCSTR format, va_list args) {
    if (!out || size == 0) return 0;
    Out o{out, size};
    for (const char* p = format ? format : ""; *p; ++p) {
        if (*p != '%') {
            o.put(*p);
            continue;
        }
        ++p;
        bool left = false, zeroPad = false, alt = false;
        for (; *p == '-' || *p == '0' || *p == '#'; ++p) {
            if (*p == '-') left = true;
            if (*p == '0') zeroPad = true;
            if (*p == '#') alt = true;
        }
        if (left) zeroPad = false;
        int width = readNumber(p);
        int precision = -1;
        if (*p == '.') {
            ++p;
            precision = readNumber(p);
        }
        bool isLong = false;
        if (*p == 'l' || *p == 'L') {
            isLong = true;
            ++p;
        }
        char digits[16];
        size_t n = 0;
        switch (*p) {
            case 'd':
            case 'i': {
                int32_t v = isLong ? va_arg(args, int32_t) : int32_t(int16_t(va_arg(args, int)));
                uint32_t m = v < 0 ? 0u - uint32_t(v) : uint32_t(v);
                char tmp[16];
                do {
                    tmp[n++] = char('0' + m % 10);
                    m /= 10;
                } while (m);
                for (size_t i = 0; i < n; ++i) digits[i] = tmp[n - 1 - i];
                size_t zeros = precision > int(n) ? size_t(precision) - n : 0;
                emitField(o, v < 0 ? "-" : "", digits, n, zeros, width, left, zeroPad && precision < 0);
                break;
            }
            case 'u':
            case 'x':
            case 'X': {
                uint32_t v = isLong ? va_arg(args, uint32_t) : uint32_t(uint16_t(va_arg(args, unsigned)));
                unsigned base = *p == 'u' ? 10 : 16;
                const char* set = *p == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
                char tmp[16];
                do {
                    tmp[n++] = set[v % base];
                    v /= base;
                } while (v);
                for (size_t i = 0; i < n; ++i) digits[i] = tmp[n - 1 - i];
                size_t zeros = precision > int(n) ? size_t(precision) - n : 0;
                const char* prefix = alt && base == 16 ? (*p == 'X' ? "0X" : "0x") : "";
                emitField(o, prefix, digits, n, zeros, width, left, zeroPad && precision < 0);
                break;
            }
            case 'c': {
                char c = char(va_arg(args, int));
                emitField(o, "", &c, 1, 0, width, left, false);
                break;
            }
            case 's': {
                const char* s = va_arg(args, const char*);
                if (!s) s = "(null)";
                // With a precision, no more than that many bytes are looked at: the text need not end.
                size_t len = precision >= 0 ? strnlen(s, size_t(precision)) : std::strlen(s);
                emitField(o, "", s, len, 0, width, left, false);
                break;
            }
            case '%': o.put('%'); break;
            case 0: --p; break;  // a lone '%' at the end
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

// ASCII letters only: the host's names are UTF-8, whose bytes must pass unchanged.
LPSTR AnsiUpper(LPSTR s) {
    if (s)
        for (char* p = s; *p; ++p) *p = kernel_internal::AsciiUpper(*p);
    return s;
}

LPSTR AnsiLower(LPSTR s) {
    if (s)
        for (char* p = s; *p; ++p) *p = kernel_internal::AsciiLower(*p);
    return s;
}

LPSTR lstrcpy(LPSTR dst, LPCSTR src) { return std::strcpy(dst, src ? src : ""); }
LPSTR lstrcat(LPSTR dst, LPCSTR src) { return std::strcat(dst, src ? src : ""); }
int lstrlen(LPCSTR s) { return s ? int(std::strlen(s)) : 0; }

int lstrcmp(LPCSTR a, LPCSTR b) {
    int r = std::strcmp(a ? a : "", b ? b : "");
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int lstrcmpi(LPCSTR a, LPCSTR b) {
    a = a ? a : "";
    b = b ? b : "";
    for (;; ++a, ++b) {
        int x = static_cast<unsigned char>(kernel_internal::AsciiLower(*a));
        int y = static_cast<unsigned char>(kernel_internal::AsciiLower(*b));
        if (x != y) return x < y ? -1 : 1;
        if (!x) return 0;
    }
}

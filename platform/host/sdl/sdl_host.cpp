// The SDL host. SDL events become Platform*Event calls; frames are shown through a streaming texture at the
// desktop's own size, placed in the resizable window by FitScreen (mouse positions are mapped back).
#include "sdl_host.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "clipboard_codec.h"
#include "screen_fit.h"
#include "x11_clipboard.h"

#include "desktop_host.h"
#include "gdi_control.h"
#include "platform_control.h"
#include "kernel.h"
#include "user.h"

namespace {

int virtualKey(SDL_Scancode sc) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 'A' + (sc - SDL_SCANCODE_A);
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return '1' + (sc - SDL_SCANCODE_1);
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return VK_F1 + (sc - SDL_SCANCODE_F1);
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return VK_NUMPAD0 + 1 + (sc - SDL_SCANCODE_KP_1);
    switch (sc) {
        case SDL_SCANCODE_0: return '0';
        case SDL_SCANCODE_KP_0: return VK_NUMPAD0;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
        case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
        case SDL_SCANCODE_BACKSPACE: return VK_BACK;
        case SDL_SCANCODE_TAB: return VK_TAB;
        case SDL_SCANCODE_SPACE: return VK_SPACE;
        case SDL_SCANCODE_MINUS: return VK_OEM_MINUS;
        case SDL_SCANCODE_EQUALS: return VK_OEM_PLUS;
        case SDL_SCANCODE_LEFTBRACKET: return VK_OEM_4;
        case SDL_SCANCODE_RIGHTBRACKET: return VK_OEM_6;
        case SDL_SCANCODE_BACKSLASH: return VK_OEM_5;
        case SDL_SCANCODE_SEMICOLON: return VK_OEM_1;
        case SDL_SCANCODE_APOSTROPHE: return VK_OEM_7;
        case SDL_SCANCODE_GRAVE: return VK_OEM_3;
        case SDL_SCANCODE_COMMA: return VK_OEM_COMMA;
        case SDL_SCANCODE_PERIOD: return VK_OEM_PERIOD;
        case SDL_SCANCODE_SLASH: return VK_OEM_2;
        case SDL_SCANCODE_CAPSLOCK: return VK_CAPITAL;
        case SDL_SCANCODE_PRINTSCREEN: return VK_SNAPSHOT;
        case SDL_SCANCODE_SCROLLLOCK: return VK_SCROLL;
        case SDL_SCANCODE_PAUSE: return VK_PAUSE;
        case SDL_SCANCODE_INSERT: return VK_INSERT;
        case SDL_SCANCODE_HOME: return VK_HOME;
        case SDL_SCANCODE_PAGEUP: return VK_PRIOR;
        case SDL_SCANCODE_DELETE: return VK_DELETE;
        case SDL_SCANCODE_END: return VK_END;
        case SDL_SCANCODE_PAGEDOWN: return VK_NEXT;
        case SDL_SCANCODE_RIGHT: return VK_RIGHT;
        case SDL_SCANCODE_LEFT: return VK_LEFT;
        case SDL_SCANCODE_DOWN: return VK_DOWN;
        case SDL_SCANCODE_UP: return VK_UP;
        case SDL_SCANCODE_NUMLOCKCLEAR: return VK_NUMLOCK;
        case SDL_SCANCODE_KP_DIVIDE: return VK_DIVIDE;
        case SDL_SCANCODE_KP_MULTIPLY: return VK_MULTIPLY;
        case SDL_SCANCODE_KP_MINUS: return VK_SUBTRACT;
        case SDL_SCANCODE_KP_PLUS: return VK_ADD;
        case SDL_SCANCODE_KP_PERIOD: return VK_DECIMAL;
        case SDL_SCANCODE_LSHIFT:
        case SDL_SCANCODE_RSHIFT: return VK_SHIFT;
        case SDL_SCANCODE_LCTRL:
        case SDL_SCANCODE_RCTRL: return VK_CONTROL;
        case SDL_SCANCODE_LALT:
        case SDL_SCANCODE_RALT: return VK_MENU;
        default: return 0;
    }
}

class SdlHost : public Host {
public:
    ~SdlHost() override {
        // The clipboard manager takes what is offered before anything else goes: it is rendered from the
        // platform's clipboard through this host's own functions.
        desktopClipboard_.reset();
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool Open(std::string* whyNot) {
        // Only the desktops the environment names are tried (unless SDL_VIDEODRIVER chooses), so a display
        // that cannot be opened is reported as such.
        const char* x = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        const char* chosen = std::getenv("SDL_VIDEODRIVER");
        std::string drivers = std::string(wayland && *wayland ? "wayland," : "") + (x && *x ? "x11" : "");
        if (!(chosen && *chosen) && !drivers.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            if (whyNot && x && *x) *whyNot = std::string("cannot open the X display \"") + x + "\"";
            else if (whyNot) *whyNot = SDL_GetError();
            return false;
        }
        // SDL falls back to drivers that show nothing when the display cannot be opened: those are refused.
        const char* driver = SDL_GetCurrentVideoDriver();
        if (!driver || !std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy") ||
            !std::strcmp(driver, "evdev")) {
            if (whyNot)
                *whyNot = x && *x ? std::string("cannot open the X display \"") + x + "\""
                                  : std::string("no video driver could open a display");
            return false;
        }
        width_ = GetSystemMetrics(SM_CXSCREEN);
        height_ = GetSystemMetrics(SM_CYSCREEN);
        // The desktop is shown whole; a smaller real screen gets it scaled down, keeping its proportions.
        int ww = width_, wh = height_;
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
            double s = std::min({1.0, double(usable.w) / width_, double(usable.h) / height_});
            ww = std::max(1, int(width_ * s));
            wh = std::max(1, int(height_ * s));
        }
        window_ = SDL_CreateWindow("Lumora", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ww, wh,
                                   SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window_) {
            if (whyNot) *whyNot = SDL_GetError();
            return false;
        }
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) {
            if (whyNot) *whyNot = SDL_GetError();
            return false;
        }
        // Screen pixels grow as square blocks.
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width_, height_);
        if (!texture_) {
            if (whyNot) *whyNot = SDL_GetError();
            return false;
        }
        SDL_ShowCursor(SDL_DISABLE);  // the platform draws its own cursor into the frames
        if (!std::strcmp(driver, "x11")) desktopClipboard_ = X11Clipboard::Open(nullptr);
        return true;
    }

    const char* Name() const override { return "sdl"; }
    DWORD Now() override { return DWORD(SDL_GetTicks()); }

    void Present(const HostFrame& frame) override {
        if (frame.width != width_ || frame.height != height_ || !frame.pixels) return;
        coverMonitor(frame.coversScreen);
        last_.assign(frame.pixels, frame.pixels + size_t(width_) * size_t(height_));
        show(last_);
    }

    bool Pump(bool wait, DWORD timeoutMs) override {
        SDL_Event e;
        if (wait && desktopClipboard_) {
            // Other programs' requests for the clipboard are answered while waiting.
            DWORD start = Now();
            bool got = false;
            while (!got && (timeoutMs == 0xFFFFFFFF || Now() - start < timeoutMs)) {
                serveClipboard();
                DWORD left = timeoutMs == 0xFFFFFFFF ? 20 : timeoutMs - std::min(timeoutMs, Now() - start);
                got = SDL_WaitEventTimeout(&e, int(std::min<DWORD>(left, 20))) != 0;
            }
            if (got) handle(e);
        } else if (wait) {
            int t = timeoutMs == 0xFFFFFFFF ? -1 : int(std::min<DWORD>(timeoutMs, 0x7FFFFFFF));
            if (SDL_WaitEventTimeout(&e, t)) handle(e);
        }
        serveClipboard();
        while (SDL_PollEvent(&e)) handle(e);
        return true;
    }

    void SyncClipboard() override {
        if (!desktopClipboard_ || inClipboard_) return;
        inClipboard_ = true;
        desktopClipboard_->Serve();
        std::vector<std::string> targets;
        if (desktopClipboard_->ForeignOwnerChanged(targets)) {
            std::vector<UINT> formats;
            auto offers = [&](const char* t) { return std::find(targets.begin(), targets.end(), t) != targets.end(); };
            if (offers("image/png") || offers("image/bmp")) formats.push_back(CF_DIB);
            if (offers("UTF8_STRING") || offers("STRING")) formats.push_back(CF_TEXT);
            PlatformForeignClipboard(formats);
        }
        inClipboard_ = false;
    }

    void ClipboardChanged() override {
        if (!desktopClipboard_) return;
        std::vector<std::string> targets;
        for (const auto& [format, present] : PlatformClipboardFormats()) {
            if (format == CF_DIB) targets.insert(targets.end(), {"image/png", "image/bmp"});
            if (format == CF_TEXT) targets.insert(targets.end(), {"UTF8_STRING", "STRING"});
        }
        if (targets.empty()) return;
        desktopClipboard_->Offer(targets, [this](const std::string& target) { return renderForDesktop(target); });
    }

    std::vector<uint8_t> ForeignClipboardData(UINT format) override {
        if (!desktopClipboard_) return {};
        if (format == CF_DIB) {
            std::vector<uint8_t> dib = DibFromPng(desktopClipboard_->Fetch("image/png"));
            return dib.empty() ? DibFromBmp(desktopClipboard_->Fetch("image/bmp")) : dib;
        }
        if (format != CF_TEXT) return {};
        std::vector<uint8_t> text;
        std::vector<uint8_t> utf8 = desktopClipboard_->Fetch("UTF8_STRING");
        if (!utf8.empty()) {
            // The clipboard's text is Latin-1: other characters become '?'.
            for (size_t i = 0; i < utf8.size(); ++i) {
                uint8_t c = utf8[i];
                if (c < 0x80) {
                    text.push_back(c);
                } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
                    unsigned code = (c & 0x1Fu) << 6 | (utf8[++i] & 0x3Fu);
                    text.push_back(code < 0x100 ? uint8_t(code) : uint8_t('?'));
                } else if ((c & 0xC0) != 0x80) {
                    text.push_back('?');
                }
            }
        } else {
            text = desktopClipboard_->Fetch("STRING");
        }
        if (text.empty()) return {};
        text.push_back(0);
        return text;
    }

    void Beep(UINT) override {
        // A visual bell: the window flashes inverted for a moment.
        if (last_.empty()) return;
        std::vector<uint32_t> inverted(last_.size());
        for (size_t i = 0; i < last_.size(); ++i) inverted[i] = ~last_[i] & 0xFFFFFF;
        show(inverted);
        SDL_Delay(60);
        show(last_);
    }

    void MoveCursor(int x, int y) override {
        // From screen pixels to window coordinates, through the place the screen has in the drawable.
        ScreenPlace p = place();
        double k = windowPerPixel();
        if (width_ > 0 && height_ > 0)
            SDL_WarpMouseInWindow(window_, int((p.x + int64_t(x) * p.width / width_) * k),
                                  int((p.y + int64_t(y) * p.height / height_) * k));
    }

private:
    // The screen's place in the window's drawable (which may have more pixels than the window has points).
    ScreenPlace place() const {
        int ow = 0, oh = 0;
        SDL_GetRendererOutputSize(renderer_, &ow, &oh);
        return FitScreen(width_, height_, ow, oh, covering_ ? ScreenScale::kFill : ScreenScale::kWholeFactors);
    }
    // Window points per drawable pixel.
    double windowPerPixel() const {
        int ww = 0, wh = 0, ow = 0, oh = 0;
        SDL_GetWindowSize(window_, &ww, &wh);
        SDL_GetRendererOutputSize(renderer_, &ow, &oh);
        return ow > 0 ? double(ww) / ow : 1.0;
    }
    // The screen pixel under a window position.
    void toScreen(int wx, int wy, int& sx, int& sy) const {
        double k = windowPerPixel();
        WindowToScreen(place(), width_, height_, int(wx / k), int(wy / k), sx, sy);
    }

    // The picture alone on the screen covers the whole monitor; afterwards SDL gives the window back its size
    // and place.
    void coverMonitor(bool cover) {
        if (cover == covering_) return;
        if (SDL_SetWindowFullscreen(window_, cover ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) covering_ = cover;
    }

    // The desktop placed in the window by place(), black bars beside it; pixels are repeated, not blended, so
    // palette pictures stay sharp.
    void show(const std::vector<uint32_t>& pixels) {
        SDL_UpdateTexture(texture_, nullptr, pixels.data(), width_ * 4);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        ScreenPlace p = place();
        SDL_Rect to{p.x, p.y, p.width, p.height};
        SDL_RenderCopy(renderer_, texture_, nullptr, &to);
        SDL_RenderPresent(renderer_);
    }

    static int button(Uint8 b) { return b == SDL_BUTTON_LEFT ? 0 : b == SDL_BUTTON_RIGHT ? 1 : b == SDL_BUTTON_MIDDLE ? 2 : -1; }

    void handle(const SDL_Event& e) {
        switch (e.type) {
            case SDL_QUIT: PlatformCloseRequest(); break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                if (int vk = virtualKey(e.key.keysym.scancode)) PlatformKeyEvent(vk, e.type == SDL_KEYDOWN);
                break;
            case SDL_MOUSEMOTION: {
                int x, y;
                toScreen(e.motion.x, e.motion.y, x, y);
                PlatformMouseMoveEvent(x, y);
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (int b = button(e.button.button); b >= 0) {
                    int x, y;
                    toScreen(e.button.x, e.button.y, x, y);
                    PlatformMouseButtonEvent(b, e.type == SDL_MOUSEBUTTONDOWN, x, y);
                }
                break;
            case SDL_MOUSEWHEEL: {
                // One notch is one line step; a wheel turned towards the user scrolls down, with Shift right.
                int down = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? e.wheel.y : -e.wheel.y;
                int right = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.x : e.wheel.x;
                if (SDL_GetModState() & KMOD_SHIFT) std::swap(down, right);
                if (down) PlatformWheelEvent(down, false);
                if (right) PlatformWheelEvent(right, true);
                break;
            }
            case SDL_DROPFILE:
                if (e.drop.file) {
                    dropped_.push_back(e.drop.file);
                    SDL_free(e.drop.file);
                }
                break;
            case SDL_DROPCOMPLETE: {

                // The files go to the window under the pointer, where they were let go.
                int gx = 0, gy = 0, wx = 0, wy = 0, x, y;
                SDL_GetGlobalMouseState(&gx, &gy);
                SDL_GetWindowPosition(window_, &wx, &wy);
                toScreen(gx - wx, gy - wy, x, y);
                if (!dropped_.empty()) PlatformDropFilesEvent(dropped_, x, y);
                dropped_.clear();
                break;
            }
            case SDL_WINDOWEVENT:
                if ((e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) &&
                    !last_.empty())
                    show(last_);
                break;
            default: break;
        }
    }

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    std::vector<uint32_t> last_;
    std::unique_ptr<X11Clipboard> desktopClipboard_;  // null when the display is not X11
    bool inClipboard_ = false;                        // answering another program, which opens the clipboard

    void serveClipboard() {
        if (!desktopClipboard_ || inClipboard_) return;
        inClipboard_ = true;
        desktopClipboard_->Serve();
        inClipboard_ = false;
    }

    // The platform's clipboard in one of the desktop's targets, rendered by its owner now if it was promised.
    std::vector<uint8_t> renderForDesktop(const std::string& target) {
        bool text = target == "UTF8_STRING" || target == "STRING";
        if (!OpenClipboard(HWND())) return {};
        HGLOBAL h = HGLOBAL(GetClipboardData(text ? CF_TEXT : CF_DIB));
        std::vector<uint8_t> bytes;
        if (const auto* p = h ? static_cast<const uint8_t*>(GlobalLock(h)) : nullptr) {
            DWORD size = GlobalSize(h);
            if (text) {
                // Latin-1 up to its NUL; UTF8_STRING gets each upper character as two bytes.
                for (DWORD i = 0; i < size && p[i]; ++i) {
                    if (target == "UTF8_STRING" && p[i] >= 0x80) {
                        bytes.push_back(uint8_t(0xC0 | p[i] >> 6));
                        bytes.push_back(uint8_t(0x80 | (p[i] & 0x3F)));
                    } else {
                        bytes.push_back(p[i]);
                    }
                }
            } else {
                bytes.assign(p, p + size);
            }
            GlobalUnlock(h);
        }
        CloseClipboard();
        if (text) return bytes;
        return target == "image/png" ? PngFromDib(bytes) : BmpFromDib(bytes);
    }
    std::vector<std::string> dropped_;  // files of a drop still going on
    bool covering_ = false;
};

}  // namespace

std::unique_ptr<Host> CreateSdlHost(std::string* whyNot) {
    auto host = std::make_unique<SdlHost>();
    if (!host->Open(whyNot)) return nullptr;
    return host;
}

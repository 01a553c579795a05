// The real program on the SDL host under a virtual X server: its main window, at half the screen, is found
// on the X display by the frame the platform draws, a dialog it opens over it, and F2 making it cover the
// screen. Without a display the program says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

#ifdef LUMORA_PROGRAM
bool Have(const char* tool) { return testsupport::RunCommand(std::string("command -v ") + tool + " >/dev/null 2>&1") == 0; }

std::string ShellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

uint32_t PixelAt(const testsupport::RgbImage& img, int x, int y) {
    const uint8_t* p = &img.rgb[(size_t(y) * size_t(img.width) + size_t(x)) * 3];
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

// The longest run of the active caption colour on any row of the picture.
struct CaptionRun {
    int length = 0, row = -1, start = 0;
};
CaptionRun LongestCaptionRun(const testsupport::RgbImage& img) {
    CaptionRun best;
    for (int y = 0; y < img.height; ++y) {
        int run = 0;
        for (int x = 0; x < img.width; ++x) {
            run = PixelAt(img, x, y) == 0x000080u ? run + 1 : 0;
            if (run > best.length) best = CaptionRun{run, y, x - run + 1};
        }
    }
    return best;
}

// Runs a shell script on a virtual X display that leaves captures shot1.png ... in `dir`; then, from the last
// back, reads the first whose active caption is at least `minLength` long into `img`. Two servers started at
// once may take the same display number, and the loser's clients find no display: that run is tried again.
CaptionRun CaptionOnDisplay(const std::string& script, const testsupport::TempDir& dir, int shots, int minLength,
                            testsupport::RgbImage& img, std::string& out) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        out.clear();
        int rc = testsupport::RunCommand(
            testsupport::XvfbRun("-screen 0 1280x1024x24") + " sh -c " + ShellQuote(script) + " 2>&1", &out);
        EXPECT_EQ(rc, 0) << out;
        if (out.find("no display to show") == std::string::npos) break;
    }
    CaptionRun caption;
    for (int i = shots; i >= 1 && caption.length < minLength; --i)
        if (testsupport::ReadPng(dir / ("shot" + std::to_string(i) + ".png"), img)) caption = LongestCaptionRun(img);
    return caption;
}

// The two PNG files in `dir` hold the same picture; `out` tells what the run said.
void SamePixels(const testsupport::TempDir& dir, const std::string& got, const std::string& want,
                const std::string& out) {
    testsupport::RgbImage a, b;
    ASSERT_TRUE(testsupport::ReadPng(dir.path() / got, a)) << got << "\n" << out;
    ASSERT_TRUE(testsupport::ReadPng(dir.path() / want, b)) << want;
    EXPECT_EQ(a.width, b.width) << got;
    EXPECT_EQ(a.height, b.height) << got;
    EXPECT_TRUE(a.rgb == b.rgb) << got << " differs from " << want;
}
#endif

TEST(Program, WithoutADisplayPointsToTheScriptRunner) {
#ifndef LUMORA_PROGRAM
    GTEST_SKIP() << "built without the SDL host";
#else
    std::string out;
    int rc = testsupport::RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY " + ShellQuote(LUMORA_PROGRAM) + " 2>&1", &out);
    EXPECT_EQ(rc, 1);
    EXPECT_NE(out.find("no display"), std::string::npos) << out;
    EXPECT_NE(out.find("lumora-script"), std::string::npos) << out;
#endif
}

TEST(Program, MainWindowShowsOnTheXDisplay) {
#ifndef LUMORA_PROGRAM
    GTEST_SKIP() << "built without the SDL host";
#else
    if (!Have("xvfb-run") || !Have("xwd") || !Have("convert")) GTEST_SKIP() << "xvfb-run, xwd or convert is missing";
    testsupport::TempDir dir;
    // The program never ends by itself: the display is captured a few times while it runs, then it is stopped.
    std::string script = "export SDL_VIDEODRIVER=x11 LUMORA_WINDIR=" + ShellQuote(dir.path().string()) + "; " +
                         ShellQuote(LUMORA_PROGRAM) + " & pid=$!; for i in 1 2 3 4 5 6; do sleep 0.4; " +
                         "xwd -root -silent | convert xwd:- png:" + ShellQuote(dir.path().string()) +
                         "/shot$i.png; done; kill $pid; wait $pid; true";
    // The last capture in which the active caption shows is looked at.
    std::string out;
    testsupport::RgbImage img;
    CaptionRun caption = CaptionOnDisplay(script, dir, 6, 300, img, out);
    const int bestLen = caption.length, bestRow = caption.row, bestStart = caption.start;
    ASSERT_GE(bestLen, 300) << "no caption bar found on the display\n" << out;
    auto at = [&](int x, int y) { return PixelAt(img, x, y); };
    // From the caption, walk out to the frame's outer lines on both sides: the window is half the 1024-pixel
    // desktop wide.
    int top = bestRow;
    while (top > 0 && at(bestStart + 10, top - 1) == 0x000080u) --top;
    int left = bestStart, right = bestStart + bestLen;
    while (left > 0 && at(left - 1, top + 5) != 0x008080u) --left;
    while (right < img.width && at(right, top + 5) != 0x008080u) ++right;
    EXPECT_EQ(right - left, 512) << "window from x " << left << " to " << right;
    EXPECT_EQ(at(left, top + 5), 0x000000u) << "the frame's outer line";
#endif
}

// F2 under the SDL host: the window covers the whole X screen with the platform's screen scaled to fit (1024 x
// 768 into 1280 x 1024: 1280 x 960 between black bars), the picture alone in its middle; a key brings the
// window back at its size and place. A small window manager does what desktops do with a full-screen request.
TEST(Program, FullScreenViewCoversTheXScreen) {
#ifndef LUMORA_PROGRAM
    GTEST_SKIP() << "built without the SDL host";
#else
    if (!Have("xvfb-run") || !Have("xwd") || !Have("convert") || !Have("xdotool") || !Have("evilwm") || !Have("xprop"))
        GTEST_SKIP() << "xvfb-run, xwd, convert, xdotool, evilwm or xprop is missing";
    testsupport::TempDir dir;
    const std::string d = ShellQuote(dir.path().string());
    const std::string sample = ShellQuote((std::filesystem::path(LUMORA_SOURCE_DIR) / "samples" / "sunset.bmp").string());
    // Keys go to the window under the pointer; the pointer moves after F2 so that the platform's own cursor
    // rests on the picture.
    // Each step waits (up to 10 s) for what it brings about, however slowly a busy machine gets there.
    const std::string geometry = "xdotool getwindowgeometry $w";
    auto awaiting = [](const std::string& condition) {
        return "for i in $(seq 50); do " + condition + " && break; sleep 0.2; done; ";
    };
    std::string script = "export SDL_VIDEODRIVER=x11 LUMORA_WINDIR=" + d + "; evilwm & wm=$!; " +
                         awaiting("xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'") +
                         ShellQuote(LUMORA_PROGRAM) + " " + sample + " & pid=$!; " +
                         awaiting("w=$(xdotool search --name '^Lumora' | head -1); [ -n \"$w\" ]") +
                         "sleep 1; xdotool mousemove 640 512; sleep 0.3; " + geometry + " > " + d + "/before.txt; " +
                         "xdotool key F2; " + awaiting(geometry + " | grep -q 1280x1024") +
                         "sleep 0.5; xdotool mousemove 641 512; sleep 0.5; " + geometry + " > " + d + "/during.txt; " +
                         "xwd -root -silent | convert xwd:- png:" + d + "/view.png; xdotool key space; " +
                         awaiting("! " + geometry + " | grep -q 1280x1024") + "sleep 0.5; " + geometry + " > " + d +
                         "/after.txt; kill $pid $wm; wait $pid; true";
    std::string out;
    int rc = testsupport::RunCommand(testsupport::XvfbRun("-screen 0 1280x1024x24")
            + " sh -c " + ShellQuote(script) + " 2>&1",
                                     &out);
    ASSERT_EQ(rc, 0) << out;
    // "Position: X,Y (screen: 0)" and "Geometry: WxH" of the program's X window.
    auto place = [&](const char* file) {
        std::ifstream in(dir.path() / file);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        size_t at = text.find("Position: ");
        return at == std::string::npos ? std::string("none") : text.substr(at);
    };
    EXPECT_NE(place("during.txt").find("Position: 0,0 (screen: 0)\n  Geometry: 1280x1024"), std::string::npos)
        << place("during.txt") << out;
    EXPECT_EQ(place("after.txt"), place("before.txt")) << out;
    EXPECT_EQ(place("before.txt").find("1280x1024"), std::string::npos) << out;

    testsupport::RgbImage img;
    ASSERT_TRUE(testsupport::ReadPng(dir.path() / "view.png", img)) << out;
    ASSERT_EQ(img.width, 1280);
    ASSERT_EQ(img.height, 1024);
    // Everything is black but the picture: 160 x 100 at the platform screen's middle, 200 x 125 here.
    int left = img.width, top = img.height, right = -1, bottom = -1;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const uint8_t* p = &img.rgb[(size_t(y) * size_t(img.width) + size_t(x)) * 3];
            if (p[0] | p[1] | p[2]) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
    EXPECT_NEAR(left, 540, 1);
    EXPECT_NEAR(right, 739, 1);
    EXPECT_NEAR(top, 449, 1);
    EXPECT_NEAR(bottom, 574, 1);
    // Pixels are repeated, not blended: the picture keeps its 256 colours at most.
    std::set<uint32_t> colors;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            const uint8_t* p = &img.rgb[(size_t(y) * size_t(img.width) + size_t(x)) * 3];
            colors.insert((uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]);
        }
    EXPECT_LE(colors.size(), 256u);
#endif
}

TEST(Program, ADialogShowsOnTheXDisplay) {
#ifndef LUMORA_PROGRAM
    GTEST_SKIP() << "built without the SDL host";
#else
    if (!Have("xvfb-run") || !Have("xwd") || !Have("convert") || !Have("xdotool"))
        GTEST_SKIP() << "xvfb-run, xwd, convert or xdotool is missing";
    testsupport::TempDir dir;
    // The program's window is found by its process once it is shown, given the keyboard focus and sent F4,
    // which opens the Resize dialog over the picture; the display is captured a few times after. Every wait
    // is bounded, and as a close request does not reach a window whose modal dialog is up, the program is
    // killed in the end.
    std::string script =
        "export SDL_VIDEODRIVER=x11 LUMORA_WINDIR=" + ShellQuote(dir.path().string()) + "; " +
        ShellQuote(LUMORA_PROGRAM) + " " + ShellQuote(std::string(LUMORA_SOURCE_DIR) + "/samples/sunset.bmp") +
        " & pid=$!; w=; for i in $(seq 200); do w=$(xdotool search --onlyvisible --pid $pid 2>/dev/null | "
        "head -n 1); [ -n \"$w\" ] && break; sleep 0.1; done; [ -n \"$w\" ] || echo 'no window for the program'; "
        "sleep 0.5; xdotool windowfocus \"$w\"; sleep 0.3; xdotool key F4; for i in 1 2 3 4 5 6 7 8; do sleep 0.5; "
        "xwd -root -silent | convert xwd:- png:" + ShellQuote(dir.path().string()) + "/shot$i.png; done; "
        "kill $pid; for i in $(seq 20); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done; "
        "kill -9 $pid 2>/dev/null; wait $pid; true";
    // The dialog is the active window: its caption is the only run of the active caption colour, wider than
    // the small main window (fitted to the 160-pixel picture) whose caption turned inactive. The last
    // capture that shows it is looked at.
    std::string out;
    testsupport::RgbImage img;
    CaptionRun caption = CaptionOnDisplay(script, dir, 8, 150, img, out);
    ASSERT_GE(caption.length, 150) << "no active caption on the display\n" << out;
    EXPECT_LT(caption.length, 400) << "the active caption is the dialog's";
    // Below the caption lies the dialog's white client area, with the text of its controls in black.
    int below = caption.row;
    while (below < img.height && PixelAt(img, caption.start + 10, below) == 0x000080u) ++below;
    int white = 0, black = 0;
    for (int y = below + 2; y < below + 100 && y < img.height; ++y)
        for (int x = caption.start; x < caption.start + caption.length; ++x) {
            uint32_t c = PixelAt(img, x, y);
            white += c == 0xFFFFFFu;
            black += c == 0x000000u;
        }
    EXPECT_GT(white, 8 * black) << "mostly the dialog's background";
    EXPECT_GT(black, 100) << "its labels and frames";
#endif
}

// The desktop's clipboard under X11, with xclip as the other program: Edit > Copy offers the picture as
// image/png and image/bmp with its exact pixels, and only the selection's pixels once a selection is made (with
// the Clip box); a PNG that xclip offers pastes with its exact pixels (read back by copying the pasted picture
// out again), whether it is RGB, palette or gray.
TEST(Program, ClipboardIsSharedWithOtherXPrograms) {
#ifndef LUMORA_PROGRAM
    GTEST_SKIP() << "built without the SDL host";
#else
    if (!Have("xvfb-run") || !Have("xdotool") || !Have("xclip") || !Have("convert"))
        GTEST_SKIP() << "xvfb-run, xdotool, xclip or convert is missing";
    testsupport::TempDir dir;
    const std::string d = ShellQuote(dir.path().string());
    const std::string samples = std::string(LUMORA_SOURCE_DIR) + "/samples/";
    const std::string sunset = ShellQuote(samples + "sunset.bmp");
    const std::string harbour = ShellQuote(samples + "harbour.bmp");
    // What is pasted: an RGB picture with odd rows, a palette one, and a gray one.
    const std::vector<std::string> pastes = {
        "convert " + harbour + " -crop 37x23+100+100 +repage PNG24:" + d + "/in1.png",
        "convert " + sunset + " PNG8:" + d + "/in2.png",
        "convert " + harbour + " -colorspace Gray -crop 61x40+0+0 +repage -depth 8 PNG8:" + d + "/in3.png"};
    for (const std::string& make : pastes) ASSERT_EQ(testsupport::RunCommand(make), 0) << make;
    ASSERT_EQ(testsupport::RunCommand("convert " + sunset + " PNG24:" + d + "/sunset.png"), 0);
    ASSERT_EQ(testsupport::RunCommand("convert " + sunset + " -crop 100x50+10+20 +repage PNG24:" + d + "/part.png"), 0);

    // Lumora owns the clipboard once it offers image/bmp (xclip offers the one target it was given).
    const std::string ownsClipboard =
        "for i in $(seq 50); do xclip -selection clipboard -t TARGETS -o 2>/dev/null | grep -q image/bmp && break; "
        "sleep 0.2; done; ";
    const std::string copy = "xdotool key alt+e; sleep 0.3; xdotool key y; " + ownsClipboard;
    std::string script =
        "export SDL_VIDEODRIVER=x11 LUMORA_WINDIR=" + d + "; " + ShellQuote(LUMORA_PROGRAM) + " " + sunset +
        " & pid=$!; w=; for i in $(seq 200); do w=$(xdotool search --onlyvisible --pid $pid 2>/dev/null | "
        "head -n 1); [ -n \"$w\" ] && break; sleep 0.1; done; sleep 0.5; xdotool windowfocus \"$w\"; sleep 0.3; " +
        copy + "xclip -selection clipboard -t image/png -o > " + d + "/copied.png; " +
        "xclip -selection clipboard -t image/bmp -o > " + d + "/copied.bmp; " +
        // F3's Clip box selects (10,20)-(110,70): X, Y, width, height.
        "xdotool key F3; sleep 0.5; xdotool type 10; xdotool key Tab; xdotool type 20; xdotool key Tab; "
        "xdotool type 100; xdotool key Tab; xdotool type 50; xdotool key Return; sleep 0.3; " +
        copy + "xclip -selection clipboard -t image/png -o > " + d + "/selected.png; ";
    for (size_t i = 1; i <= pastes.size(); ++i) {
        const std::string n = std::to_string(i);
        script += "xclip -selection clipboard -t image/png -i " + d + "/in" + n + ".png; sleep 0.3; " +
                  "xdotool key alt+e; sleep 0.3; xdotool key s; sleep 0.5; " + copy +
                  "xclip -selection clipboard -t image/png -o > " + d + "/back" + n + ".png; ";
    }
    script += "kill $pid; wait $pid; true";
    std::string out;
    ASSERT_EQ(testsupport::RunCommand(testsupport::XvfbRun("-screen 0 1280x1024x24")
            + " sh -c " + ShellQuote(script) + " 2>&1",
                                      &out),
              0)
        << out;
    ASSERT_EQ(testsupport::RunCommand("convert " + d + "/copied.bmp PNG24:" + d + "/copied_bmp.png"), 0) << out;

    auto samePixels = [&](const std::string& got, const std::string& want) { SamePixels(dir, got, want, out); };
    samePixels("copied.png", "sunset.png");
    samePixels("copied_bmp.png", "sunset.png");
    samePixels("selected.png", "part.png");
    for (size_t i = 1; i <= pastes.size(); ++i)
        samePixels("back" + std::to_string(i) + ".png", "in" + std::to_string(i) + ".png");
#endif
}

#ifdef LUMORA_PROGRAM
// The start of the X clients below: Xlib through ctypes, the display `d`, a window `w` of the client's own, and
// `atom` for names.
constexpr const char* kXlibClient = R"(import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
P, W, I, L = ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long
x.XOpenDisplay.restype, x.XOpenDisplay.argtypes = P, [ctypes.c_char_p]
x.XDefaultRootWindow.restype, x.XDefaultRootWindow.argtypes = W, [P]
x.XCreateSimpleWindow.restype, x.XCreateSimpleWindow.argtypes = W, [P, W, I, I, I, I, I, W, W]
x.XInternAtom.restype, x.XInternAtom.argtypes = W, [P, ctypes.c_char_p, I]
x.XSetSelectionOwner.argtypes = [P, W, W, W]
x.XConvertSelection.argtypes = [P, W, W, W, W, W]
x.XSelectInput.argtypes = [P, W, L]
x.XNextEvent.argtypes = [P, P]
x.XChangeProperty.argtypes = [P, W, W, W, I, I, P, I]
x.XGetWindowProperty.argtypes = [P, W, W, L, L, I, W, P, P, P, P, P]
x.XDeleteProperty.argtypes = [P, W, W]
x.XDestroyWindow.argtypes = [P, W]
x.XSendEvent.argtypes = [P, W, I, L, P]
x.XFlush.argtypes = [P]
d = x.XOpenDisplay(None)
w = x.XCreateSimpleWindow(d, x.XDefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0)
atom = lambda name: x.XInternAtom(d, name, 0)
answer = lambda reply: (x.XSendEvent(d, reply[4], 0, 0, reply), x.XFlush(d))  # a SelectionNotify
)";

// Two X clients that leave a transfer in pieces (INCR) midway, run as `python3 quitter.py DIR ROLE`. As "owner"
// it owns the clipboard offering image/png and answers a request for it with INCR, then sends no piece; it
// writes DIR/owner once it owns the clipboard and DIR/stalled once it has answered. As "requestor" it asks for
// image/bmp, takes the first piece and closes its window at once, writing DIR/piece.
constexpr const char* kQuitter = R"(clipboard, targets, png, bmp, incr = (atom(n) for n in (b"CLIPBOARD", b"TARGETS", b"image/png", b"image/bmp", b"INCR"))
mark = lambda name: open(sys.argv[1] + "/" + name, "w").close()
e = (ctypes.c_long * 24)()
if sys.argv[2] == "requestor":
    prop = atom(b"PIECE")
    x.XSelectInput(d, w, 1 << 22)  # PropertyChangeMask
    x.XConvertSelection(d, clipboard, bmp, prop, w, 0)
    asked = False
    while True:
        x.XNextEvent(d, e)
        kind = e[0] & 0xFFFFFFFF
        if kind == 31:  # SelectionNotify: its INCR is deleted, which starts the pieces
            asked = True
            x.XDeleteProperty(d, w, prop)
        elif kind == 28 and asked and e[5] == prop and e[7] & 0xFFFFFFFF == 0:  # PropertyNotify, a new value
            x.XDeleteProperty(d, w, prop)
            x.XDestroyWindow(d, w)
            x.XFlush(d)
            mark("piece")
            sys.exit(0)
x.XSetSelectionOwner(d, clipboard, w, 0)
x.XFlush(d)
mark("owner")
while True:
    x.XNextEvent(d, e)
    if e[0] & 0xFFFFFFFF != 30:  # SelectionRequest: requestor, selection, target, property, time from the 6th
        continue
    requestor, selection, target, prop, time = e[5], e[6], e[7], e[8] or e[7], e[9]
    reply = (ctypes.c_long * 24)(31, 0, 0, 0, requestor, selection, target, prop, time)
    if target == targets:
        x.XChangeProperty(d, requestor, prop, 4, 32, 0, (ctypes.c_long * 2)(targets, png), 2)
    elif target == png:
        x.XChangeProperty(d, requestor, prop, incr, 32, 0, (ctypes.c_long * 1)(1 << 20), 1)
        mark("stalled")
    else:
        reply[7] = 0
    answer(reply)
)";

// A clipboard manager, run as `python3 manager.py DIR`: it owns CLIPBOARD_MANAGER (writing DIR/manager once it
// does); asked for SAVE_TARGETS, it reads the clipboard's TARGETS and image/png from its owner (in pieces when
// the owner sends INCR), takes CLIPBOARD itself and answers, writing DIR/saved; then it offers image/png. Run as
// `python3 manager.py DIR silent`, it owns CLIPBOARD_MANAGER and answers nothing.
constexpr const char* kManager = R"(clipboard, manager, save, targets, png, incr, prop = (atom(n) for n in (
    b"CLIPBOARD", b"CLIPBOARD_MANAGER", b"SAVE_TARGETS", b"TARGETS", b"image/png", b"INCR", b"KEPT"))
e = (L * 24)()
x.XSelectInput(d, w, 1 << 22)  # PropertyChangeMask: the pieces of INCR come as new values
def take():  # the property's type and bytes, deleted once read
    kind, fmt, count, after, data = W(), I(), W(), W(), ctypes.POINTER(ctypes.c_ubyte)()
    x.XGetWindowProperty(d, w, prop, 0, 1 << 24, 1, 0, ctypes.byref(kind), ctypes.byref(fmt), ctypes.byref(count),
                         ctypes.byref(after), ctypes.byref(data))
    return kind.value, bytes(data[:count.value * (8 if fmt.value == 32 else fmt.value // 8)])
def next_event(kind):
    while True:
        x.XNextEvent(d, e)
        if e[0] & 0xFFFFFFFF == kind:
            return
def fetch(target):  # the owner's data in `target`, None when refused
    x.XConvertSelection(d, clipboard, target, prop, w, 0)
    next_event(31)  # SelectionNotify
    if e[7] == 0:
        return None
    kind, data = take()
    if kind != incr:
        return data
    data = b""
    while True:
        next_event(28)  # PropertyNotify: a new value of the property is the next piece
        if e[5] != prop or e[7] & 0xFFFFFFFF != 0:
            continue
        piece = take()[1]
        if not piece:
            return data
        data += piece
x.XSetSelectionOwner(d, manager, w, 0)
x.XFlush(d)
open(sys.argv[1] + "/manager", "w").close()
while sys.argv[2:] == ["silent"]:
    x.XNextEvent(d, e)
kept = None
while True:
    x.XNextEvent(d, e)
    if e[0] & 0xFFFFFFFF != 30:  # SelectionRequest: requestor, selection, target, property, time from the 6th
        continue
    requestor, selection, target, reqprop, time = e[5], e[6], e[7], e[8] or e[7], e[9]
    reply = (L * 24)(31, 0, 0, 0, requestor, selection, target, reqprop, time)
    if selection == manager and target == save:
        offered = fetch(targets) or b""
        atoms = [int.from_bytes(offered[i:i + 8], "little") for i in range(0, len(offered), 8)]
        kept = fetch(png) if png in atoms else None
        x.XSetSelectionOwner(d, clipboard, w, 0)
        open(sys.argv[1] + "/saved", "w").close()
    elif selection == clipboard and target == targets and kept:
        x.XChangeProperty(d, requestor, reqprop, 4, 32, 0, (L * 2)(targets, png), 2)
    elif selection == clipboard and target == png and kept:
        x.XChangeProperty(d, requestor, reqprop, png, 8, 0, kept, len(kept))
    else:
        reply[7] = 0
    answer(reply)
)";
#endif

// Pictures larger than the X server's largest request cross the clipboard in pieces (INCR) both ways, with
// their exact pixels: a 2000 x 1500 RGB picture copied in Lumora (9 MB as image/bmp, some 3 MB as image/png,
// as noise keeps it from packing) is read by xclip, and ones xclip offers in pieces paste into Lumora, as PNG
// and as BMP. The server takes requests of 1 MiB at most. A requestor that leaves after the first piece, and
// an owner that stops sending pieces, leave the program going on, its picture as it was.
TEST(Program, LargePicturesCrossTheClipboardInPieces) {
#ifndef LUMORA_PROGRAM
    GTEST_SKIP() << "built without the SDL host";
#else
    if (!Have("xvfb-run") || !Have("xdotool") || !Have("xclip") || !Have("convert") || !Have("python3"))
        GTEST_SKIP() << "xvfb-run, xdotool, xclip, convert or python3 is missing";
    testsupport::TempDir dir;
    const std::string d = ShellQuote(dir.path().string());
    const std::string harbour = ShellQuote(std::string(LUMORA_SOURCE_DIR) + "/samples/harbour.bmp");
    // PNG files made here are packed quickly.
    const std::string png = " -quality 10 PNG24:" + d + "/";
    // What is pasted is the picture mirrored, so that a paste that leaves the picture as it was shows.
    const std::vector<std::string> makes = {
        "convert " + harbour + " -resize '2000x1500!' -seed 7 -attenuate 0.5 +noise Uniform -type TrueColor BMP3:" +
            d + "/big.bmp",
        "convert " + d + "/big.bmp" + png + "big.png",
        "convert " + d + "/big.bmp -flop" + png + "in1.png",
        "convert " + d + "/big.bmp -flip -type TrueColor BMP3:" + d + "/in2.bmp",
        "convert " + d + "/in2.bmp" + png + "in2.png"};
    for (const std::string& make : makes) ASSERT_EQ(testsupport::RunCommand(make), 0) << make;
    {
        std::ofstream quitter(dir.path() / "quitter.py");
        quitter << kXlibClient << kQuitter;
    }

    // Lumora owns the clipboard once it offers both of its picture targets (xclip offers the one it was given).
    // A reading that goes wrong midway is given up after a while.
    const std::string get = "timeout 10 xclip -selection clipboard -o -t ";
    const std::string copy = "xdotool key alt+e; sleep 0.3; xdotool key y; for i in $(seq 50); do [ $(" + get +
                             "TARGETS 2>/dev/null | grep -c -e image/png -e image/bmp) = 2 ] && break; sleep 0.2; "
                             "done; ";
    const std::string paste = "xdotool key alt+e; sleep 0.3; xdotool key s; sleep 0.5; ";
    std::string script =
        "export SDL_VIDEODRIVER=x11 LUMORA_WINDIR=" + d + "; " + ShellQuote(LUMORA_PROGRAM) + " " + d +
        "/big.bmp & pid=$!; w=; for i in $(seq 200); do w=$(xdotool search --onlyvisible --pid $pid 2>/dev/null | "
        "head -n 1); [ -n \"$w\" ] && break; sleep 0.1; done; sleep 0.5; xdotool windowfocus \"$w\"; sleep 0.3; " +
        copy + get + "image/bmp > " + d + "/copied.bmp; " + get + "image/png > " + d + "/copied.png; " +
        "timeout 10 python3 " + d + "/quitter.py " + d + " requestor; " + get + "image/bmp > " + d + "/again.bmp; " +
        "xclip -selection clipboard -t image/png -i " + d + "/in1.png; sleep 0.3; " + paste + copy + get +
        "image/bmp > " + d + "/back1.bmp; " + "xclip -selection clipboard -t image/bmp -i " + d +
        "/in2.bmp; sleep 0.3; " + paste + copy + get + "image/bmp > " + d + "/back2.bmp; " +
        "python3 " + d + "/quitter.py " + d + " owner & st=$!; for i in $(seq 50); do [ -e " + d +
        "/owner ] && break; sleep 0.2; done; sleep 0.3; " + paste + copy + get + "image/bmp > " + d +
        "/after.bmp; kill $st $pid; wait $pid; true";
    std::string out;
    ASSERT_EQ(testsupport::RunCommand(testsupport::XvfbRun("-screen 0 1280x1024x24 -maxbigreqsize 1") + " sh -c " +
                                          ShellQuote(script) + " 2>&1",
                                      &out),
              0)
        << out;
    for (const char* bmp : {"copied", "again", "back1", "back2", "after"})
        ASSERT_EQ(testsupport::RunCommand("convert " + d + "/" + bmp + ".bmp" + png + bmp + "_bmp.png"), 0)
            << bmp << "\n" << out;
    ASSERT_EQ(testsupport::RunCommand("convert " + d + "/copied.png" + png + "copied_im.png"), 0) << out;

    auto samePixels = [&](const std::string& got, const std::string& want) { SamePixels(dir, got, want, out); };
    EXPECT_GT(std::filesystem::file_size(dir.path() / "copied.png"), 2u << 20) << "larger than one request";
    samePixels("copied_bmp.png", "big.png");
    samePixels("copied.png", "big.png");
    samePixels("copied_im.png", "big.png");
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "piece")) << "a requestor took a piece and left\n" << out;
    samePixels("again_bmp.png", "big.png");
    samePixels("back1_bmp.png", "in1.png");
    samePixels("back2_bmp.png", "in2.png");
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "stalled")) << "the paste asked the stalled owner\n" << out;
    samePixels("after_bmp.png", "in2.png");
#endif
}


// A picture copied in Lumora stays on the clipboard after Lumora ends (closed with Alt+F4) when a clipboard
// manager runs: the manager takes it over and xclip reads its exact pixels from it, for a small picture and for
// one larger than a piece (its PNG goes to the manager in pieces, INCR). With a manager that never answers, and
// without a manager, Lumora ends all the same.
TEST(Program, ClipboardManagerKeepsTheCopiedPictureAfterTheEnd) {
#ifndef LUMORA_PROGRAM
    GTEST_SKIP() << "built without the SDL host";
#else
    if (!Have("xvfb-run") || !Have("xdotool") || !Have("xclip") || !Have("convert") || !Have("python3"))
        GTEST_SKIP() << "xvfb-run, xdotool, xclip, convert or python3 is missing";
    testsupport::TempDir dir;
    const std::string d = ShellQuote(dir.path().string());
    const std::string samples = std::string(LUMORA_SOURCE_DIR) + "/samples/";
    // Noise keeps the larger picture's PNG from packing below a piece (256 KiB at most).
    const std::vector<std::string> makes = {
        "convert " + ShellQuote(samples + "sunset.bmp") + " BMP3:" + d + "/small.bmp",
        "convert " + ShellQuote(samples + "harbour.bmp") + " -resize 720x480 -seed 7 -attenuate 0.5 +noise Uniform "
            "-type TrueColor BMP3:" + d + "/large.bmp"};
    for (const std::string& make : makes) ASSERT_EQ(testsupport::RunCommand(make), 0) << make;
    for (const char* name : {"small", "large"})
        ASSERT_EQ(testsupport::RunCommand("convert " + d + "/" + name + ".bmp PNG24:" + d + "/" + name + ".png"), 0);
    {
        std::ofstream manager(dir.path() / "manager.py");
        manager << kXlibClient << kManager;
    }
    // Lumora is started, copies its picture and is closed; it is waited for ten seconds at most, and the
    // script says "ended N" with its exit status, or "still running". The libraries of the desktop keep some
    // memory to the end, which a sanitizer build would count against the exit status: leaks are not looked
    // for here, other memory errors still are.
    auto copyAndClose = [&](const std::string& picture) {
        return "export SDL_VIDEODRIVER=x11 LUMORA_WINDIR=" + d + " ASAN_OPTIONS=detect_leaks=0; " +
               ShellQuote(LUMORA_PROGRAM) + " " + d + "/" + picture + ".bmp" +
        " & pid=$!; w=; for i in $(seq 200); do w=$(xdotool search --onlyvisible --pid $pid 2>/dev/null | "
        "head -n 1); [ -n \"$w\" ] && break; sleep 0.1; done; sleep 0.5; xdotool windowfocus \"$w\"; sleep 0.3; "
        "xdotool key alt+e; sleep 0.3; xdotool key y; for i in $(seq 50); do xclip -selection clipboard -t "
        "TARGETS -o 2>/dev/null | grep -q image/bmp && break; sleep 0.2; done; xdotool key alt+F4; "
        "for i in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done; "
        "if kill -0 $pid 2>/dev/null; then echo still running; kill -9 $pid; wait $pid; "
        "else wait $pid; echo ended $?; fi; ";
    };
    std::string script = "python3 " + d + "/manager.py " + d + " & mp=$!; for i in $(seq 50); do [ -e " + d +
                         "/manager ] && break; sleep 0.1; done; ";
    for (const char* name : {"small", "large"})
        script += copyAndClose(name) + "timeout 10 xclip -selection clipboard -t image/png -o > " + d + "/kept_" +
                  name + ".png; ";
    script += "kill $mp; rm " + d + "/manager; python3 " + d + "/manager.py " + d +
              " silent & mp=$!; for i in $(seq 50); do [ -e " + d + "/manager ] && break; sleep 0.1; done; " +
              copyAndClose("small") + "kill $mp; " + copyAndClose("small") + "true";
    std::string out;
    ASSERT_EQ(testsupport::RunCommand(testsupport::XvfbRun("-screen 0 1280x1024x24") + " sh -c " +
                                          ShellQuote(script) + " 2>&1",
                                      &out),
              0)
        << out;
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "saved")) << "the manager was asked to save\n" << out;
    SamePixels(dir, "kept_small.png", "small.png", out);
    SamePixels(dir, "kept_large.png", "large.png", out);
    EXPECT_GT(std::filesystem::file_size(dir.path() / "kept_large.png"), 256u << 10) << "larger than a piece";
    // All runs ended by themselves, well: with the manager, with the silent one, and without one.
    size_t ended = 0;
    for (size_t at = out.find("ended 0"); at != std::string::npos; at = out.find("ended 0", at + 1)) ++ended;
    EXPECT_EQ(ended, 4u) << out;
#endif
}

// Text copied from a dialog's edit field goes to other X programs as UTF8_STRING and STRING, and their text
// pastes into it, Latin-1 letters kept.
TEST(Program, DialogTextIsSharedWithOtherXPrograms) {
#ifndef LUMORA_PROGRAM
    GTEST_SKIP() << "built without the SDL host";
#else
    if (!Have("xvfb-run") || !Have("xdotool") || !Have("xclip")) GTEST_SKIP() << "xvfb-run, xdotool or xclip is missing";
    testsupport::TempDir dir;
    const std::string d = ShellQuote(dir.path().string());
    // F4 opens the Resize dialog; Tab selects the width, "160". Each step waits (bounded) for its effect.
    const std::string get = "xclip -selection clipboard -o -t ";
    std::string script =
        "export SDL_VIDEODRIVER=x11 LUMORA_WINDIR=" + d + "; " + ShellQuote(LUMORA_PROGRAM) + " " +
        ShellQuote(std::string(LUMORA_SOURCE_DIR) + "/samples/sunset.bmp") +
        " & pid=$!; w=; for i in $(seq 200); do w=$(xdotool search --onlyvisible --pid $pid 2>/dev/null | "
        "head -n 1); [ -n \"$w\" ] && break; sleep 0.1; done; sleep 0.5; xdotool windowfocus \"$w\"; sleep 0.3; "
        "xdotool key F4; sleep 0.8; xdotool key Tab; sleep 0.3; xdotool key ctrl+Insert; "
        "for i in $(seq 50); do " + get + "UTF8_STRING > " + d + "/width.txt 2>/dev/null && break; sleep 0.2; done; "
        "printf 'Z\\303\\274rich' | xclip -selection clipboard -quiet -i 2>/dev/null & xp=$!; sleep 0.5; "
        "xdotool key shift+Insert; sleep 0.3; xdotool key Home shift+End ctrl+Insert; "
        "for i in $(seq 50); do kill -0 $xp 2>/dev/null || break; sleep 0.2; done; " +
        get + "UTF8_STRING > " + d + "/utf8.txt; " + get + "STRING > " + d + "/latin1.txt; "
        // A close request does not reach a window whose modal dialog is up: the program is killed in the end.
        "kill $xp 2>/dev/null; kill $pid; for i in $(seq 20); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done; "
        "kill -9 $pid 2>/dev/null; wait $pid; true";
    std::string out;
    ASSERT_EQ(testsupport::RunCommand(testsupport::XvfbRun("-screen 0 1280x1024x24")
            + " sh -c " + ShellQuote(script) + " 2>&1",
                                      &out),
              0)
        << out;
    auto text = [&](const char* file) {
        std::ifstream in(dir.path() / file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(text("width.txt"), "160") << out;
    EXPECT_EQ(text("utf8.txt"), "Z\xC3\xBCrich") << out;
    EXPECT_EQ(text("latin1.txt"), "Z\xFCrich") << out;
#endif
}

}  // namespace

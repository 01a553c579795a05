// WinHelp and the platform's help viewer.
//
// A help file is plain text. Lines starting with '#' are directives, lines starting with ';' comments:
//   #CAPTION <text>          (once, before the topics) the viewer's caption; default "Help"
//   #TOPIC <name>            starts a topic; <name> is one word, used by links
//   #TITLE <text>            the topic's title; default: its name
//   #CONTEXT <n> [<n> ...]   context numbers that open the topic (HELP_CONTEXT)
//   #KEYWORD <word>[, ...]   keywords that open the topic (HELP_KEY), compared without regard to case
//   #INDEX                   the topic is the index (HELP_INDEX); without it, the first topic is
// Every other line is text of the current topic. Lines are joined into paragraphs, which an empty line
// ends, and wrapped to the window; a line starting with two spaces is kept as it stands. {Text|name} shows
// Text as a link to the topic called name.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "kernel.h"
#include "platform_control.h"
#include "wm_internal.h"

namespace {

using namespace wm;

// The viewer lays its text out in the cells of the fixed-pitch font.
constexpr int kCellWidth = 8;
// Rows step by this height. Link underlines are drawn at offsets 14 to 15 within a row.
constexpr int kCellHeight = 16;

// lines holds the topic's text lines as read from the file; layout turns them into display lines.
struct Topic {
    std::string name;
    std::string title;
    std::vector<DWORD> contexts;
    std::vector<std::string> keywords;
    std::vector<std::string> lines;
};

// index is the position in topics of the topic that HELP_INDEX and the other commands open.
struct HelpFile {
    std::string caption = "Help";
    std::vector<Topic> topics;
    int index = 0;
};

// A laid-out line: text pieces, some of them links.
struct Piece {
    std::string text;
    std::string link;  // topic name, empty for plain text
    // Pixel x of the piece's left edge within the client area.
    int x = 0;
};
struct Line {
    std::vector<Piece> pieces;
};

// A single viewer serves the whole process. lines is the current topic laid out for laidWidth, and
// -1 there forces a fresh layout. history is a stack of topic indices for Back, and focusLink
// indexes the order that links() returns.
struct Viewer {
    HWND window;
    std::string fileName;
    HelpFile file;
    int topic = -1;
    std::vector<int> history;
    std::vector<Line> lines;
    int top = 0;         // first line shown
    int focusLink = -1;  // index among the links of the topic
    int laidWidth = -1;
};

Viewer& viewer() {
    static Viewer v;
    return v;
}

constexpr int kMargin = 8;
// Command IDs shared by the viewer menu and the WM_COMMAND handling.
constexpr int kCmdIndex = 1;
constexpr int kCmdBack = 2;
constexpr int kCmdExit = 3;

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Strips spaces, tabs and CR from both ends. A string made only of those yields an empty string.
std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Builds into a local HelpFile and copies it to out only on success, so out is untouched when the
// text has no topics. The directive word is the text after '#' up to the first space, lower-cased,
// so "#Topic intro" gives "topic" with rest "intro". Unknown directives are ignored.
bool parseHelp(const std::string& text, HelpFile& out) {
    std::istringstream in(text);
    std::string line;
    HelpFile f;
    bool indexSet = false;
    while (std::getline(in, line)) {
        // Removes the CR that CRLF files leave after getline.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == ';') continue;
        if (!line.empty() && line[0] == '#') {
            std::string word, rest;
            size_t sp = line.find(' ');
            word = lower(line.substr(1, sp == std::string::npos ? std::string::npos : sp - 1));
            rest = sp == std::string::npos ? std::string() : trim(line.substr(sp + 1));
            if (word == "caption") {
                f.caption = rest;
            } else if (word == "topic") {
                Topic t;
                t.name = rest;
                t.title = rest;
                f.topics.push_back(t);
            } else if (f.topics.empty()) {
                continue;
            } else if (word == "title") {
                f.topics.back().title = rest;
            } else if (word == "context") {
                // Numbers are read as decimal, and a word that is not a number gives 0.
                std::istringstream ns(rest);
                std::string n;
                while (ns >> n) f.topics.back().contexts.push_back(DWORD(std::strtoul(n.c_str(), nullptr, 10)));
            } else if (word == "keyword") {
                std::istringstream ks(rest);
                std::string k;
                while (std::getline(ks, k, ',')) {
                    k = trim(k);
                    if (!k.empty()) f.topics.back().keywords.push_back(lower(k));
                }
            } else if (word == "index") {
                // A later INDEX replaces an earlier one.
                f.index = int(f.topics.size()) - 1;
                indexSet = true;
            }
            continue;
        }
        if (!f.topics.empty()) f.topics.back().lines.push_back(line);
    }
    // A file without topics fails, and the caller then reports that it cannot open the file.
    if (f.topics.empty()) return false;
    if (!indexSet) f.index = 0;
    out = f;
    return true;
}

// Splits text into plain and link pieces.
std::vector<Piece> pieces(const std::string& s) {
    std::vector<Piece> out;
    std::string plain;
    // A '{' opens a link only when a '|' and then a '}' follow it; otherwise the '{' stays plain
    // text. The link name is trimmed but the shown text is not. "see {Printing|print} now" gives
    // "see ", the link "Printing" to print, and " now".
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '{') {
            size_t bar = s.find('|', i), end = s.find('}', i);
            if (bar != std::string::npos && end != std::string::npos && bar < end) {
                if (!plain.empty()) out.push_back({plain, "", 0}), plain.clear();
                out.push_back({s.substr(i + 1, bar - i - 1), trim(s.substr(bar + 1, end - bar - 1)), 0});
                i = end;
                continue;
            }
        }
        plain += s[i];
    }
    if (!plain.empty()) out.push_back({plain, "", 0});
    return out;
}

void layout(Viewer& v, int width) {
    v.lines.clear();
    v.laidWidth = width;
    if (v.topic < 0) return;
    const Topic& t = v.file.topics[size_t(v.topic)];
    int cols = std::max(8, (width - 2 * kMargin) / kCellWidth);
    v.lines.push_back(Line{{Piece{t.title, "", kMargin}}});
    v.lines.push_back(Line{});
    auto flush = [&](const std::string& para, bool keep) {
        // A kept line is placed piece after piece at the cell width, without wrapping.
        if (keep) {
            Line l;
            int x = kMargin;
            for (Piece p : pieces(para)) {
                p.x = x;
                x += int(p.text.size()) * kCellWidth;
                l.pieces.push_back(p);
            }
            v.lines.push_back(l);
            return;
        }
        // Word wrap over pieces: words keep the piece (and link) they belong to.
        Line l;
        int col = 0;
        for (const Piece& p : pieces(para)) {
            std::istringstream ws(p.text);
            std::string word;
            // A space goes between words inside a piece, and before a piece's first word only when
            // the piece's text starts with a space.
            bool leadingSpace = !p.text.empty() && p.text[0] == ' ';
            bool first = true;
            while (ws >> word) {
                bool space = col > 0 && (!first || leadingSpace);
                int need = int(word.size()) + (space ? 1 : 0);
                // Wraps when the word and its space would pass cols, unless the line is still
                // empty, so a word longer than a line stands alone and runs past the width. With
                // 10 columns, "aaaa bbbb cccc" gives "aaaa bbbb" (9 columns) and "cccc".
                if (col > 0 && col + need > cols) {
                    v.lines.push_back(l);
                    l = Line{};
                    col = 0;
                    space = false;
                    need = int(word.size());
                }
                std::string text = (space ? " " : "") + word;
                // Text of the same link, or plain text after plain text, joins the previous piece,
                // so a link of several words stays one piece at its first word's x.
                if (!l.pieces.empty() && l.pieces.back().link == p.link && !p.link.empty())
                    l.pieces.back().text += text;
                else if (!l.pieces.empty() && p.link.empty() && l.pieces.back().link.empty())
                    l.pieces.back().text += text;
                else
                    l.pieces.push_back(Piece{text, p.link, kMargin + col * kCellWidth});
                col += need;
                first = false;
            }
        }
        v.lines.push_back(l);
    };
    std::string para;
    for (const std::string& raw : t.lines) {
        // A line starting with two spaces ends the open paragraph and is placed as it stands,
        // leading spaces included.
        if (raw.size() >= 2 && raw[0] == ' ' && raw[1] == ' ') {
            if (!para.empty()) flush(para, false), para.clear();
            flush(raw, true);
            continue;
        }
        std::string line = trim(raw);
        // A blank line ends the paragraph and also adds an empty display line.
        if (line.empty()) {
            if (!para.empty()) flush(para, false), para.clear();
            v.lines.push_back(Line{});
            continue;
        }
        // Consecutive text lines are trimmed and joined with one space.
        para += (para.empty() ? "" : " ") + line;
    }
    if (!para.empty()) flush(para, false);
}

// Lists the links in reading order as (line, piece) pairs. Tab and Enter use positions in this
// list.
std::vector<std::pair<int, int>> links(const Viewer& v) {
    std::vector<std::pair<int, int>> out;  // (line, piece)
    for (size_t i = 0; i < v.lines.size(); ++i)
        for (size_t j = 0; j < v.lines[i].pieces.size(); ++j)
            if (!v.lines[i].pieces[j].link.empty()) out.push_back({int(i), int(j)});
    return out;
}

// Counts only full rows, and never fewer than 1.
int linesShown(HWND h) {
    RECT r;
    GetClientRect(h, &r);
    return std::max(1, (r.bottom - r.top) / kCellHeight);
}

// The largest top lets the last page fill the window, and the current top is clamped to it.
void updateScroll(Viewer& v) {
    int max = std::max(0, int(v.lines.size()) - linesShown(v.window));
    v.top = std::clamp(v.top, 0, max);
    SetScrollRange(v.window, SB_VERT, 0, max, TRUE);
    SetScrollPos(v.window, SB_VERT, v.top, TRUE);
}

// Out-of-range topics are ignored. With remember set, the previous topic is pushed only when it
// differs from the new one. The title bar becomes "caption - title".
void showTopic(Viewer& v, int topic, bool remember) {
    if (topic < 0 || topic >= int(v.file.topics.size())) return;
    if (remember && v.topic >= 0 && v.topic != topic) v.history.push_back(v.topic);
    v.topic = topic;
    v.top = 0;
    v.focusLink = -1;
    RECT r;
    GetClientRect(v.window, &r);
    layout(v, r.right - r.left);
    updateScroll(v);
    // The scroll bar may have come or gone and changed the width.
    GetClientRect(v.window, &r);
    if (r.right - r.left != v.laidWidth) layout(v, r.right - r.left);
    SetWindowText(v.window, (v.file.caption + " - " + v.file.topics[size_t(topic)].title).c_str());
    InvalidateRect(v.window, nullptr, TRUE);
}

// Compares names without regard to case, and the first match wins.
int findTopic(const HelpFile& f, const std::string& name) {
    for (size_t i = 0; i < f.topics.size(); ++i)
        if (lower(f.topics[i].name) == lower(name)) return int(i);
    return -1;
}

void follow(Viewer& v, const std::string& name) {
    int t = findTopic(v.file, name);
    if (t >= 0)
        showTopic(v, t, true);
    else
        MessageBeep(0);
}

// Lays the topic out again when the width has changed. One extra row is drawn for a partly shown
// line. The title is navy, links are green and underlined, and the focused link is inverted.
void paintViewer(HWND h) {
    Viewer& v = viewer();
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    if (dc) {
        RECT r;
        GetClientRect(h, &r);
        if (v.laidWidth != r.right - r.left) layout(v, r.right - r.left);
        FillRect(dc, &r, SysBrush(COLOR_WINDOW));
        SelectObject(dc, HFONT(GetStockObject(SYSTEM_FIXED_FONT)));
        SetBkMode(dc, TRANSPARENT);
        auto all = links(v);
        int shown = linesShown(h) + 1;
        for (int i = 0; i < shown && v.top + i < int(v.lines.size()); ++i) {
            const Line& l = v.lines[size_t(v.top + i)];
            int y = i * kCellHeight;
            for (size_t j = 0; j < l.pieces.size(); ++j) {
                const Piece& p = l.pieces[j];
                bool isLink = !p.link.empty();
                COLORREF c = isLink ? RGB(0, 128, 0) : (v.top + i == 0 ? RGB(0, 0, 128) : RGB(0, 0, 0));
                int x = p.x;
                std::string text = p.text;
                // A link that starts with a space is drawn one cell to the right without that
                // space, so the space is not underlined.
                if (isLink && !text.empty() && text[0] == ' ') {
                    x += kCellWidth;
                    text.erase(0, 1);
                }
                SetTextColor(dc, c);
                TextOut(dc, x, y, text.c_str(), int(text.size()));
                if (isLink) {
                    RECT u = MakeRect(x, y + 14, x + int(text.size()) * kCellWidth, y + 15);
                    FillRect(dc, &u, BrushFor(c));
                    // The focused link is found by matching this piece's (line, piece) pair
                    // against the link list.
                    auto it = std::find(all.begin(), all.end(), std::make_pair(v.top + i, int(j)));
                    if (it != all.end() && int(it - all.begin()) == v.focusLink) {
                        RECT f = MakeRect(x - 1, y, x + int(text.size()) * kCellWidth + 1, y + kCellHeight);
                        InvertRect(dc, &f);
                    }
                }
            }
        }
    }
    EndPaint(h, &ps);
}

// Uses the same clamp as updateScroll, and does nothing when the top does not change.
void scrollTo(Viewer& v, int top) {
    int max = std::max(0, int(v.lines.size()) - linesShown(v.window));
    top = std::clamp(top, 0, max);
    if (top == v.top) return;
    v.top = top;
    SetScrollPos(v.window, SB_VERT, top, TRUE);
    InvalidateRect(v.window, nullptr, TRUE);
}

LRESULT viewerProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    Viewer& v = viewer();
    switch (message) {
        case WM_PAINT: paintViewer(h); return 0;
        case WM_SIZE:
            // Acts only for the window the viewer has recorded, laying out again for the new width
            // taken from the low word.
            if (v.window == h) {
                v.laidWidth = -1;
                layout(v, LOWORD(DWORD(lParam)));
                updateScroll(v);
            }
            return 0;
        case WM_VSCROLL: {
            // A page keeps one line of overlap, but is never less than one line.
            int page = std::max(1, linesShown(h) - 1);
            switch (wParam) {
                case SB_LINEUP: scrollTo(v, v.top - 1); break;
                case SB_LINEDOWN: scrollTo(v, v.top + 1); break;
                case SB_PAGEUP: scrollTo(v, v.top - page); break;
                case SB_PAGEDOWN: scrollTo(v, v.top + page); break;
                case SB_THUMBTRACK:
                // The thumb position comes from the signed low word of lParam.
                case SB_THUMBPOSITION: scrollTo(v, int16_t(LOWORD(DWORD(lParam)))); break;
                default: break;
            }
            return 0;
        }
        case WM_KEYDOWN: {
            int page = std::max(1, linesShown(h) - 1);
            switch (wParam) {
                case VK_UP: scrollTo(v, v.top - 1); return 0;
                case VK_DOWN: scrollTo(v, v.top + 1); return 0;
                case VK_PRIOR: scrollTo(v, v.top - page); return 0;
                case VK_NEXT: scrollTo(v, v.top + page); return 0;
                case VK_HOME: scrollTo(v, 0); return 0;
                // Passes the line count, which scrollTo clamps to the last page.
                case VK_END: scrollTo(v, int(v.lines.size())); return 0;
                case VK_TAB: {
                    auto all = links(v);
                    if (all.empty()) return 0;
                    bool back = GetKeyState(VK_SHIFT) < 0;
                    int n = int(all.size());
                    // Tab moves forward and Shift+Tab moves back, both wrapping around; the first
                    // press picks the first or the last link. With 3 links and link 0 focused,
                    // Shift+Tab gives (0 + 2) % 3 = 2.
                    v.focusLink = v.focusLink < 0 ? (back ? n - 1 : 0) : (v.focusLink + (back ? n - 1 : 1)) % n;
                    int line = all[size_t(v.focusLink)].first;
                    // A focused link outside the view is scrolled up to the top row.
                    if (line < v.top || line >= v.top + linesShown(h)) scrollTo(v, line);
                    InvalidateRect(h, nullptr, TRUE);
                    return 0;
                }
                case VK_RETURN: {
                    auto all = links(v);
                    if (v.focusLink >= 0 && v.focusLink < int(all.size())) {
                        auto [li, pi] = all[size_t(v.focusLink)];
                        follow(v, v.lines[size_t(li)].pieces[size_t(pi)].link);
                    }
                    return 0;
                }
                case VK_ESCAPE:
                    // Escape goes back only when there is history, so an empty history does not
                    // beep here.
                    if (!v.history.empty()) SendMessage(h, WM_COMMAND, kCmdBack, 0);
                    return 0;
                default: return 0;
            }
        }
        case WM_LBUTTONDOWN: {
            int x = int16_t(LOWORD(DWORD(lParam))), y = int16_t(HIWORD(DWORD(lParam)));
            // The row comes from y, and a link counts as hit anywhere within its piece's span of
            // cells.
            int li = v.top + y / kCellHeight;
            if (li < 0 || li >= int(v.lines.size())) return 0;
            for (const Piece& p : v.lines[size_t(li)].pieces)
                if (!p.link.empty() && x >= p.x && x < p.x + int(p.text.size()) * kCellWidth) {
                    follow(v, p.link);
                    return 0;
                }
            return 0;
        }
        // Shows the arrow over the client area and leaves the frame cursors to the default
        // handling.
        case WM_SETCURSOR:
            if (LOWORD(DWORD(lParam)) == HTCLIENT) {
                SetCursor(LoadCursor(HINSTANCE(), IDC_ARROW));
                return TRUE;
            }
            return DefWindowProc(h, message, wParam, lParam);
        case WM_COMMAND:
            switch (wParam) {
                case kCmdIndex: showTopic(v, v.file.index, true); return 0;
                // Back pops without pushing, so repeated Back walks further back through the
                // history.
                case kCmdBack:
                    if (!v.history.empty()) {
                        int t = v.history.back();
                        v.history.pop_back();
                        showTopic(v, t, false);
                    } else {
                        MessageBeep(0);
                    }
                    return 0;
                case kCmdExit: DestroyWindow(h); return 0;
                default: return 0;
            }
        // Clears the topic and the history but keeps the loaded file. Every WinHelp call other
        // than HELP_QUIT reads the file again.
        case WM_DESTROY:
            if (v.window == h) {
                v.window = HWND();
                v.topic = -1;
                v.history.clear();
            }
            return 0;
        default: return DefWindowProc(h, message, wParam, lParam);
    }
}

// The last item carries MF_END.
const MenuItemTemplate kViewerMenu[] = {
    {0, kCmdIndex, "&Index"},
    {0, kCmdBack, "&Back"},
    {MF_END, kCmdExit, "E&xit"},
};

// Reuses a live window. When RegisterClass fails, registered stays false and the next call tries
// again. A new window covers the right half of the screen from the top, at 3/4 of the screen
// height.
bool ensureWindow(Viewer& v) {
    if (Win(v.window)) return true;
    static bool registered = false;
    if (!registered) {
        WNDCLASS wc;
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = viewerProc;
        wc.hCursor = LoadCursor(HINSTANCE(), IDC_ARROW);
        wc.hIcon = LoadIcon(HINSTANCE(), IDI_QUESTION);
        wc.hbrBackground = HBRUSH(uint16_t(COLOR_WINDOW + 1));
        wc.lpszClassName = "#HELP";
        registered = RegisterClass(&wc) != 0;
        RegisterMenuResource("#HELPVIEWER", kViewerMenu, int(std::size(kViewerMenu)));
    }
    // The window's size and position come from the screen metrics at the time of creation.
    int sw = Metric(SM_CXSCREEN), sh = Metric(SM_CYSCREEN);
    HMENU menu = LoadMenu(HINSTANCE(), "#HELPVIEWER");
    v.window = CreateWindow("#HELP", v.file.caption.c_str(), WS_OVERLAPPEDWINDOW | WS_VSCROLL, sw / 2, 0, sw / 2,
                            sh * 3 / 4, HWND(), menu, HINSTANCE(), nullptr);
    return Win(v.window) != nullptr;
}

// Maps the DOS name to a host path and falls back to the name as given when the mapping is empty.
bool readFile(const std::string& dosName, std::string& text) {
    std::string host = PlatformDosToHost(dosName);
    if (host.empty()) host = dosName;
    std::ifstream in(host, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    text = ss.str();
    // A file of 16 MiB or more is read in full and then rejected.
    return text.size() < (16u << 20);
}

}  // namespace

// Apart from HELP_QUIT, each call reads and parses the file again. Any failure shows a message box
// and returns FALSE without changing the viewer.
BOOL WinHelp(HWND owner, LPCSTR helpFile, UINT command, DWORD data) {
    Viewer& v = viewer();
    // HELP_QUIT needs no file and returns TRUE even when no viewer is open.
    if (command == HELP_QUIT) {
        if (Win(v.window)) DestroyWindow(v.window);
        return TRUE;
    }
    std::string name = helpFile ? helpFile : "";
    std::string text;
    HelpFile f;
    if (name.empty() || !readFile(name, text) || !parseHelp(text, f)) {
        std::string msg = "Unable to open the help file " + name + ".";
        MessageBox(owner, msg.c_str(), "Help", MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    int topic = -1;
    switch (command) {
        case HELP_CONTEXT:
            // The first topic that lists the context number wins.
            for (size_t i = 0; i < f.topics.size() && topic < 0; ++i)
                for (DWORD c : f.topics[i].contexts)
                    if (c == data) topic = int(i);
            if (topic < 0) {
                std::string msg = "There is no help topic for context " + std::to_string(data) + ".";
                MessageBox(owner, msg.c_str(), "Help", MB_OK | MB_ICONEXCLAMATION);
                return FALSE;
            }
            break;
        case HELP_KEY: {
            // data carries a far-pointer token for the keyword, which is trimmed, lower-cased and
            // compared with each keyword whole.
            const char* key = LParamToPtr<const char>(LPARAM(data));
            std::string k = lower(trim(key ? key : ""));
            for (size_t i = 0; i < f.topics.size() && topic < 0; ++i)
                for (const std::string& kw : f.topics[i].keywords)
                    if (kw == k) topic = int(i);
            if (topic < 0) {
                std::string msg = "There is no help topic for the keyword \"" + std::string(key ? key : "") + "\".";
                MessageBox(owner, msg.c_str(), "Help", MB_OK | MB_ICONEXCLAMATION);
                return FALSE;
            }
            break;
        }
        case HELP_INDEX:
        case HELP_HELPONHELP:
        // Every other command opens the index topic, which is the first topic unless INDEX marked
        // another.
        default: topic = f.index; break;
    }
    // The history survives only when the same file, compared without regard to case, is still
    // open.
    bool sameFile = Win(v.window) && lower(v.fileName) == lower(name);
    v.file = f;
    v.fileName = name;
    if (!sameFile) v.history.clear();
    if (!ensureWindow(v)) return FALSE;
    // Forgets the current topic before showing the new one, so nothing is pushed and the topic is
    // laid out from the new file.
    v.topic = -1;
    showTopic(v, topic, false);
    // Restores the viewer if it was minimized.
    ShowWindow(v.window, IsIconic(v.window) ? SW_RESTORE : SW_SHOWNORMAL);
    return TRUE;
}

// Reports whether the viewer is open, and fills in the file, topic and title only while a topic is
// shown.
HelpViewerState PlatformHelpViewer() {
    Viewer& v = viewer();
    HelpViewerState s;
    s.open = Win(v.window) != nullptr;
    if (s.open && v.topic >= 0) {
        s.file = v.fileName;
        s.topic = v.file.topics[size_t(v.topic)].name;
        s.title = v.file.topics[size_t(v.topic)].title;
    }
    return s;
}

// The script runner: the program runs on the headless host and the script is its user. Every time the
// program would wait for input, the next script lines run until one of them gives input or moves time.
#include "script_runner.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "clipboard_steps.h"
#include "dialogs/settings.h"
#include "gdi_control.h"
#include "headless_host.h"
#include "platform_control.h"
#include "shell/document.h"
#include "shell/shell.h"

namespace {

// The instance handle the program runs under; Run unregisters the program's window classes under
// the same handle when it ends.
constexpr HINSTANCE kInstance{uint16_t(1)};

// ---- Words of a script line ------------------------------------------------------------------------------

std::string Trim(const std::string& s) {
    // Blanks, tabs and carriage returns are trimmed, so lines with Windows line endings compare
    // cleanly.
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Splits at blanks; "..." keeps blanks and takes \" and \\ as escapes.
bool SplitWords(const std::string& text, std::vector<std::string>& words, std::string& error) {
    // Example: `a "b c" "d\"e"` gives the words a, b c and d"e. A backslash before any other
    // character stays as it is, so "c:\dir" keeps its backslash; "" gives an empty word.
    words.clear();
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\t') {
            ++i;
            continue;
        }
        std::string word;
        if (text[i] == '"') {
            ++i;
            bool closed = false;
            while (i < text.size()) {
                char c = text[i++];
                if (c == '\\' && i < text.size() && (text[i] == '"' || text[i] == '\\')) {
                    word += text[i++];
                } else if (c == '"') {
                    closed = true;
                    break;
                } else {
                    word += c;
                }
            }
            if (!closed) {
                error = "unclosed quote";
                return false;
            }
        } else {
            while (i < text.size() && text[i] != ' ' && text[i] != '\t') word += text[i++];
        }
        words.push_back(word);
    }
    return true;
}

// The rest of a line as one text: a quoted string when it starts with a quote, else the trimmed text.
bool RestText(const std::string& rest, std::string& out, std::string& error) {
    // Example: `  "a b"  ` gives a b; `hello  world` stays as it is, inner blanks kept; `"a" b`
    // fails.
    std::string t = Trim(rest);
    if (t.empty() || t[0] != '"') {
        out = t;
        return true;
    }
    std::vector<std::string> words;
    if (!SplitWords(t, words, error)) return false;
    if (words.size() != 1) {
        error = "text after the quoted string";
        return false;
    }
    out = words[0];
    return true;
}

// Accepts -32768..65535, the range of a 16-bit value signed or unsigned. strtol skips leading
// blanks, and anything left after the number fails, so "12px" is refused.
bool ParseInt(const std::string& s, int& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (*end != 0 || v < -32768 || v > 65535) return false;
    out = int(v);
    return true;
}

// ---- Keys --------------------------------------------------------------------------------------------

struct KeyName {
    const char* name;
    int vk;
};
// Names are matched in lower case; single letters and digits are handled in VirtualKey instead.
constexpr KeyName kKeyNames[] = {
    {"shift", VK_SHIFT}, {"ctrl", VK_CONTROL}, {"alt", VK_MENU}, {"escape", VK_ESCAPE}, {"esc", VK_ESCAPE},
    {"enter", VK_RETURN}, {"return", VK_RETURN}, {"tab", VK_TAB}, {"space", VK_SPACE}, {"backspace", VK_BACK},
    {"up", VK_UP}, {"down", VK_DOWN}, {"left", VK_LEFT}, {"right", VK_RIGHT}, {"pageup", VK_PRIOR},
    {"pagedown", VK_NEXT}, {"home", VK_HOME}, {"end", VK_END}, {"insert", VK_INSERT}, {"delete", VK_DELETE},
    {"f1", VK_F1}, {"f2", VK_F2}, {"f3", VK_F3}, {"f4", VK_F4}, {"f5", VK_F5}, {"f6", VK_F6},
    {"f7", VK_F7}, {"f8", VK_F8}, {"f9", VK_F9}, {"f10", VK_F10}, {"f11", VK_F11}, {"f12", VK_F12},
};

int VirtualKey(const std::string& name) {
    std::string n = Lower(name);
    for (const KeyName& k : kKeyNames)
        if (n == k.name) return k.vk;
    // A letter or digit is its own upper-case character code: "a" gives 'A' (65), "7" gives '7'
    // (55). Anything else gives 0, which callers treat as no key.
    if (n.size() == 1 && std::isalnum(static_cast<unsigned char>(n[0])))
        return std::toupper(static_cast<unsigned char>(n[0]));
    return 0;
}

// "Shift+Alt+F2" → modifiers and the key, in the order they are pressed.
bool ParseChord(const std::string& text, std::vector<int>& keys) {
    // Example: "Shift+Alt+F2" gives VK_SHIFT, VK_MENU, VK_F2 in that order. "Ctrl+" fails because
    // the empty part after the plus names no key, and "" fails the same way.
    keys.clear();
    size_t start = 0;
    // The `<=` lets an empty part after a trailing "+" be looked at and refused.
    while (start <= text.size()) {
        size_t plus = text.find('+', start);
        // A trailing "+" names the plus key itself; not offered.
        std::string part = text.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        int vk = VirtualKey(part);
        if (!vk) return false;
        keys.push_back(vk);
        if (plus == std::string::npos) break;
        start = plus + 1;
    }
    return !keys.empty();
}

// ---- What the user sees ------------------------------------------------------------------------------

// Menu text as shown: no "&" marks, the accelerator after two blanks, no "\b".
std::string ShownText(const std::string& raw) {
    // Example: "&Save\tCtrl+S" shows as "Save  Ctrl+S"; "&&" shows one "&"; a lone "&" at the end
    // is dropped.
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '&') {
            if (i + 1 < raw.size() && raw[i + 1] == '&') out += raw[++i];
            continue;
        }
        if (c == '\b') continue;
        if (c == '\t') {
            out += "  ";
            continue;
        }
        out += c;
    }
    return out;
}

// Text for matching a script's menu path: shown text before the accelerator, lower case.
std::string MatchText(const std::string& raw) {
    // Example: "&Open...\tCtrl+O" and a script's " open... " both become "open...".
    std::string shown = ShownText(raw);
    size_t tab = raw.find('\t');
    // The accelerator is cut from the raw text before ShownText turns its tab into blanks.
    if (tab != std::string::npos) shown = ShownText(raw.substr(0, tab));
    return Lower(Trim(shown));
}

std::string ItemText(HMENU menu, int position) {
    char buffer[128] = "";
    // Texts are cut to 127 characters.
    GetMenuString(menu, UINT(position), buffer, sizeof buffer, MF_BYPOSITION);
    return buffer;
}

// A popup's state carries its item count in the high byte, so ask for the popup before the separator bit.
bool IsSeparator(HMENU menu, int position) {
    return !GetSubMenu(menu, position) && (GetMenuState(menu, UINT(position), MF_BYPOSITION) & MF_SEPARATOR);
}

std::string StateText(UINT state) {
    std::string s;
    if (state & MF_CHECKED) s += " [checked]";
    if (state & MF_GRAYED) s += " [grayed]";
    else if (state & MF_DISABLED) s += " [disabled]";
    return s;
}

// Writes one line per item, indented two blanks per depth: separators as "----", popups with " >"
// and their items below, command items with their id and states.
void DescribeMenu(HMENU menu, int depth, std::ostringstream& out) {
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        UINT state = GetMenuState(menu, UINT(i), MF_BYPOSITION);
        std::string indent(size_t(depth) * 2, ' ');
        if (IsSeparator(menu, i)) {
            out << indent << "----\n";
            continue;
        }
        HMENU popup = GetSubMenu(menu, i);
        out << indent << ShownText(ItemText(menu, i));
        if (popup) {
            // A popup's state is masked to its gray and disabled bits, leaving out the item count
            // in its high byte.
            out << " >" << StateText(state & (MF_GRAYED | MF_DISABLED)) << "\n";
            DescribeMenu(popup, depth + 1, out);
        } else {
            out << " (" << GetMenuItemID(menu, i) << ")" << StateText(state) << "\n";
        }
    }
}

// Finds an item by its path of texts ("Edit > Palette > 256 Grays") or by its command id.
struct MenuSpot {
    HMENU menu;
    int position = -1;
    std::string name;
};

// Depth-first: each item whose match text equals path[depth] is tried in menu order, and when its
// popup does not hold the rest of the path, later items with the same text are tried too. The last
// part may name a popup; Menu refuses that.
bool FindByPath(HMENU menu, const std::vector<std::string>& path, size_t depth, MenuSpot& spot) {
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        if (IsSeparator(menu, i)) continue;
        if (MatchText(ItemText(menu, i)) != path[depth]) continue;
        if (depth + 1 == path.size()) {
            spot = {menu, i, ShownText(ItemText(menu, i))};
            return true;
        }
        HMENU popup = GetSubMenu(menu, i);
        if (popup && FindByPath(popup, path, depth + 1, spot)) return true;
    }
    return false;
}

// Searches every popup before comparing items, so the first command item with the id at any depth
// is found, in menu order; separators are skipped.
bool FindById(HMENU menu, UINT id, MenuSpot& spot) {
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        HMENU popup = GetSubMenu(menu, i);
        if (popup) {
            if (FindById(popup, id, spot)) return true;
        } else if (GetMenuItemID(menu, i) == id && !IsSeparator(menu, i)) {
            spot = {menu, i, ShownText(ItemText(menu, i))};
            return true;
        }
    }
    return false;
}

bool FindMenuItem(HMENU bar, const std::string& spec, MenuSpot& spot) {
    int id = 0;
    // A spec that parses as a number is a command id, as in "menu 1203"; anything else is a path
    // split at ">", each part normalised like the menu texts, so "edit > palette" matches "&Edit"
    // then "&Palette".
    if (ParseInt(spec, id)) return FindById(bar, UINT(id), spot);
    std::vector<std::string> path;
    size_t start = 0;
    for (;;) {
        size_t gt = spec.find('>', start);
        path.push_back(MatchText(spec.substr(start, gt == std::string::npos ? std::string::npos : gt - start)));
        if (gt == std::string::npos) break;
        start = gt + 1;
    }
    return FindByPath(bar, path, 0, spot);
}

const char* IconName(UINT type) {
    switch (type & MB_ICONMASK) {
        case MB_ICONHAND: return "stop";
        case MB_ICONQUESTION: return "question";
        case MB_ICONEXCLAMATION: return "exclamation";
        case MB_ICONASTERISK: return "information";
        default: return "none";
    }
}

const char* ButtonsName(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL: return "ok-cancel";
        case MB_ABORTRETRYIGNORE: return "abort-retry-ignore";
        case MB_YESNOCANCEL: return "yes-no-cancel";
        case MB_YESNO: return "yes-no";
        case MB_RETRYCANCEL: return "retry-cancel";
        default: return "ok";
    }
}

struct AnswerName {
    const char* name;
    int id;
};
constexpr AnswerName kAnswers[] = {{"ok", IDOK},       {"cancel", IDCANCEL}, {"abort", IDABORT}, {"retry", IDRETRY},
                                   {"ignore", IDIGNORE}, {"yes", IDYES},       {"no", IDNO}};

const char* AnswerText(int id) {
    for (const AnswerName& a : kAnswers)
        if (a.id == id) return a.name;
    return "?";
}

// Whether the box has a button for the answer; types not listed are taken as OK only.
bool BoxOffers(UINT type, int answer) {
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL: return answer == IDOK || answer == IDCANCEL;
        case MB_ABORTRETRYIGNORE: return answer == IDABORT || answer == IDRETRY || answer == IDIGNORE;
        case MB_YESNOCANCEL: return answer == IDYES || answer == IDNO || answer == IDCANCEL;
        case MB_YESNO: return answer == IDYES || answer == IDNO;
        case MB_RETRYCANCEL: return answer == IDRETRY || answer == IDCANCEL;
        default: return answer == IDOK;
    }
}

// The answer given when no `answer` line is queued, or when the queued one names a button the box
// lacks.
int FirstButton(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_ABORTRETRYIGNORE: return IDABORT;
        case MB_YESNOCANCEL:
        case MB_YESNO: return IDYES;
        case MB_RETRYCANCEL: return IDRETRY;
        default: return IDOK;
    }
}

// Newlines and quotes are escaped so each value stays on one transcript line; backslashes are left
// as they are.
std::string Quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\n') out += "\\n";
        else if (c == '"') out += "\\\"";
        else out += c;
    }
    return out + "\"";
}

// ---- Dialog boxes -------------------------------------------------------------------------------------

// The dialog box in front, or 0 when none is up.
HWND FrontDialog() {
    // Walks the top-level windows from the top of the z-order, so the first visible dialog found
    // is the one in front.
    for (HWND w = GetTopWindow(HWND()); w; w = GetWindow(w, GW_HWNDNEXT)) {
        char cls[16] = "";
        GetClassName(w, cls, sizeof cls);
        if (IsWindowVisible(w) && std::string(cls) == "#DIALOG") return w;
    }
    return HWND();
}

std::string WindowTextOf(HWND w) {
    char text[256] = "";
    GetWindowText(w, text, sizeof text);
    return text;
}

// A control's text as the user reads it: without the "&" marks, in lower case.
std::string ReadText(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        out += char(std::tolower(static_cast<unsigned char>(text[i])));
    }
    return out;
}

// The control a click names: `id N`, or its text.
HWND NamedControl(HWND dialog, const std::vector<std::string>& words) {
    // "id 2" names control 2 even when hidden; a single word is compared through ReadText with
    // each visible child's text, first match in child order.
    int id = 0;
    if (words.size() == 2 && Lower(words[0]) == "id" && ParseInt(words[1], id)) return GetDlgItem(dialog, id);
    if (words.size() != 1) return HWND();
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (IsWindowVisible(c) && ReadText(WindowTextOf(c)) == ReadText(words[0])) return c;
    return HWND();
}

// One line per control: id, class, text, then its states; a list box's items and selection.
void DescribeDialog(HWND dialog, std::ostream& out) {
    out << "dialog: " << Quote(WindowTextOf(dialog)) << "\n";
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char cls[16] = "";
        GetClassName(c, cls, sizeof cls);
        std::string kind = cls;
        out << "  " << GetDlgCtrlID(c) << " " << kind;
        if (kind == "LISTBOX") {
            int count = int(SendMessage(c, LB_GETCOUNT, 0, 0));
            out << " items";
            for (int i = 0; i < count; ++i) {
                char item[256] = "";
                SendMessage(c, LB_GETTEXT, WPARAM(i), PtrToLParam(item));
                out << " " << Quote(item);
            }
            int sel = int(SendMessage(c, LB_GETCURSEL, 0, 0));
            // LB_ERR means no entry is selected.
            out << "; selected " << (sel == LB_ERR ? std::string("none") : std::to_string(sel));
        } else {
            out << " " << Quote(WindowTextOf(c));
        }
        if (kind == "BUTTON") {
            // 1 and 2 are the checked and indeterminate states of a check box or radio button.
            LRESULT check = SendMessage(c, BM_GETCHECK, 0, 0);
            if (check == 1) out << " checked";
            if (check == 2) out << " grayed";
        }
        if (!IsWindowEnabled(c)) out << " disabled";
        if (GetFocus() == c) out << " focused";
        out << "\n";
    }
}

// ---- The run -----------------------------------------------------------------------------------------

class Runner {
public:
    Runner(const std::string& script, const ScriptOptions& options) : options_(options) {
        // The script is split at newlines up front; line numbers in messages count from its first
        // line.
        std::istringstream in(script);
        std::string line;
        while (std::getline(in, line)) lines_.push_back(line);
    }

    ScriptResult Run();

private:
    // What a step leaves for the run: Continue runs the next line at once, Input hands control
    // back to the program to handle what the step queued, Stop ends this run of lines.
    enum class Step { Continue, Input, Stop };
    // A script line: its verb (lower case), the text after it, and that text as words.
    struct Line {
        std::string command;
        std::string rest;
        std::vector<std::string> words;
    };
    // BeforeStart verbs are refused once the program has started; Running verbs need it started
    // with its main window alive; Always verbs run at any time.
    enum class When { BeforeStart, Always, Running };
    // Every verb of the script language, when it may run, and its handler. A verb with an `object` takes
    // only lines whose first word after the verb is that word.
    struct Verb {
        const char* name;
        const char* object;
        When when;
        Step (Runner::*run)(const Line&);
    };
    static const Verb kVerbs[];
    // The verb `command` names (followed by `object`), or nullptr for an unknown one.
    static const Verb* FindVerb(const std::string& command, const std::string& object);

    Step Execute(const std::string& line);
    // Fails a step that is only meaningful before the program starts.
    Step SetupOnly(const std::string& command);
    // False, with the step failed, when the program has not started or its main window is gone.
    bool ProgramRuns(const std::string& command);
    // The step's one word as a count of at least `least`; false, with the step failed by `usage`, otherwise.
    bool CountArgument(const Line& l, int least, const char* usage, int& value);
    // The text after the verb, not empty; false, with the step failed (by `usage` when it is empty), otherwise.
    bool RestArgument(const Line& l, const char* usage, std::string& text);

    Step Display(const Line& l);
    Step ShowCommand(const Line& l);
    Step Module(const Line& l);
    Step Ini(const Line& l);
    Step Hook(const Line& l);
    Step StartStep(const Line& l);
    Step Answer(const Line& l);
    Step Key(const Line& l);
    Step Type(const Line& l);
    Step Click(const Line& l);
    Step Choose(const Line& l);
    Step Drag(const Line& l);
    Step Menu(const Line& l);
    Step Close(const Line& l);
    Step Wait(const Line& l);
    Step Serve(const Line& l);
    Step Screenshot(const Line& l);
    Step Clipboard(const Line& l);
    Step Show(const Line& l);
    Step ShowIni(const Line& l);
    bool Idle();
    void Poll();
    void RunLines();
    bool NextLineIsServe() const;
    int AnswerBox(const MessageBoxRecord& box);
    void ReportBeeps();
    void Fail(const std::string& message) {
        out_ << "error: line " << lineNumber_ << ": " << message << "\n";
        failed_ = true;
    }
    HWND Main() const { return MainWindow; }
    bool ToScreen(const std::vector<std::string>& words, size_t first, size_t count, std::vector<POINT>& points);
    std::string ScreenshotPath(const std::string& name) const;
    void Start(const std::string& commandLine);

    void ShowCaption();
    void ShowWindowState();
    void ShowScroll();
    void ShowMenu(const std::string& spec);
    void ShowCursor();
    void ShowWindows();

    // Held by reference: the options must outlive the Runner, as they do in RunScript.
    const ScriptOptions& options_;
    std::vector<std::string> lines_;
    // The index of the next line to run; lineNumber_ is the one-based number of the line running,
    // for messages.
    size_t next_ = 0;
    int lineNumber_ = 0;
    std::ostringstream out_;
    bool failed_ = false;
    bool started_ = false;
    // Set when the script ran out while the program still waited, so Run reports it as still
    // running instead of its exit.
    bool exhausted_ = false;
    // The Cancel sent to a dialog at the script's end is sent at most once.
    bool endCancelSent_ = false;
    int exitCode_ = 0;
    int showCommand_ = SW_SHOWNORMAL;
    int servesLeft_ = 0;    // message services of a long operation still to pass before the next lines run
    bool polling_ = false;  // lines are running from inside a long operation
    std::vector<std::pair<int, std::string>> answers_;  // answer and screenshot name, oldest first
    // How many of the host's beeps have already gone to the transcript.
    size_t beepsSeen_ = 0;
};

std::string Runner::ScreenshotPath(const std::string& name) const {
    // A name starting with "/" is kept as an absolute path, and so is every name when no output
    // folder is set.
    if (name.empty() || name[0] == '/' || options_.outputDir.empty()) return name;
    return options_.outputDir + "/" + name;
}

bool Runner::ToScreen(const std::vector<std::string>& words, size_t first, size_t count,
                      std::vector<POINT>& points) {
    // A leading "screen" takes the coordinates as screen coordinates; otherwise they are relative
    // to the main window's client area. Example: `click 10 20` with the client area at 100,50 on
    // screen lands at 110,70.
    bool screen = words.size() > first && Lower(words[first]) == "screen";
    if (screen) ++first;
    if (words.size() != first + count * 2) return false;
    points.clear();
    for (size_t i = 0; i < count; ++i) {
        int x = 0, y = 0;
        if (!ParseInt(words[first + 2 * i], x) || !ParseInt(words[first + 2 * i + 1], y)) return false;
        // Coordinates are cut to 16 bits, the size of a POINT's fields here.
        POINT p{int16_t(x), int16_t(y)};
        if (!screen) ClientToScreen(Main(), &p);
        points.push_back(p);
    }
    return true;
}

// Called for each message box the program shows: takes the oldest queued answer if there is one,
// writes the box to the transcript and returns the button id. Example: a queued "yes" for an
// OK/Cancel box fails the script and answers OK.
int Runner::AnswerBox(const MessageBoxRecord& box) {
    int answer = FirstButton(box.type);
    std::string shot;
    bool scripted = false;
    if (!answers_.empty()) {
        answer = answers_.front().first;
        shot = answers_.front().second;
        answers_.erase(answers_.begin());
        scripted = true;
    }
    out_ << "box: " << Quote(box.text) << " caption " << Quote(box.caption) << " icon " << IconName(box.type)
         << " buttons " << ButtonsName(box.type);
    if (scripted && !BoxOffers(box.type, answer)) {
        out_ << "\n";
        Fail(std::string("the box has no ") + AnswerText(answer) + " button");
        answer = FirstButton(box.type);
    }
    // The screenshot is taken while the box is still up.
    if (!shot.empty() && !PlatformScreenshot(ScreenshotPath(shot), true)) {
        out_ << "\n";
        Fail("cannot write " + shot);
    }
    out_ << " -> " << AnswerText(answer) << "\n";
    return answer;
}

void Runner::ReportBeeps() {
    const auto& beeps = PlatformHeadlessHost().Beeps();
    for (; beepsSeen_ < beeps.size(); ++beepsSeen_) out_ << "beep " << beeps[beepsSeen_] << "\n";
}

void Runner::ShowCaption() {
    char text[256] = "";
    GetWindowText(Main(), text, sizeof text);
    out_ << "caption: " << text << "\n";
}

void Runner::ShowWindowState() {
    RECT w, c;
    GetWindowRect(Main(), &w);
    GetClientRect(Main(), &c);
    const char* state = !IsWindowVisible(Main()) ? "hidden"
                        : IsIconic(Main())       ? "minimized"
                        : IsZoomed(Main())       ? "maximized"
                                                 : "normal";
    out_ << "window: " << w.left << "," << w.top << " " << (w.right - w.left) << "x" << (w.bottom - w.top) << " "
         << state << "; client " << c.right << "x" << c.bottom << "\n";
}

void Runner::ShowScroll() {
    DWORD style = DWORD(GetWindowLong(Main(), GWL_STYLE));
    auto bar = [&](const char* name, int which, DWORD bit) {
        out_ << name << " ";
        // A bar whose style bit is off shows as hidden, whatever its range.
        if (!(style & bit)) {
            out_ << "hidden";
            return;
        }
        int minimum = 0, maximum = 0;
        GetScrollRange(Main(), which, &minimum, &maximum);
        out_ << minimum << ".." << maximum << " at " << GetScrollPos(Main(), which);
    };
    out_ << "scroll: ";
    bar("horizontal", SB_HORZ, WS_HSCROLL);
    out_ << ", ";
    bar("vertical", SB_VERT, WS_VSCROLL);
    out_ << "\n";
}

void Runner::ShowMenu(const std::string& spec) {
    HMENU bar = GetMenu(Main());
    if (!bar) {
        out_ << "menu: none\n";
        return;
    }
    // Opening a menu is when the program sets its states.
    SendMessage(Main(), WM_INITMENU, WPARAM(bar.value), 0);
    if (spec.empty()) {
        std::ostringstream tree;
        DescribeMenu(bar, 1, tree);
        out_ << "menu:\n" << tree.str();
        return;
    }
    MenuSpot spot;
    if (!FindMenuItem(bar, spec, spot)) {
        Fail("no menu item " + spec);
        return;
    }
    UINT state = GetMenuState(spot.menu, UINT(spot.position), MF_BYPOSITION);
    // A popup item shows only its gray and disabled bits, as in DescribeMenu.
    if (GetSubMenu(spot.menu, spot.position)) state &= MF_GRAYED | MF_DISABLED;
    std::string states = StateText(state);
    out_ << "menu " << spot.name << ":" << (states.empty() ? " enabled" : states) << "\n";
}

void Runner::ShowCursor() {
    HCURSOR c = GetCursor();
    // The cursor is compared with the stock arrow and wait cursors and with the program's
    // HelpCursor; any other shows as "other".
    const char* name = !c                                         ? "none"
                       : c == LoadCursor(HINSTANCE(), IDC_ARROW) ? "arrow"
                       : c == LoadCursor(HINSTANCE(), IDC_WAIT)  ? "wait"
                       : c == HelpCursor                          ? "help"
                                                                  : "other";
    out_ << "cursor: " << name << "\n";
}

void Runner::ShowWindows() {
    out_ << "windows:\n";
    for (HWND w = GetTopWindow(HWND()); w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (!IsWindowVisible(w)) continue;
        char cls[64] = "", text[256] = "";
        GetClassName(w, cls, sizeof cls);
        GetWindowText(w, text, sizeof text);
        out_ << "  " << cls << " " << Quote(text) << (GetActiveWindow() == w ? " active" : "") << "\n";
    }
}

// ---- Steps ---------------------------------------------------------------------------------------------

Runner::Step Runner::SetupOnly(const std::string& command) {
    Fail(command + " is only allowed before start");
    return Step::Stop;
}

bool Runner::ProgramRuns(const std::string& command) {
    if (!started_) {
        Fail(command + " needs the running program (start it first)");
        return false;
    }
    if (!IsWindow(Main())) {
        Fail(command + ": the main window is gone");
        return false;
    }
    return true;
}

bool Runner::RestArgument(const Line& l, const char* usage, std::string& text) {
    std::string error;
    // An empty text fails with the usage, a bad quote with its own error.
    if (!RestText(l.rest, text, error) || text.empty()) {
        Fail(error.empty() ? usage : error);
        return false;
    }
    return true;
}

bool Runner::CountArgument(const Line& l, int least, const char* usage, int& value) {
    if (l.words.size() != 1 || !ParseInt(l.words[0], value) || value < least) {
        Fail(usage);
        return false;
    }
    return true;
}

Runner::Step Runner::Display(const Line& l) {
    int w = 0, h = 0, bits = 8;
    // The depth is optional and defaults to 8: "640x480" is 8 bits, "800x600x4" is 4; sscanf must
    // fill at least width and height, and the sides must lie between 320x200 and 4096x4096.
    if (l.words.size() != 1 || std::sscanf(l.words[0].c_str(), "%dx%dx%d", &w, &h, &bits) < 2 ||
        (bits != 4 && bits != 8) || w < 320 || h < 200 || w > 4096 || h > 4096) {
        Fail("display WIDTHxHEIGHT[x4|x8]");
        return Step::Stop;
    }
    PlatformConfig().displayWidth = w;
    PlatformConfig().displayHeight = h;
    PlatformConfig().displayBits = bits;
    // The new size and depth take effect through the reset.
    GdiResetDisplay();
    return Step::Continue;
}

Runner::Step Runner::ShowCommand(const Line& l) {
    std::string how = l.words.size() == 1 ? Lower(l.words[0]) : "";
    if (how == "normal") showCommand_ = SW_SHOWNORMAL;
    else if (how == "maximized") showCommand_ = SW_SHOWMAXIMIZED;
    else if (how == "minimized") showCommand_ = SW_SHOWMINIMIZED;
    else {
        Fail("showcmd normal|maximized|minimized");
        return Step::Stop;
    }
    return Step::Continue;
}

Runner::Step Runner::Module(const Line& l) {
    std::string dos;
    if (!RestArgument(l, "module DOS-PATH", dos)) return Step::Stop;
    // The DOS path is mapped through the drive map; a path on no drive fails.
    std::string hostPath = PlatformDosToHost(dos);
    if (hostPath.empty()) {
        Fail("no drive holds " + dos);
        return Step::Stop;
    }
    PlatformConfig().moduleFile = hostPath;
    return Step::Continue;
}

Runner::Step Runner::Ini(const Line& l) {
    const std::vector<std::string>& words = l.words;
    if (words.size() != 4) {
        Fail("ini FILE SECTION KEY VALUE");
        return Step::Stop;
    }
    // "win.ini" in any case goes to the profile API; any other first word names the private
    // profile file.
    if (Lower(words[0]) == "win.ini")
        WriteProfileString(words[1].c_str(), words[2].c_str(), words[3].c_str());
    else
        WritePrivateProfileString(words[1].c_str(), words[2].c_str(), words[3].c_str(), words[0].c_str());
    return Step::Continue;
}

Runner::Step Runner::Hook(const Line& l) {
    const std::vector<std::string>& words = l.words;
    if (words.empty() || !options_.hooks.count(words[0])) {
        Fail("no hook " + (words.empty() ? std::string() : words[0]));
        return Step::Stop;
    }
    std::string output;
    // The hook gets the words after its name; when it returns false its output becomes the failure
    // message.
    if (!options_.hooks.at(words[0])(std::vector<std::string>(words.begin() + 1, words.end()), output)) {
        Fail(output);
        return Step::Stop;
    }
    if (!output.empty()) out_ << output << "\n";
    // Whatever the step set going (sizes, paints) runs before the next line.
    return started_ ? Step::Input : Step::Continue;
}

Runner::Step Runner::StartStep(const Line& l) {
    if (started_) {
        Fail("the program has started already");
        return Step::Stop;
    }
    std::string commandLine, error;
    if (!RestText(l.rest, commandLine, error)) {
        Fail(error);
        return Step::Stop;
    }
    // A bare "start" uses the command line from the options.
    if (Trim(l.rest).empty()) commandLine = options_.commandLine;
    // Start returns only when LumoraMain does, and meanwhile the later lines run through Idle, so
    // the step ends with Stop.
    Start(commandLine);
    return Step::Stop;
}

Runner::Step Runner::Answer(const Line& l) {
    const std::vector<std::string>& words = l.words;
    int answer = 0;
    for (const AnswerName& a : kAnswers)
        if (!words.empty() && Lower(words[0]) == a.name) answer = a.id;
    bool withShot = words.size() == 3 && Lower(words[1]) == "screenshot";
    if (!answer || (words.size() != 1 && !withShot)) {
        Fail("answer ok|cancel|yes|no|abort|retry|ignore [screenshot FILE]");
        return Step::Stop;
    }
    // Answers are used in order by AnswerBox, one per box, however many lines later that box
    // appears.
    answers_.push_back({answer, withShot ? words[2] : std::string()});
    return Step::Continue;
}

Runner::Step Runner::Key(const Line& l) {
    const std::string& command = l.command;
    // `key` takes several chords; they reach the input queue together, so the program reads them as one burst
    // of typing, with no paint between them.
    std::vector<std::vector<int>> chords(l.words.size());
    // "press" and "release" take one single key, no chord; "key" takes any number of chords.
    bool valid = !l.words.empty() && (command == "key" || l.words.size() == 1);
    for (size_t i = 0; valid && i < l.words.size(); ++i)
        valid = ParseChord(l.words[i], chords[i]) && (command == "key" || chords[i].size() == 1);
    if (!valid) {
        Fail(command + (command == "key" ? " KEY [KEY...]" : " KEY") +
             " (keys: Shift+Alt+F2, Escape, PageDown, a, 7 ...)");
        return Step::Stop;
    }
    if (command == "press") {
        PlatformKeyEvent(chords[0][0], true);
    } else if (command == "release") {
        PlatformKeyEvent(chords[0][0], false);
    } else {
        for (const std::vector<int>& keys : chords) {
            for (int vk : keys) PlatformKeyEvent(vk, true);
            // Each chord presses its keys in order and releases them in reverse: Shift+Alt+F2 goes
            // Shift, Alt, F2 down, then F2, Alt, Shift up.
            for (size_t i = keys.size(); i-- > 0;) PlatformKeyEvent(keys[i], false);
        }
    }
    return Step::Input;
}

Runner::Step Runner::Type(const Line& l) {
    std::string text;
    if (!RestArgument(l, "type TEXT", text)) return Step::Stop;
    // One typed character per byte, so a multibyte UTF-8 character arrives as several.
    for (unsigned char c : text) PlatformTypeChar(c);
    return Step::Input;
}

Runner::Step Runner::Click(const Line& l) {
    const std::string& command = l.command;
    std::vector<POINT> p;
    int number = 0;
    // A control is named when the first word is "id" or when a single word is not a number; "move"
    // and "rclick" take only coordinates, and "click 10" falls to coordinates and fails.
    bool byName = (command == "click" || command == "dblclick") && !l.words.empty() &&
                  (Lower(l.words[0]) == "id" || (l.words.size() == 1 && !ParseInt(l.words[0], number)));
    if (byName) {
        // A control of the dialog box that is up, by its text or id: the click lands on its middle.
        HWND dialog = FrontDialog();
        HWND control = dialog ? NamedControl(dialog, l.words) : HWND();
        if (!control) {
            Fail(dialog ? command + ": no control " + Trim(l.rest) : command + ": no dialog box is up");
            return Step::Stop;
        }
        RECT r;
        GetWindowRect(control, &r);
        // The window rectangle is in screen coordinates already, so the middle needs no
        // conversion.
        p.push_back(POINT{int16_t((r.left + r.right) / 2), int16_t((r.top + r.bottom) / 2)});
    } else if (!ToScreen(l.words, 0, 1, p)) {
        Fail(command + " [screen] X Y");
        return Step::Stop;
    }
    PlatformMouseMoveEvent(p[0].x, p[0].y);
    // Button 1 is the right button and 0 the left; "move" only moves, with no click.
    int button = command == "rclick" ? 1 : 0;
    int clicks = command == "move" ? 0 : command == "dblclick" ? 2 : 1;
    for (int i = 0; i < clicks; ++i) {
        PlatformMouseButtonEvent(button, true, p[0].x, p[0].y);
        PlatformMouseButtonEvent(button, false, p[0].x, p[0].y);
    }
    return Step::Input;
}

Runner::Step Runner::Choose(const Line& l) {
    // choose [id N] ENTRY: the entry of a list box of the dialog box that is up, as a user picks it: scrolled
    // into view, then clicked (twice with dblchoose).
    const std::string& command = l.command;
    HWND dialog = FrontDialog();
    if (!dialog) {
        Fail(command + ": no dialog box is up");
        return Step::Stop;
    }
    std::vector<std::string> words = l.words;
    HWND list;
    int id = 0;
    // "id N ENTRY" picks list box N; otherwise the dialog must hold exactly one list box.
    if (words.size() == 3 && Lower(words[0]) == "id" && ParseInt(words[1], id)) {
        list = GetDlgItem(dialog, id);
        words.erase(words.begin(), words.begin() + 2);
    } else {
        for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            char cls[16] = "";
            GetClassName(c, cls, sizeof cls);
            if (std::string(cls) != "LISTBOX") continue;
            if (list) {
                Fail(command + ": the dialog has more than one list box; name it: " + command + " id N ENTRY");
                return Step::Stop;
            }
            list = c;
        }
    }
    if (!list || words.size() != 1) {
        Fail(command + " [id N] ENTRY: no such list box");
        return Step::Stop;
    }
    const int count = int(SendMessage(list, LB_GETCOUNT, 0, 0));
    int index = -1;
    for (int i = 0; i < count && index < 0; ++i) {
        char item[256] = "";
        SendMessage(list, LB_GETTEXT, WPARAM(i), PtrToLParam(item));
        // Compares the whole entry text without regard to case; the first match is taken.
        if (Lower(item) == Lower(words[0])) index = i;
    }
    if (index < 0) {
        Fail(command + ": no entry " + Quote(words[0]));
        return Step::Stop;
    }
    RECT row;
    SendMessage(list, LB_GETITEMRECT, WPARAM(index), PtrToLParam(&row));
    RECT client;
    GetClientRect(list, &client);
    // An entry outside the visible rows is scrolled to the top first and its rectangle read again,
    // so the click lands on it.
    if (row.top < 0 || row.bottom > client.bottom) {
        SendMessage(list, LB_SETTOPINDEX, WPARAM(index), 0);
        SendMessage(list, LB_GETITEMRECT, WPARAM(index), PtrToLParam(&row));
    }
    POINT p{int16_t((row.left + row.right) / 2), int16_t((row.top + row.bottom) / 2)};
    ClientToScreen(list, &p);
    PlatformMouseMoveEvent(p.x, p.y);
    for (int i = 0; i < (command == "dblchoose" ? 2 : 1); ++i) {
        PlatformMouseButtonEvent(0, true, p.x, p.y);
        PlatformMouseButtonEvent(0, false, p.x, p.y);
    }
    return Step::Input;
}

Runner::Step Runner::Drag(const Line& l) {
    std::vector<POINT> p;
    if (!ToScreen(l.words, 0, 2, p)) {
        Fail("drag [screen] X1 Y1 X2 Y2");
        return Step::Stop;
    }
    PlatformMouseMoveEvent(p[0].x, p[0].y);
    PlatformMouseButtonEvent(0, true, p[0].x, p[0].y);
    // A few steps on the way, as a hand would move.
    constexpr int kSteps = 4;
    for (int i = 1; i <= kSteps; ++i)
        PlatformMouseMoveEvent(p[0].x + (p[1].x - p[0].x) * i / kSteps, p[0].y + (p[1].y - p[0].y) * i / kSteps);
    PlatformMouseButtonEvent(0, false, p[1].x, p[1].y);
    return Step::Input;
}

Runner::Step Runner::Menu(const Line& l) {
    std::string spec = Trim(l.rest);
    HMENU bar = GetMenu(Main());
    MenuSpot spot;
    // Only a command item can be chosen, not a popup.
    if (spec.empty() || !bar || !FindMenuItem(bar, spec, spot) || GetSubMenu(spot.menu, spot.position)) {
        Fail("no menu command " + spec);
        return Step::Stop;
    }
    // As when the user opens the menu: the program sets the states first, and a gray item does nothing.
    SendMessage(Main(), WM_INITMENU, WPARAM(bar.value), 0);
    UINT state = GetMenuState(spot.menu, UINT(spot.position), MF_BYPOSITION);
    if (state & (MF_GRAYED | MF_DISABLED)) {
        out_ << "menu " << spot.name << " is grayed: nothing happens\n";
        return Step::Continue;
    }
    // The command is posted, not sent, so the program handles it from its message loop once the
    // step returns Input.
    PostMessage(Main(), WM_COMMAND, WPARAM(GetMenuItemID(spot.menu, spot.position)), 0);
    return Step::Input;
}

Runner::Step Runner::Close(const Line&) {
    PlatformCloseRequest();
    return Step::Input;
}

Runner::Step Runner::Wait(const Line& l) {
    int ms = 0;
    if (!CountArgument(l, 0, "wait MILLISECONDS", ms)) return Step::Stop;
    // Advances the host's clock by ms; Input lets the program handle what that brings. 0 is
    // allowed.
    PlatformHeadlessHost().Advance(DWORD(ms));
    return Step::Input;
}

Runner::Step Runner::Serve(const Line& l) {
    int count = 0;
    if (!CountArgument(l, 1, "serve COUNT", count)) return Step::Stop;
    // Serve makes sense only while Busy is set, since Poll counts services only then.
    if (!Busy) {
        Fail("serve: the program is not at work");
        return Step::Stop;
    }
    // Poll counts services down from here, and at zero runs the next lines while the work goes on;
    // if the work ends first, Idle fails the script.
    servesLeft_ = count;
    return Step::Input;
}

Runner::Step Runner::Screenshot(const Line& l) {
    const std::vector<std::string>& words = l.words;
    bool window = words.size() == 2 && Lower(words[1]) == "window";
    if (words.size() != 1 && !window) {
        Fail("screenshot FILE.png [window]");
        return Step::Stop;
    }
    RECT r;
    if (window) GetWindowRect(Main(), &r);
    // "window" saves only the main window's rectangle of the screen; otherwise the whole screen.
    bool written = window ? GdiSaveScreenRectPng(ScreenshotPath(words[0]), r)
                          : PlatformScreenshot(ScreenshotPath(words[0]), true);
    if (!written) Fail("cannot write " + words[0]);
    return failed_ ? Step::Stop : Step::Continue;
}

Runner::Step Runner::Clipboard(const Line& l) {
    const std::vector<std::string>& words = l.words;
    const std::string what = words.empty() ? "" : Lower(words[0]);
    const std::string option = words.size() == 3 ? Lower(words[2]) : "";
    std::string report;
    bool done = false;
    if (what == "put" && (words.size() == 2 || option == "palette")) {
        // A name with a drive letter is a DOS path; others are host paths.
        std::string path = words[1].size() > 1 && words[1][1] == ':' ? PlatformDosToHost(words[1]) : words[1];
        done = PutBitmapFileOnClipboard(path, option == "palette", report);
    } else if (what == "save" && (words.size() == 2 || option == "bitmap")) {
        // Saved pictures go to the output folder, like screenshots.
        done = SaveClipboardPicture(ScreenshotPath(words[1]), option == "bitmap", report);
        // False comes back only when the file cannot be written; a clipboard without the format is
        // reported, not failed.
        if (!done) report = "cannot write " + words[1];
    } else {
        report = "clipboard put FILE.BMP [palette] | clipboard save FILE.bmp [bitmap]";
    }
    if (!done) {
        Fail(report);
        return Step::Stop;
    }
    out_ << report << "\n";
    return Step::Continue;
}

Runner::Step Runner::ShowIni(const Line& l) {
    const std::vector<std::string>& words = l.words;
    if (words.size() != 4) {
        Fail("show ini FILE SECTION KEY");
        return Step::Stop;
    }
    char value[256] = "";
    if (Lower(words[1]) == "win.ini")
        GetProfileString(words[2].c_str(), words[3].c_str(), "", value, sizeof value);
    else
        GetPrivateProfileString(words[2].c_str(), words[3].c_str(), "", value, sizeof value, words[1].c_str());
    out_ << "ini " << words[1] << " [" << words[2] << "] " << words[3] << " = " << Quote(value) << "\n";
    return Step::Continue;
}

Runner::Step Runner::Show(const Line& l) {
    std::string what = l.words.empty() ? "" : Lower(l.words[0]);
    if (what.empty()) {
        ShowCaption();
        ShowWindowState();
        ShowScroll();
    } else if (what == "caption") {
        ShowCaption();
    } else if (what == "window") {
        ShowWindowState();
    } else if (what == "scroll") {
        ShowScroll();
    } else if (what == "menu") {
        std::string r = Trim(l.rest);
        // The rest starts with the word "menu"; what follows its four letters is the item spec,
        // empty for the whole menu tree.
        ShowMenu(Trim(r.substr(4)));
    } else if (what == "cursor") {
        ShowCursor();
    } else if (what == "windows") {
        ShowWindows();
    } else if (what == "dialog") {
        HWND dialog = FrontDialog();
        if (dialog)
            DescribeDialog(dialog, out_);
        else
            out_ << "dialog: none\n";
    } else if (what == "clipboard") {
        out_ << DescribeClipboard() << "\n";
    } else if (what == "help") {
        HelpViewerState help = PlatformHelpViewer();
        if (help.open)
            out_ << "help: " << help.title << " (topic " << help.topic << ")\n";
        else
            out_ << "help: closed\n";
    } else {
        Fail("show [caption|window|scroll|menu [ITEM]|cursor|windows|dialog|help|clipboard|ini FILE SECTION KEY]");
    }
    return failed_ ? Step::Stop : Step::Continue;
}

// FindVerb takes the first match, so "show ini" must come before the plain "show", which would
// otherwise take "show ini ..." lines too. Several verbs share a handler that tells them apart by
// Line::command.
const Runner::Verb Runner::kVerbs[] = {
    {"display", nullptr, When::BeforeStart, &Runner::Display},
    {"showcmd", nullptr, When::BeforeStart, &Runner::ShowCommand},
    {"module", nullptr, When::BeforeStart, &Runner::Module},
    {"ini", nullptr, When::Always, &Runner::Ini},
    {"hook", nullptr, When::Always, &Runner::Hook},
    {"start", nullptr, When::Always, &Runner::StartStep},
    {"answer", nullptr, When::Always, &Runner::Answer},
    {"show", "ini", When::Always, &Runner::ShowIni},
    {"show", nullptr, When::Running, &Runner::Show},
    {"key", nullptr, When::Running, &Runner::Key},
    {"press", nullptr, When::Running, &Runner::Key},
    {"release", nullptr, When::Running, &Runner::Key},
    {"type", nullptr, When::Running, &Runner::Type},
    {"click", nullptr, When::Running, &Runner::Click},
    {"rclick", nullptr, When::Running, &Runner::Click},
    {"dblclick", nullptr, When::Running, &Runner::Click},
    {"choose", nullptr, When::Running, &Runner::Choose},
    {"dblchoose", nullptr, When::Running, &Runner::Choose},
    {"move", nullptr, When::Running, &Runner::Click},
    {"drag", nullptr, When::Running, &Runner::Drag},
    {"menu", nullptr, When::Running, &Runner::Menu},
    {"close", nullptr, When::Running, &Runner::Close},
    {"wait", nullptr, When::Running, &Runner::Wait},
    {"serve", nullptr, When::Running, &Runner::Serve},
    {"screenshot", nullptr, When::Running, &Runner::Screenshot},
    {"clipboard", nullptr, When::Always, &Runner::Clipboard},
};

const Runner::Verb* Runner::FindVerb(const std::string& command, const std::string& object) {
    for (const Verb& v : kVerbs)
        if (command == v.name && (!v.object || Lower(object) == v.object)) return &v;
    return nullptr;
}

Runner::Step Runner::Execute(const std::string& rawLine) {
    std::string text = Trim(rawLine);
    // Blank lines and "#" comments are skipped without being echoed.
    if (text.empty() || text[0] == '#') return Step::Continue;
    out_ << "> " << text << "\n";
    size_t blank = text.find_first_of(" \t");
    Line line;
    // The verb is lower-cased; the rest keeps its case.
    line.command = Lower(text.substr(0, blank));
    line.rest = blank == std::string::npos ? "" : text.substr(blank + 1);
    std::string error;
    if (!SplitWords(line.rest, line.words, error)) {
        Fail(error);
        return Step::Stop;
    }
    const Verb* verb = FindVerb(line.command, line.words.empty() ? "" : line.words[0]);
    // An unknown verb is reported as such only once the program runs.
    When when = verb ? verb->when : When::Running;
    // A setup verb after start fails the script, as it would have no effect.
    if (when == When::BeforeStart && started_) return SetupOnly(line.command);
    if (when == When::Running && !ProgramRuns(line.command)) return Step::Stop;
    if (!verb) {
        Fail("unknown command " + line.command);
        return Step::Stop;
    }
    return (this->*verb->run)(line);
}

// The program waits: run script lines until one of them gives it something to do.
bool Runner::Idle() {
    // Beeps the program made since the last report go out first.
    ReportBeeps();
    // Reaching idle while services are still counted means the work ended before that many
    // services, which fails the script.
    if (servesLeft_ > 0) {
        servesLeft_ = 0;
        Fail("serve: the work ended before it had served messages so often");
        exhausted_ = true;
        return false;
    }
    while (!failed_ && next_ < lines_.size()) {
        lineNumber_ = int(next_ + 1);
        Step step = Execute(lines_[next_++]);
        ReportBeeps();
        // Input goes back to the program; Stop, a failure or running off the end falls to the end
        // of the script.
        if (step == Step::Input) return true;
        if (step == Step::Stop) break;
    }
    // The script's end closes a dialog box that is up as its Cancel button would, once.
    if (!endCancelSent_) {
        endCancelSent_ = true;
        if (HWND dialog = FrontDialog()) {
            HWND cancel = GetDlgItem(dialog, IDCANCEL);
            // Cancel's WM_COMMAND carries the button's handle and BN_CLICKED; returning true gives
            // the program a turn to close the dialog, and the next Idle ends the script.
            SendMessage(dialog, WM_COMMAND, WPARAM(IDCANCEL), LPARAM(MAKELONG(cancel.value, WORD(BN_CLICKED))));
            return true;
        }
    }
    exhausted_ = true;
    // False tells the host that no more input will come.
    return false;
}

// Runs script lines until one of them gives the program something to do (or stops the script).
void Runner::RunLines() {
    // Unlike Idle, any step other than Continue ends this run and returns to the work in progress.
    while (!failed_ && next_ < lines_.size()) {
        lineNumber_ = int(next_ + 1);
        Step step = Execute(lines_[next_++]);
        ReportBeeps();
        if (step != Step::Continue) break;
    }
}

// Looks only at the first line after the current one that is neither blank nor a comment.
bool Runner::NextLineIsServe() const {
    for (size_t i = next_; i < lines_.size(); ++i) {
        std::string t = Lower(Trim(lines_[i]));
        if (t.empty() || t[0] == '#') continue;
        return t.substr(0, t.find_first_of(" \t")) == "serve";
    }
    return false;
}

// The program looks for messages while it works. When the script counts its services ("serve N"), the lines
// after the count run here, with the work still going on, until one of them gives input.
void Runner::Poll() {
    // polling_ keeps lines run from inside a service from coming back here through the program's
    // own polling.
    if (polling_ || failed_ || !Busy) return;
    if (servesLeft_ == 0 && !NextLineIsServe()) return;
    polling_ = true;
    // A serve line not read yet is read now, and this service is its first.
    if (servesLeft_ == 0) RunLines();
    if (servesLeft_ > 0 && --servesLeft_ == 0) RunLines();
    polling_ = false;
}

// The handlers are set before LumoraMain so Idle and Poll drive the script for the program's whole
// run, and cleared after so a later run starts without them.
void Runner::Start(const std::string& commandLine) {
    started_ = true;
    PlatformHeadlessHost().SetIdleHandler([this](DWORD) { return Idle(); });
    PlatformHeadlessHost().SetPollHandler([this] { Poll(); });
    exitCode_ = LumoraMain(kInstance, HINSTANCE(), commandLine.c_str(), showCommand_);
    PlatformHeadlessHost().SetPollHandler(nullptr);
    PlatformHeadlessHost().SetIdleHandler(nullptr);
}

ScriptResult Runner::Run() {
    namespace fs = std::filesystem;
    fs::path scratch;
    PlatformInit();
    if (!options_.moduleFile.empty()) PlatformConfig().moduleFile = options_.moduleFile;
    if (options_.windowsDir.empty()) {
        // With no Windows folder given, a fresh folder named by the pid holds the profile files
        // and is removed at the end.
        scratch = fs::temp_directory_path() / ("lumora-script-" + std::to_string(::getpid()));
        std::error_code ec;
        fs::remove_all(scratch, ec);
        fs::create_directories(scratch, ec);
        PlatformConfig().windowsDirectory = scratch.string();
    } else {
        PlatformConfig().windowsDirectory = options_.windowsDir;
    }
    HeadlessHost& host = PlatformHeadlessHost();
    // The host is reset so each run starts at time 0 with no beeps, an empty clipboard, a reset
    // display and an empty box log.
    PlatformSetHost(&host);
    PlatformResetClipboard();
    host.SetTime(0);
    host.ClearBeeps();
    GdiResetDisplay();
    PlatformMessageBoxLog().clear();
    PlatformSetMessageBoxAnswerer([this](const MessageBoxRecord& box) { return AnswerBox(box); });

    // Lines before "start" set the stage; without a "start" line the program starts before the first
    // line that needs it.
    bool hasStart = false;
    for (const std::string& l : lines_) {
        std::string t = Lower(Trim(l));
        // "start" alone or with a command line, in any case.
        if (t == "start" || t.rfind("start ", 0) == 0) hasStart = true;
    }
    // Setup lines run here before the program; without a start line, the first line that needs the
    // program starts it, and that line then runs through Idle.
    while (!failed_ && !started_ && next_ < lines_.size()) {
        lineNumber_ = int(next_ + 1);
        std::string t = Lower(Trim(lines_[next_]));
        std::istringstream words(t);
        std::string command, object;
        words >> command >> object;
        const Verb* verb = FindVerb(command, object);
        // Blank lines, comments and verbs that are not Running-only count as setup; an unknown
        // verb counts as needing the program.
        bool setup = t.empty() || t[0] == '#' || (verb && verb->when != When::Running);
        if (!setup && !hasStart) {
            Start(options_.commandLine);
            break;
        }
        Execute(lines_[next_++]);
    }
    // A script of setup lines only still starts the program, which then meets an exhausted script
    // at its first idle.
    if (!failed_ && !started_) Start(options_.commandLine);

    ScriptResult result;
    if (started_) {
        // Not exhausted means the program returned on its own, with lines perhaps still to run.
        if (!exhausted_) {
            out_ << "exit " << exitCode_ << "\n";
            for (size_t i = next_; i < lines_.size(); ++i) {
                std::string t = Trim(lines_[i]);
                if (t.empty() || t[0] == '#') continue;
                // Only the first remaining real line is named.
                out_ << "the program ended before line " << (i + 1) << "\n";
                break;
            }
            result.exited = true;
            result.exitCode = exitCode_;
        } else if (!failed_) {
            out_ << "end of script; the program is still running\n";
        }
        // As when a task ends: its windows go, and whatever they post is dropped.
        if (IsWindow(MainWindow)) DestroyWindow(MainWindow);
        MSG msg;
        // Drains the queue so messages posted while the windows were destroyed do not reach a
        // later run.
        while (PeekMessage(&msg, HWND(), 0, 0, PM_REMOVE)) {
        }
        UnregisterClass("Lumora", kInstance);
        UnregisterClass("LumoraZ", kInstance);
        // Cleared so a later run does not see the destroyed window as its main window.
        MainWindow = 0;
    }
    PlatformSetMessageBoxAnswerer(nullptr);
    if (!scratch.empty()) {
        std::error_code ec;
        fs::remove_all(scratch, ec);
    }
    // ok is false after any failed step, even when the program exited with 0.
    result.ok = !failed_;
    result.transcript = out_.str();
    return result;
}

}  // namespace

// Each call builds its own Runner, so no script state carries over between runs.
ScriptResult RunScript(const std::string& script, const ScriptOptions& options) {
    Runner runner(script, options);
    return runner.Run();
}

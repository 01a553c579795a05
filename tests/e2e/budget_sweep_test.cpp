// The budget sweep: every Edit and Palette command on a few pictures (and a drag that scrolls, and a paint
// from the file), each under budgets from nothing up to what the command needs, each run in a child process
// of its own with a time bound. The budgets come from the runs themselves: every refusal tells the budget
// that lets it through, and that budget is tried next, so each allocation the command makes is refused once.
// A run must end normally, with no sanitizer report and no leak, holding no more memory blocks and GDI objects
// at its end than the run with memory to spare; the picture shown at the end is the one from before the command
// or the one the command makes with memory to spare; and a command that did not happen says so in a message box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <set>
#include <sstream>
#include <vector>

#include "gdi_control.h"
#include "isolated_run.h"
#include "memory_hook.h"
#include "platform_control.h"
#include "scoped_state.h"
#include "shell/document.h"
#include "shell/shell.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// A normal run takes well under a second; a run still going after this is waiting for something that
// never comes. After a hang the sweep stops, so that its report comes out before the test's own time is up.
constexpr unsigned kRunSeconds = 15;
// Runs a command gets at most beyond its run with memory to spare: enough for every allocation of the
// commands below.
constexpr int kRunsPerCommand = 40;
// Below what any run has in use.
constexpr int64_t kEverything = int64_t(1) << 40;

// "hook state": the window repainted whole with memory to spare; its caption and the pixels of its client
// area (a hash of them) as the screen then shows them, with what is wrong in the document's handles. Where
// the window stands on the screen is left out, and so are the selection (a failed trim lets it go) and the
// last word of the caption, the form the rows are kept in (a command may expand RLE rows before it fails).
bool StateHook(const std::vector<std::string>&, std::string& output) {
    const uint64_t budget = PlatformConfig().memoryBudget;
    PlatformSetMemoryBudget(0);
    const RECT selection = SelectionRect;
    SetRectEmpty(&SelectionRect);
    InvalidateRect(MainWindow, nullptr, TRUE);
    UpdateWindow(MainWindow);
    SelectionRect = selection;
    InvalidateRect(MainWindow, nullptr, TRUE);
    PlatformSetMemoryBudget(budget);
    std::vector<uint8_t> rgb;
    int width = 0, height = 0;
    GdiScreenRgb(rgb, width, height);
    RECT client;
    GetClientRect(MainWindow, &client);
    POINT origin{0, 0};
    ClientToScreen(MainWindow, &origin);
    std::string pixels;
    const int left = std::max(0, int(origin.x)), right = std::min(width, origin.x + int(client.right));
    for (int y = std::max(0, int(origin.y)); y < std::min(height, origin.y + int(client.bottom)); ++y) {
        if (left < right)
            pixels.append(reinterpret_cast<const char*>(rgb.data()) + (size_t(y) * size_t(width) + size_t(left)) * 3,
                          size_t(right - left) * 3);
    }
    char caption[256] = {};
    GetWindowText(MainWindow, caption, sizeof caption);
    std::string shownCaption = caption;
    const size_t form = shownCaption.rfind(' ');
    if (form != std::string::npos && shownCaption.back() == ')') shownCaption.erase(form, shownCaption.size() - form - 1);
    output = "state: \"" + shownCaption + "\" " + std::to_string(client.right) + "x" +
             std::to_string(client.bottom) + " " + std::to_string(std::hash<std::string>()(pixels));
    const std::string broken = DocumentInvariantViolations();
    if (!broken.empty()) output += "\nbroken: " + broken;
    return true;
}

// "hook repaint": the whole window is painted again under the budget that holds now.
bool RepaintHook(const std::vector<std::string>&, std::string&) {
    InvalidateRect(MainWindow, nullptr, TRUE);
    UpdateWindow(MainWindow);
    return true;
}

struct Picture {
    const char* name;
    const char* file;
};

void PrintTo(const Picture& picture, std::ostream* out) { *out << picture.name; }

struct Command {
    const char* name;
    const char* setup;  // lines before the budget is set
    const char* lines;  // the command, under the budget
    const char* after;  // lines with memory to spare again, before the picture is looked at
};

// An 8-bit, a 4-bit, a 24-bit and an RLE8 picture, 160 x 100 each.
const Picture kPictures[] = {
    {"SUNSET8", "S:\\SUNSET.BMP"},
    {"SUN4", "P:\\SUN4.BMP"},
    {"SUN24", "P:\\SUN24.BMP"},
    {"SUNRLE8", "P:\\SUNRLE8.BMP"},
};

// The Edit menu and its Palette menu; of the commands that differ only in their numbers one each: a resize
// that grows and one that shrinks, a gray ramp, and one step of contrast and of gamma (brightness changes the
// table as contrast does). A palette step is also followed by Restore Palette with memory to spare, which must
// bring back the colours from before it. A dither is left to the next paint unless "Decode to Screen" is off.
// Copy is looked at through a Paste with memory to spare.
const Command kCommands[] = {
    {"Resize x 2", "", "menu Edit > Resize x 2", ""},
    {"Resize x 1/2", "", "menu Edit > Resize x 1/2", ""},
    {"VGA 16 Dither", "", "menu Edit > VGA 16 Dither", ""},
    {"Monochrome Dither", "", "menu Edit > Monochrome Dither", ""},
    {"VGA 16 Dither, Decode to Screen off", "menu Options > Decode to Screen", "menu Edit > VGA 16 Dither", ""},
    {"Mirror", "", "menu Edit > Mirror", ""},
    {"Flip", "", "menu Edit > Flip", ""},
    {"Rotate", "", "menu Edit > Rotate", ""},
    {"Trim", "drag 10 20 110 70", "menu Edit > Trim", ""},
    {"Copy", "", "menu Edit > Copy", "menu Edit > Paste"},
    {"Paste", "menu Edit > Copy", "menu Edit > Paste", ""},
    {"4 Grays", "", "menu Edit > Palette > 4 Grays", ""},
    {"Contrast+", "", "key F10", ""},
    {"Gamma+", "", "key Alt+F10", ""},
    {"Contrast+, then Restore Palette", "", "key F10", "key Alt+u"},
    {"Accept Palette", "menu Edit > Palette > 16 Grays", "key F5", ""},
    {"Restore Palette", "key F10", "key Alt+u", ""},
    {"Color Dialog", "", "key Alt+g\nkey Enter", ""},
};

// In real mode a bitmap file is drawn from the file at each paint, in bands as large as memory allows. A
// drag towards the window's edge scrolls, and each scroll paints.
struct RealModeRow {
    const char* display;
    Picture picture;
    Command command;
};
constexpr Command kPaint = {"paint from the file", "", "hook repaint", ""};
const RealModeRow kRealModeRows[] = {
    {"345x383", {"BIG", "P:\\BIG.BMP"}, {"drag that scrolls", "", "drag 300 100 330 120", ""}},
    {"400x300", kPictures[0], kPaint},
    {"400x300", kPictures[1], kPaint},
    {"400x300", kPictures[2], kPaint},
    {"400x300", kPictures[3], kPaint},
};

// What one run showed.
struct Outcome {
    IsolatedRun run;
    std::vector<std::string> states;                 // the "state:" lines, before and after the command
    std::vector<std::pair<DWORD, int64_t>> refused;  // size and the FREE that lets it through
    bool box = false;                                 // a message box came up under the budget
    bool broken = false;
    std::vector<int> held;  // global blocks, local blocks and GDI objects still there when the program ended
};

Outcome Parse(IsolatedRun run) {
    Outcome o;
    std::istringstream lines(run.transcript);
    std::string line;
    bool underBudget = false;
    while (std::getline(lines, line)) {
        if (line.rfind("state: ", 0) == 0) {
            o.states.push_back(line.substr(7));
        } else if (line.rfind("broken: ", 0) == 0) {
            o.broken = true;
        } else if (line.rfind("> hook memory ", 0) == 0) {
            underBudget = line != "> hook memory off" && line != "> hook memory needs";
        } else if (line.rfind("refused:", 0) == 0) {
            std::istringstream items(line.substr(8));
            std::string item;
            while (items >> item) {
                size_t slash = item.find('/');
                o.refused.emplace_back(DWORD(std::stoul(item.substr(0, slash))), std::stoll(item.substr(slash + 1)));
            }
        } else if (line.rfind("held: ", 0) == 0) {
            std::istringstream counts(line.substr(6));
            std::string word;
            while (counts >> word)
                if (std::isdigit(static_cast<unsigned char>(word[0]))) o.held.push_back(std::stoi(word));
        } else if (line.rfind("box: ", 0) == 0 && underBudget) {
            o.box = true;
        }
    }
    o.run = std::move(run);
    return o;
}

class BudgetSweep : public ::testing::Test {
protected:
    void SetUp() override {
        options_.outputDir = out_.path().string();
        options_.hooks["memory"] = MemoryHook;
        options_.hooks["state"] = StateHook;
        options_.hooks["repaint"] = RepaintHook;
    }

    // The script of one run; without a budget, the run with memory to spare.
    static std::string Script(const char* display, const Picture& picture, const Command& command,
                              const int64_t* budget) {
        std::string s = std::string("display ") + display + "\nstart " + picture.file + "\n" + command.setup +
                        "\nhook state\n";
        if (budget) s += "hook memory " + std::to_string(*budget) + "\n";
        s += std::string(command.lines) + "\nhook memory needs\nhook memory off\n" + command.after +
             "\nhook state\nmenu File > Exit\n";
        return s;
    }

    Outcome Run(const std::string& script, bool realMode) {
        const std::string drives = "C=/;P=" + (fs::path(LUMORA_SOURCE_DIR) / "tests" / "e2e" / "pictures").string() +
                                   ";S=" + (fs::path(LUMORA_SOURCE_DIR) / "samples").string();
        testsupport::ScopedEnv drivesEnv("LUMORA_DRIVES", drives.c_str());
        testsupport::ScopedEnv realModeEnv("LUMORA_REAL_MODE", realMode ? "1" : "0");
        ++runs_;
        return Parse(RunIsolated(script, options_, kRunSeconds, true, [] {
            return "held: " + std::to_string(PlatformLiveGlobalBlocks()) + " global blocks, " +
                   std::to_string(PlatformLiveLocalBlocks()) + " local blocks, " + std::to_string(GdiLiveObjects()) +
                   " GDI objects\n";
        }));
    }

    // One command on one picture: first with memory to spare, then under each budget its refusals name.
    void Sweep(const char* display, bool realMode, const Picture& picture, const Command& command) {
        if (hung_) return;
        const std::string where = std::string(picture.name) + ", " + command.name;
        Outcome spare = Run(Script(display, picture, command, nullptr), realMode);
        ASSERT_EQ(spare.run.end, RunEnd::kFinished) << where << " with memory to spare\n" << spare.run.transcript;
        ASSERT_TRUE(spare.run.ok && spare.states.size() == 2 && !spare.broken && spare.held.size() == 3)
            << where << "\n" << spare.run.transcript;
        const std::string& before = spare.states[0];
        const std::string& done = spare.states[1];

        // The first budget refuses everything, even what is freed and asked for again.
        std::set<int64_t> budgets{-kEverything}, tried;
        int runs = 0;
        while (!budgets.empty() && runs < kRunsPerCommand) {
            const int64_t budget = *budgets.begin();
            budgets.erase(budgets.begin());
            tried.insert(budget);
            ++runs;
            const std::string at = where + ", budget " + (budget == -kEverything ? "none" : std::to_string(budget) + " bytes") +
                                   " beyond what was in use";
            Outcome o = Run(Script(display, picture, command, &budget), realMode);
            switch (o.run.end) {
                case RunEnd::kHung:
                    ADD_FAILURE() << "hang, still running after " << kRunSeconds << " s: " << at
                                  << " (the commands after it are left out)";
                    hung_ = true;
                    return;
                case RunEnd::kCrashed:
                    ADD_FAILURE() << "ended abnormally (" << o.run.status << "; standard error tells why): " << at;
                    continue;
                case RunEnd::kLeaked: ADD_FAILURE() << "leak (standard error shows it): " << at; continue;
                case RunEnd::kFinished: break;
            }
            EXPECT_TRUE(o.run.ok && o.states.size() == 2) << at << "\n" << o.run.transcript;
            EXPECT_FALSE(o.broken) << at << "\n" << o.run.transcript;
            if (o.states.size() == 2) {
                EXPECT_TRUE(o.states[1] == before || o.states[1] == done)
                    << "the picture is neither the old one nor the new one: " << at << "\n" << o.run.transcript;
                EXPECT_TRUE(o.states[1] != before || before == done || o.box)
                    << "the command did not happen, and nothing said so: " << at << "\n" << o.run.transcript;
            }
            EXPECT_EQ(o.held, spare.held) << "what the program holds when it has ended: " << at;
            for (const auto& [size, free] : o.refused)
                if (free > budget && !tried.count(free)) budgets.insert(free);
        }
        EXPECT_TRUE(budgets.empty()) << where << ": budgets left untried, the first " << *budgets.begin();
    }

    testsupport::TempDir out_;
    ScriptOptions options_;
    int runs_ = 0;
    bool hung_ = false;
};

class BudgetSweepPicture : public BudgetSweep, public ::testing::WithParamInterface<Picture> {};

TEST_P(BudgetSweepPicture, EditAndPaletteCommandsEndWellUnderEveryBudget) {
    for (const Command& command : kCommands) Sweep("400x300", false, GetParam(), command);
    std::cout << GetParam().name << ": " << runs_ << " runs\n";
}

INSTANTIATE_TEST_SUITE_P(Pictures, BudgetSweepPicture, ::testing::ValuesIn(kPictures),
                         [](const ::testing::TestParamInfo<Picture>& info) { return std::string(info.param.name); });

TEST_F(BudgetSweep, RealModeDragAndPaintEndWellUnderEveryBudget) {
    for (const RealModeRow& row : kRealModeRows) Sweep(row.display, true, row.picture, row.command);
    std::cout << runs_ << " runs\n";
}

}  // namespace

// Script runs in a child process of their own, so every run starts with the program's state as a new process
// has it, and a crash, a hang or a leak ends only that run.
#pragma once

#include <functional>
#include <string>

#include "script_runner.h"

// How a child's run ended.
enum class RunEnd {
    kFinished,  // the script ran to its end (or to its first wrong step)
    kCrashed,   // the child died or exited abnormally: a signal, a sanitizer report, the platform's own abort
                // when the program waits for input that cannot come
    kHung,      // the time bound passed first
    kLeaked,    // the leak checker found memory no one holds any more
};

struct IsolatedRun {
    RunEnd end = RunEnd::kCrashed;
    bool ok = false;  // the script had no wrong step
    std::string transcript;
    std::string status;  // how the child ended: "exit 0", "signal 6"
};

// `seconds` bounds the run (0: no bound); `checkLeaks` asks the leak checker, where the build has one, to
// look once the script has ended; `afterwards`, when given, runs in the child then too, and what it returns
// ends the transcript.
IsolatedRun RunIsolated(const std::string& script, const ScriptOptions& options, unsigned seconds, bool checkLeaks,
                        const std::function<std::string()>& afterwards = nullptr);

// The script run to its end in a child; false when the child crashed.
bool RunIsolated(const std::string& script, const ScriptOptions& options, std::string& transcript, bool& ok);

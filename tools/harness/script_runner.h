// Runs the program on the headless host under a script of user actions and writes down what a user would
// see. The format is described in the README ("Scripted runs").
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

struct ScriptOptions {
    // The command line when the script's "start" line gives none (or the script has no "start" line).
    std::string commandLine;
    // Folder for screenshots named without a path; "" is the current folder.
    std::string outputDir;
    // Windows directory (WIN.INI, LUMORA.INI); "" gives a fresh empty folder for the run.
    std::string windowsDir;
    // Host path reported as the program's file (its folder holds the help file); "" keeps the platform's.
    std::string moduleFile;
    // Steps a test program offers to its scripts as "hook NAME ARGS...". A hook returns false for an error
    // and may leave a line for the transcript (or the error) in `output`.
    using Hook = std::function<bool(const std::vector<std::string>& args, std::string& output)>;
    std::map<std::string, Hook> hooks;
};

struct ScriptResult {
    std::string transcript;
    bool ok = true;       // false when the script had an error (the transcript says which)
    bool exited = false;  // the program ended by itself
    int exitCode = 0;
};

ScriptResult RunScript(const std::string& script, const ScriptOptions& options);

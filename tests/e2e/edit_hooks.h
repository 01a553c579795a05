// Hooks for the Edit and Palette menu scripts: pictures to open, the colour table to read, the channel
// choice of the colour dialog, and input that arrives while a long operation runs.
#pragma once

#include "script_runner.h"

// `folder` is where "hook picture" writes its files; it becomes the current directory, so that a script
// opens them by name.
void RegisterEditHooks(ScriptOptions& options, const std::string& folder);

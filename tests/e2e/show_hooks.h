// Hooks for the full-screen view scripts: the view's window and what it holds of the palette.
#pragma once

#include "script_runner.h"

void RegisterShowHooks(ScriptOptions& options);

// Hooks for the full-screen view and slide show scripts: a list of files handed to the Open command, as the
// file dialog hands it over, and what the view holds of the palette.
#pragma once

#include "script_runner.h"

void RegisterShowHooks(ScriptOptions& options);

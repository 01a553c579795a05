// The SDL host: one SDL2 window shows the whole desktop, scaled down when the real screen is smaller; keys
// and the mouse become the platform's input; time is the real clock.
#pragma once

#include <memory>
#include <string>

#include "host.h"

// Opens the window for the present display size. Returns nullptr, with the reason in `whyNot`, when there is
// no display to open it on.
std::unique_ptr<Host> CreateSdlHost(std::string* whyNot);

// The platform's services as the program sees them: the one header the program includes.
#pragma once

#include "gdi.h"
#include "kernel.h"
#include "user.h"
#include "wintypes.h"

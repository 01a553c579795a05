// The platform's services as the program sees them. Parts arrive with their subsystems.
#pragma once

#include "gdi.h"
#include "kernel.h"
#include "user.h"
#include "wintypes.h"

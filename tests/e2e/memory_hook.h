// "hook memory": the scripts' hand on the platform's memory budget.
#pragma once

#include <string>
#include <vector>

// "hook memory FREE|off": global memory is limited to what is in use now and FREE bytes more (as
// LUMORA_MEMORY_BUDGET limits it from the start; FREE below 0 leaves less than what is in use, so only
// what is freed first can be taken again); "off" lifts the limit. "hook memory" lists the sizes of the
// allocations the limit refused since the last look; "hook memory needs" lists them as SIZE/FREE, with the
// FREE that would have let each one through.
bool MemoryHook(const std::vector<std::string>& args, std::string& output);

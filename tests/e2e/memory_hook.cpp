#include "memory_hook.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform_control.h"

namespace {

// What was in use when the last limit was set: the FREE of "hook memory FREE" is counted from there.
uint64_t LimitBase = 0;

}  // namespace

bool MemoryHook(const std::vector<std::string>& args, std::string& output) {
    if (args.empty()) {
        output = "refused:";
        for (DWORD size : PlatformTakeRefusedAllocations()) output += " " + std::to_string(size);
        return true;
    }
    if (args.size() == 1 && args[0] == "needs") {
        output = "refused:";
        for (const PlatformRefusal& r : PlatformTakeRefusals())
            output += " " + std::to_string(r.size) + "/" + std::to_string(int64_t(r.total - LimitBase));
        return true;
    }
    if (args.size() != 1) {
        output = "hook memory [FREE|off|needs]";
        return false;
    }
    PlatformTakeRefusedAllocations();
    LimitBase = PlatformGlobalBytesInUse();
    if (args[0] == "off") {
        PlatformSetMemoryBudget(0);
        return true;
    }
    // Less than nothing takes back what is in use: a budget of 1 byte refuses every allocation.
    const int64_t free = std::strtoll(args[0].c_str(), nullptr, 10);
    PlatformSetMemoryBudget(uint64_t(std::max<int64_t>(1, int64_t(LimitBase) + free)));
    return true;
}

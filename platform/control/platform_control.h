// Controls of the platform itself, for hosts, tools and tests; the program cannot include them.
// Settings come from LUMORA_* environment variables and SYSTEM.INI [Lumora] in the Windows directory;
// PlatformInit reads them, and the setters below override them.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "wintypes.h"

struct PlatformSettings {
    int displayWidth = 1024;        // LUMORA_DISPLAY=WxH or WxHxBITS
    int displayHeight = 768;
    int displayBits = 8;            // 8: 256-colour palette device, 4: 16-colour VGA without a palette
    bool realMode = false;          // LUMORA_REAL_MODE=1
    uint64_t memoryBudget = 0;      // LUMORA_MEMORY_BUDGET=bytes of global memory, 0 = unlimited
    std::string windowsDirectory;   // LUMORA_WINDIR, else $XDG_CONFIG_HOME/lumora, else ~/.config/lumora
    std::string drives;             // LUMORA_DRIVES="C=/;D=/mnt/d" (default C=/)
    std::string moduleFile;         // host path of the program, for GetModuleFileName (default: the running
                                    // executable); kept across PlatformInit
};

// Reads environment and SYSTEM.INI; safe to call again (tests do, after changing the environment). It
// starts the paths afresh: the drive map from the settings, every drive's current directory at its root,
// and the current drive and directory at the host's working directory when a drive holds it (else C:\).
void PlatformInit();
PlatformSettings& PlatformConfig();

// Memory: a budget in bytes for all live global blocks (0 = none), and counters for tests.
void PlatformSetMemoryBudget(uint64_t bytes);
uint64_t PlatformGlobalBytesInUse();  // global blocks and reservations: what the budget counts
int PlatformLiveGlobalBlocks();
int PlatformLiveLocalBlocks();
// The sizes of the global allocations the budget refused since the last call, oldest first (at most 64);
// refused growth of a block (GlobalReAlloc) and refused reservations count as well.
std::vector<DWORD> PlatformTakeRefusedAllocations();
// The same refusals with the bytes each one would have brought the budgeted total to: a budget of at least
// `total` lets that allocation through.
struct PlatformRefusal {
    DWORD size = 0;
    uint64_t total = 0;
};
std::vector<PlatformRefusal> PlatformTakeRefusals();
// Reads a byte count: a decimal number, optionally followed by K, M or G (binary multiples). False for
// anything else.
bool PlatformParseByteCount(const std::string& text, uint64_t& bytes);

// Memory the platform takes outside the global heap (device bitmaps, decoded RLE rows), counted with the
// global blocks against the budget while the reservation holds it.
class PlatformMemoryReservation {
public:
    PlatformMemoryReservation() = default;
    ~PlatformMemoryReservation() { Release(); }
    PlatformMemoryReservation(PlatformMemoryReservation&& other) noexcept : bytes_(other.bytes_) { other.bytes_ = 0; }
    PlatformMemoryReservation& operator=(PlatformMemoryReservation&& other) noexcept {
        if (this != &other) {
            Release();
            bytes_ = other.bytes_;
            other.bytes_ = 0;
        }
        return *this;
    }
    // Gives back what it held, then takes `bytes`; false, holding nothing, when the budget has no room.
    bool Reserve(uint64_t bytes);
    void Release();

private:
    uint64_t bytes_ = 0;
};

// Paths. DOS paths (C:\PICS\CAT.GIF) map onto host folders through the drive map; components resolve
// case-insensitively. Host paths (starting with '/') are accepted as they are.
void PlatformSetDrive(char letter, const std::string& hostFolder);
bool PlatformSetCurrentDirectory(const std::string& dosPath);  // "C:\PICS" or a host folder
std::string PlatformCurrentDirectory();                        // "C:\PICS"
std::string PlatformDosToHost(const std::string& dosPath);     // "" when the drive is not mapped
std::string PlatformHostToDos(const std::string& hostPath);    // "" when no drive holds it
std::string PlatformFullDosPath(const std::string& path);      // absolute, upper-cased DOS form

// Clock: the host supplies milliseconds; headless hosts install a virtual clock. PlatformSetClock(nullptr)
// goes back to the host's clock. The virtual clock stands at its start until it is advanced (wrapping at 32
// bits, as GetCurrentTime does).
void PlatformSetClock(std::function<DWORD()> clock);
void PlatformUseVirtualClock(DWORD startMilliseconds);
void PlatformAdvanceClock(DWORD milliseconds);

// A message box as it was shown, and the button that answered it.
struct MessageBoxRecord {
    std::string text;
    std::string caption;
    UINT type = 0;
    int answer = 0;
};
// Answers each box while it is on the screen; an answer of 0 leaves it to the user. Without an answerer, a
// host where no one answers boxes gives the default button at once.
void PlatformSetMessageBoxAnswerer(std::function<int(const MessageBoxRecord&)> answerer);
// Every box shown, oldest first, so tests and the script runner can read them.
std::vector<MessageBoxRecord>& PlatformMessageBoxLog();

// A library module of the platform and its exported entries (registered again: the entries are replaced).
void PlatformRegisterModule(const std::string& name, const std::map<std::string, FARPROC>& entries);

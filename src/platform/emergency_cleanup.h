// What must not outlive the process when it has to end at once (a second
// Ctrl+C): temporary files and child programs.
//
// Owners register a temporary file while it exists and a child process
// group while it runs; RunEmergencyCleanup kills the children and deletes
// the files. It uses only async-signal-safe calls (kill, unlink) and reads
// the registry without locks, so a signal handler may call it.
//
// The registry has EMERGENCY_FILE_SLOTS file slots and EMERGENCY_CHILD_SLOTS
// child slots; what finds no free slot is simply not cleaned up at once
// (its owner still removes it on a normal end). A path longer than
// EMERGENCY_PATH_BYTES - 1 is not registered.
//
// A slot is filled completely before it is marked in use (release), and
// the handler reads only slots marked in use (acquire), so it never sees a
// half-written path.
#pragma once

#include <cstddef>
#include <string_view>
#include <sys/types.h>

namespace lumetta {

inline constexpr std::size_t EMERGENCY_FILE_SLOTS = 64;
inline constexpr std::size_t EMERGENCY_CHILD_SLOTS = 4;
inline constexpr std::size_t EMERGENCY_PATH_BYTES = 4096;

// Registers `path` for the life of the object.
class EmergencyFile {
public:
    EmergencyFile() = default;
    explicit EmergencyFile(std::string_view path) { set(path); }
    ~EmergencyFile() { clear(); }
    EmergencyFile(const EmergencyFile&) = delete;
    EmergencyFile& operator=(const EmergencyFile&) = delete;

    // Registers `path` in place of what was registered before.
    void set(std::string_view path);
    // Nothing registered any more.
    void clear();

private:
    std::size_t slot_ = EMERGENCY_FILE_SLOTS; // none
};

// Registers the process group led by `pid` for the life of the object.
class EmergencyChild {
public:
    explicit EmergencyChild(pid_t pid);
    ~EmergencyChild();
    EmergencyChild(const EmergencyChild&) = delete;
    EmergencyChild& operator=(const EmergencyChild&) = delete;

private:
    std::size_t slot_ = EMERGENCY_CHILD_SLOTS; // none
};

// Kills every registered child process group (SIGKILL) and deletes every
// registered file. Async-signal-safe.
void RunEmergencyCleanup();

} // namespace lumetta

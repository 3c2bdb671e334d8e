#include "platform/emergency_cleanup.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace lumetta {
namespace {

// Slot states: free, being filled or emptied by its owner, in use.
enum : int { SLOT_FREE = 0, SLOT_BUSY = 1, SLOT_IN_USE = 2 };

struct FileSlot {
    std::atomic<int> state{SLOT_FREE};
    char path[EMERGENCY_PATH_BYTES];
};

struct ChildSlot {
    std::atomic<int> state{SLOT_FREE};
    pid_t pid = 0;
};

static_assert(std::atomic<int>::is_always_lock_free);

FileSlot fileSlots[EMERGENCY_FILE_SLOTS];
ChildSlot childSlots[EMERGENCY_CHILD_SLOTS];

// Claims a free slot for filling; `count` when none is free.
template <class Slot> std::size_t claim(Slot* slots, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        int expected = SLOT_FREE;
        if (slots[i].state.compare_exchange_strong(expected, SLOT_BUSY)) {
            return i;
        }
    }
    return count;
}

} // namespace

void EmergencyFile::set(std::string_view path) {
    clear();
    if (path.empty() || path.size() >= EMERGENCY_PATH_BYTES) {
        return;
    }
    const std::size_t slot = claim(fileSlots, EMERGENCY_FILE_SLOTS);
    if (slot == EMERGENCY_FILE_SLOTS) {
        return;
    }
    std::memcpy(fileSlots[slot].path, path.data(), path.size());
    fileSlots[slot].path[path.size()] = '\0';
    fileSlots[slot].state.store(SLOT_IN_USE, std::memory_order_release);
    slot_ = slot;
}

void EmergencyFile::clear() {
    if (slot_ == EMERGENCY_FILE_SLOTS) {
        return;
    }
    fileSlots[slot_].state.store(SLOT_FREE, std::memory_order_release);
    slot_ = EMERGENCY_FILE_SLOTS;
}

EmergencyChild::EmergencyChild(pid_t pid) {
    if (pid <= 0) {
        return;
    }
    const std::size_t slot = claim(childSlots, EMERGENCY_CHILD_SLOTS);
    if (slot == EMERGENCY_CHILD_SLOTS) {
        return;
    }
    childSlots[slot].pid = pid;
    childSlots[slot].state.store(SLOT_IN_USE, std::memory_order_release);
    slot_ = slot;
}

EmergencyChild::~EmergencyChild() {
    if (slot_ != EMERGENCY_CHILD_SLOTS) {
        childSlots[slot_].state.store(SLOT_FREE, std::memory_order_release);
    }
}

void RunEmergencyCleanup() {
    for (ChildSlot& slot : childSlots) {
        if (slot.state.load(std::memory_order_acquire) == SLOT_IN_USE) {
            ::kill(-slot.pid, SIGKILL);
            ::kill(slot.pid, SIGKILL);
        }
    }
    for (FileSlot& slot : fileSlots) {
        if (slot.state.load(std::memory_order_acquire) == SLOT_IN_USE) {
            ::unlink(slot.path);
        }
    }
}

} // namespace lumetta

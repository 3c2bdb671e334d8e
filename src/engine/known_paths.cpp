#include "engine/known_paths.h"

#include "html/folder_paths.h"
#include "platform/path_entry.h"

#include <sodium.h>

#include <cstring>

namespace lumetta {

static_assert(crypto_shorthash_KEYBYTES == 16 && crypto_shorthash_BYTES == sizeof(uint64_t));

KnownPaths::KnownPaths() {
    // sodium_init may be called any number of times, from any thread.
    if (sodium_init() < 0) {
        // No random source: a key of zeros still hashes well, it is only
        // known to others.
        std::memset(key_, 0, sizeof key_);
        return;
    }
    randombytes_buf(key_, sizeof key_);
}

uint64_t KnownPaths::hashOf(const std::string& path) const {
    unsigned char out[crypto_shorthash_BYTES];
    crypto_shorthash(out, reinterpret_cast<const unsigned char*>(path.data()), path.size(), key_);
    uint64_t hash = 0;
    std::memcpy(&hash, out, sizeof hash);
    return hash;
}

bool KnownPaths::exists(const std::string& path) {
    const uint64_t hash = hashOf(path);
    {
        std::lock_guard guard(lock_);
        const auto found = known_.find(hash);
        if (found != known_.end()) {
            return found->second != Entry::Missing;
        }
    }
    // The file system is asked without the lock, so other threads' answers
    // from memory do not wait for it. An answer given meanwhile (a file the
    // job created) is newer and stays.
    const bool present = PathEntryExists(path);
    std::lock_guard guard(lock_);
    const auto found = known_.find(hash);
    if (found != known_.end()) {
        return found->second != Entry::Missing;
    }
    remember(hash, present ? Entry::Present : Entry::Missing);
    return present;
}

void KnownPaths::created(const std::string& path) {
    const uint64_t hash = hashOf(path);
    std::lock_guard guard(lock_);
    const auto found = known_.find(hash);
    if (found != known_.end()) {
        if (found->second == Entry::Missing) {
            found->second = Entry::Present;
        }
        return;
    }
    remember(hash, Entry::Present);
}

bool KnownPaths::ensureFolder(const std::string& path) {
    const uint64_t hash = hashOf(path);
    std::lock_guard guard(lock_);
    const auto found = known_.find(hash);
    if (found != known_.end() && found->second == Entry::Folder) {
        return true;
    }
    if (EnsureFolder(path) == 0) {
        return false;
    }
    if (found != known_.end()) {
        found->second = Entry::Folder;
    } else {
        remember(hash, Entry::Folder);
    }
    return true;
}

void KnownPaths::remember(uint64_t hash, Entry entry) {
    if (known_.size() >= KNOWN_PATHS_MAX) {
        known_.clear();
    }
    known_.emplace(hash, entry);
}

} // namespace lumetta

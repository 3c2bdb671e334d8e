// KnownPaths: what a crawl session has learnt in this job about which local
// paths exist.
//
// A crawl asks whether a local file exists for every link it finds (to queue
// it or not, to write it as a local link or not), so the same few thousand
// paths are asked about again and again. The first question about a path
// asks the file system; later ones get the same answer until the session
// says otherwise: it calls created() for every file the job puts into the
// mirror (a download taken back), and makes folders through ensureFolder(). A file that another
// program adds to the mirror during the job is seen only when its path was
// never asked about before, and one that another program removes is still
// reported: the answer is the one a test gave at the first question.
//
// Paths are held as 64-bit keyed hashes (SipHash with a key drawn for each
// object, so a hostile site cannot make two of its paths share an answer),
// at most KNOWN_PATHS_MAX of them; when that many are known, everything is
// forgotten and learnt again, so memory stays bounded on any site.
//
// Thread-safe: the session thread records and asks, and workers ask while
// they rewrite the pages they downloaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace lumetta {

inline constexpr std::size_t KNOWN_PATHS_MAX = 256u * 1024u;

class KnownPaths {
public:
    KnownPaths();

    // Whether anything exists at `path` (PathEntryExists, asked once).
    bool exists(const std::string& path);
    // The job has put a file at `path`.
    void created(const std::string& path);
    // EnsureFolder(`path`), asked of the file system only until it has
    // succeeded once for that path. True when the folder exists.
    bool ensureFolder(const std::string& path);
    // Forgets everything (a new job).
    void clear() {
        std::lock_guard guard(lock_);
        known_.clear();
    }
    std::size_t size() const {
        std::lock_guard guard(lock_);
        return known_.size();
    }

private:
    uint64_t hashOf(const std::string& path) const;
    enum class Entry : uint8_t { Missing, Present, Folder };
    void remember(uint64_t hash, Entry entry);

    unsigned char key_[16];

    mutable std::mutex lock_;
    std::unordered_map<uint64_t, Entry> known_;
};

} // namespace lumetta

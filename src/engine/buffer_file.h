// CBufferFile: an append-only store of text lines in a temporary file, with
// its own read cursor.
//
// A crawl session keeps its URL queues in these files so that memory use does
// not grow with the number of queued URLs: only two byte positions and two
// counters are held in memory. Entries are appended at the end and taken from
// the read cursor; reading removes nothing, and rewind() moves the cursor back
// to the first entry. Appends and reads interleave freely, so one file serves
// as a first-in first-out queue.
//
// Each entry is exactly one line. The caller passes an entry with its
// terminating "\n" (a missing terminator is supplied); any other CR or LF
// inside the entry is written as a space, so that a line break taken from
// arbitrary page text can never split one entry into two lines and make the
// counts disagree with the lines. On disk a line ends with a single "\n";
// nobody else reads these files.
//
// Failures. Every append reaches the file before it returns, so a write
// that fails (a full disk, a file size limit) is known at once: the entry is
// not counted and the file is marked failed. So is a read that cannot get
// back an entry that was counted. A failed file takes no more entries; the
// entries written before the failure can still be read, after which
// readNext returns false although isExhausted() does not hold: its owner
// must look at failed() and give the job up (the queue has lost entries),
// or it would wait for ever for entries that never come.
//
// System calls. The file is written with one pwrite per append (appendAll:
// one for all its entries) and read through a buffer of READ_BLOCK_BYTES
// filled by pread, so taking entries costs about one read per block of
// entries and no seeks. The file only grows and what was written never
// changes, so a buffered block stays valid while entries are appended.
//
// Not thread-safe: a file belongs to one session and is used by one thread at
// a time.
#pragma once

#include "platform/emergency_cleanup.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumetta {

// Shown when a queue file cannot be created; the program then ends with
// BUFFER_FILE_CREATE_EXIT_CODE.
inline constexpr std::string_view BUFFER_FILE_CREATE_FAILED =
    "Create buffer file failured,please check you \"c:\" disk.";
inline constexpr int BUFFER_FILE_CREATE_EXIT_CODE = -3;

// Bytes read into a line file's buffer at a time.
inline constexpr std::size_t READ_BLOCK_BYTES = 64 * 1024;

class CBufferFile {
public:
    CBufferFile() = default;
    // Closes and deletes the file when it is open.
    ~CBufferFile();

    CBufferFile(const CBufferFile&) = delete;
    CBufferFile& operator=(const CBufferFile&) = delete;

    // Creates "~tmp<n>.data" in the system's temporary folder (the first free
    // n), empty, open for reading and writing. On failure reports
    // BUFFER_FILE_CREATE_FAILED with exit code -3 through the fatal-error
    // handler; if that handler returns, the file stays not open and create
    // returns false. On a file that is open already it does nothing and
    // returns true.
    bool create();

    // Opens the line file at `path` to keep (it is not deleted when closed),
    // creating it when it does not exist. The entries already in it count as
    // written; a last line without its line end (a write cut off by an
    // abrupt end) is cut away. False when the file cannot be opened; no
    // fatal error is reported then. On a file that is open already it does
    // nothing and returns true.
    bool openKept(const std::string& path);

    bool isOpen() const { return fd_ >= 0; }

    // Writes one entry after the last one. False when the file is not open,
    // has failed before, or the write failed now (then nothing is counted
    // and the file is failed).
    bool append(std::string_view text);

    // Writes the entries of `lines` after the last one in one write, each as
    // append() writes it. False (and nothing counted) as for append().
    bool appendAll(const std::vector<std::string>& lines);

    // Reads the entry that starts at byte `pos` into `out` and moves `pos`
    // past it; the read cursor does not move. False when `pos` is not before
    // endPos() or the entry cannot be read back.
    bool readAt(uint64_t& pos, std::string& out);

    // Reads the entry at the read cursor into `out` without its line end and
    // advances the cursor. False, with `out` unchanged, when the file is not
    // open or every appended entry has been read, or when the entry cannot
    // be read back (the file is failed then).
    bool readNext(std::string& out);

    // A write or a read failed: the file no longer gives back every entry
    // it was given.
    bool failed() const { return failed_; }

    // Every entry written since creation has been taken since creation or
    // the last rewind; true for a file into which nothing was appended.
    bool isExhausted() const {
        return static_cast<uint32_t>(taken_) >= static_cast<uint32_t>(written_);
    }

    // Moves the read cursor back to the first entry; written(), endPos() and
    // the contents do not change.
    void rewind();

    const std::string& path() const { return path_; }
    int32_t written() const { return written_; }
    int32_t taken() const { return taken_; }
    uint64_t readPos() const { return readPos_; }
    uint64_t endPos() const { return endPos_; }

private:
    std::string path_;        // full path of the file; empty until created
    EmergencyFile emergency_; // deletes the file when the process must end at once
    int32_t written_ = 0;     // entries appended since creation
    int32_t taken_ = 0;       // entries read since creation or the last rewind
    uint64_t readPos_ = 0;    // byte position of the next entry to read
    uint64_t endPos_ = 0;     // byte position just after the last entry
    bool failed_ = false;
    bool kept_ = false; // opened with openKept: never deleted
    int fd_ = -1;
    // Bytes [blockStart_, blockStart_ + block_.size()) of the file, as read
    // last; empty when nothing has been read.
    std::string block_;
    uint64_t blockStart_ = 0;

    // Writes `bytes` at endPos_; false (and the file failed) when it cannot.
    bool writeAtEnd(std::string_view bytes);
    // The byte at `pos` (< endPos_) through the read block, or -1 when it
    // cannot be read.
    int byteAt(uint64_t pos);
};

} // namespace lumetta

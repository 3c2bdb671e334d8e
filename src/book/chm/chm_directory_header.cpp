/*
 * Reads a book's headers straight from the file and, where needed, patches one field of the
 * directory header in place. Both public functions open the file, insist on a regular file and
 * check the file header first. The repair then follows the directory offset to the directory
 * header, checks its sizes against the file's length, and scans the chunks for the listing chunk
 * that has no previous one. Nothing is written until all these checks have passed.
 */
#include "book/chm/chm_directory_header.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumetta {
namespace {

// Listing chunk header: "PMGL", free space, unused, previous chunk, next
// chunk (-1 at the ends of the chain).
constexpr uint32_t LISTING_PREVIOUS_FIELD = 0x0C;
// Five 32-bit fields, the signature included: 5 * 4 = 20 bytes.
constexpr uint32_t LISTING_HEADER_BYTES = 0x14;

// Least significant byte first, whatever the host's byte order: 02 01 00 00 reads as 258. Taking
// single bytes also lets the field sit at any alignment.
uint32_t readU32(const unsigned char* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

uint64_t readU64(const unsigned char* bytes) {
    return static_cast<uint64_t>(readU32(bytes)) | static_cast<uint64_t>(readU32(bytes + 4)) << 32;
}

// pread may return fewer bytes than asked, so the loop goes on from where it stopped. End of file
// before `size` bytes counts as failure, as an error does.
bool readExactly(int fd, void* buffer, std::size_t size, uint64_t offset) {
    auto* out = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        const ssize_t got = ::pread(fd, out, size, static_cast<off_t>(offset));
        if (got <= 0) {
            return false;
        }
        out += got;
        size -= static_cast<std::size_t>(got);
        offset += static_cast<uint64_t>(got);
    }
    return true;
}

// Owns the descriptor and closes it on every return path. Copying is deleted because two owners
// would close the same descriptor twice.
class OpenFile {
public:
    OpenFile(const std::string& path, int flags) : fd_(::open(path.c_str(), flags | O_CLOEXEC)) {}
    ~OpenFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The length of the file header, or 0 when `fd` holds no book header.
uint32_t fileHeaderLength(int fd, uint64_t fileSize) {
    unsigned char header[CHM_FILE_HEADER_MIN_BYTES];
    if (fileSize < sizeof header || !readExactly(fd, header, sizeof header, 0) ||
        std::memcmp(header, "ITSF", 4) != 0) {
        return 0;
    }
    const uint32_t length = readU32(header + CHM_FILE_HEADER_LENGTH_FIELD);
    return length >= CHM_FILE_HEADER_MIN_BYTES ? length : 0;
}

} // namespace

bool IsChmBook(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting when the path is a pipe without a writer; the regular
    // file test then turns the pipe down.
    OpenFile file(path, O_RDONLY | O_NONBLOCK);
    struct stat info {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    const auto size = static_cast<uint64_t>(info.st_size);
    const uint32_t headerLength = fileHeaderLength(file.get(), size);
    return headerLength != 0 && size > headerLength;
}

ChmDirectoryRepair RepairFirstListingChunk(const std::string& path) {
    // Opened for writing from the start, so a book that may only be read gives Unreadable even
    // when its header is already correct.
    OpenFile file(path, O_RDWR);
    struct stat info {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return ChmDirectoryRepair::Unreadable;
    }
    const auto size = static_cast<uint64_t>(info.st_size);
    unsigned char header[CHM_FILE_HEADER_MIN_BYTES];
    if (fileHeaderLength(file.get(), size) == 0 ||
        !readExactly(file.get(), header, sizeof header, 0)) {
        return ChmDirectoryRepair::Unreadable;
    }
    const uint64_t directory = readU64(header + CHM_DIRECTORY_OFFSET_FIELD);
    unsigned char directoryHeader[CHM_DIRECTORY_HEADER_BYTES];
    // The first test must come before the subtraction, which would wrap round to a huge value for
    // an offset past the end of the file.
    if (directory > size || size - directory < sizeof directoryHeader ||
        !readExactly(file.get(), directoryHeader, sizeof directoryHeader, directory) ||
        std::memcmp(directoryHeader, "ITSP", 4) != 0) {
        return ChmDirectoryRepair::Unreadable;
    }
    const uint32_t headerLength = readU32(directoryHeader + 8);
    const uint32_t chunkSize = readU32(directoryHeader + CHM_CHUNK_SIZE_FIELD);
    const uint32_t chunkCount = readU32(directoryHeader + CHM_CHUNK_COUNT_FIELD);
    // The lower limit on the chunk size keeps the division below from dividing by zero and each
    // chunk header within its chunk.
    if (headerLength < CHM_DIRECTORY_HEADER_BYTES || chunkSize < LISTING_HEADER_BYTES ||
        chunkSize > CHM_MAX_CHUNK_BYTES || chunkCount > CHM_MAX_CHUNKS) {
        return ChmDirectoryRepair::Unreadable;
    }
    const uint64_t chunks = directory + headerLength;
    // Counts the whole chunks that fit after the header: with 9000 bytes left and chunks of 4096,
    // two fit, so a count of 3 is refused.
    if (chunks > size || (size - chunks) / chunkSize < chunkCount) {
        return ChmDirectoryRepair::Unreadable;
    }
    for (uint32_t i = 0; i < chunkCount; ++i) {
        unsigned char chunk[LISTING_HEADER_BYTES];
        if (!readExactly(file.get(), chunk, sizeof chunk, chunks + uint64_t{i} * chunkSize)) {
            return ChmDirectoryRepair::Unreadable;
        }
        // 0xFFFFFFFF is -1 as an unsigned value, the mark of no previous chunk. Index chunks and
        // later listing chunks are passed over.
        if (std::memcmp(chunk, "PMGL", 4) != 0 ||
            readU32(chunk + LISTING_PREVIOUS_FIELD) != 0xFFFFFFFFu) {
            continue;
        }
        if (readU32(directoryHeader + CHM_FIRST_LISTING_FIELD) == i) {
            return ChmDirectoryRepair::Correct;
        }
        // The same byte order as readU32 expects: chunk 258 is stored as 02 01 00 00.
        const unsigned char value[4] = {
            static_cast<unsigned char>(i & 0xFF), static_cast<unsigned char>((i >> 8) & 0xFF),
            static_cast<unsigned char>((i >> 16) & 0xFF), static_cast<unsigned char>(i >> 24)};
        const off_t at = static_cast<off_t>(directory + CHM_FIRST_LISTING_FIELD);
        if (::pwrite(file.get(), value, sizeof value, at) != static_cast<ssize_t>(sizeof value)) {
            return ChmDirectoryRepair::Unreadable;
        }
        return ChmDirectoryRepair::Corrected;
    }
    // Reached when no listing chunk lacks a previous one, which includes a directory with no
    // chunks.
    return ChmDirectoryRepair::Unreadable;
}

} // namespace lumetta

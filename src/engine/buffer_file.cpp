#include "engine/buffer_file.h"

#include "platform/fatal_error.h"
#include "platform/temp_file_name.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>
#include <utility>

namespace lumetta {
namespace {

// How often create() moves on to the next free name when another process
// took the one it chose.
constexpr int CREATE_ATTEMPTS = 100;

// The entry as it is stored: one line ending in a single "\n". The caller's
// terminating "\n" (or "\r\n") is dropped and written back once; every other
// CR or LF becomes a space.
std::string storedLine(std::string_view text) {
    if (!text.empty() && text.back() == '\n') {
        text.remove_suffix(1);
        if (!text.empty() && text.back() == '\r') {
            text.remove_suffix(1);
        }
    }
    std::string line(text);
    for (char& c : line) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    line.push_back('\n');
    return line;
}

} // namespace

CBufferFile::~CBufferFile() {
    if (fd_ < 0) {
        return;
    }
    ::close(fd_);
    if (!kept_) {
        ::unlink(path_.c_str());
    }
}

bool CBufferFile::openKept(const std::string& path) {
    if (fd_ >= 0) {
        return true;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    // Count the whole lines; what follows the last line end is a torn write.
    int32_t lines = 0;
    uint64_t end = 0;
    uint64_t pos = 0;
    std::string chunk(READ_BLOCK_BYTES, '\0');
    while (true) {
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            ::close(fd);
            return false;
        }
        if (got == 0) {
            break;
        }
        for (ssize_t i = 0; i < got; ++i) {
            ++pos;
            if (chunk[static_cast<std::size_t>(i)] == '\n') {
                ++lines;
                end = pos;
            }
        }
    }
    if (pos != end && ::ftruncate(fd, static_cast<off_t>(end)) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    path_ = path;
    written_ = lines;
    taken_ = 0;
    readPos_ = 0;
    endPos_ = end;
    failed_ = false;
    kept_ = true;
    block_.clear();
    blockStart_ = 0;
    return true;
}

bool CBufferFile::create() {
    if (fd_ >= 0) {
        return true;
    }
    // The temporary folder is shared with other users: the file is created
    // exclusively, never through a link, and readable by its owner only, so
    // a name taken between the choice and the creation just moves on to the
    // next free name instead of writing into someone else's file.
    for (int attempt = 0; attempt < CREATE_ATTEMPTS && fd_ < 0; ++attempt) {
        std::string path = MakeTempFileName(std::nullopt, "~tmp", "data");
        const int fd =
            ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) {
            continue;
        }
        if (fd < 0) {
            break;
        }
        fd_ = fd;
        path_ = std::move(path);
        emergency_.set(path_);
    }
    if (fd_ < 0) {
        reportFatalError(BUFFER_FILE_CREATE_FAILED, BUFFER_FILE_CREATE_EXIT_CODE);
        return false;
    }
    written_ = 0;
    taken_ = 0;
    readPos_ = 0;
    endPos_ = 0;
    failed_ = false;
    block_.clear();
    blockStart_ = 0;
    return true;
}

bool CBufferFile::writeAtEnd(std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::pwrite(fd_, bytes.data() + done, bytes.size() - done,
                                     static_cast<off_t>(endPos_ + done));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            failed_ = true;
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

bool CBufferFile::append(std::string_view text) {
    if (fd_ < 0 || failed_) {
        return false;
    }
    // The entry is in the file before it is counted: a write that cannot be
    // done must be seen now, not when the entry has long been counted.
    const std::string line = storedLine(text);
    if (!writeAtEnd(line)) {
        return false;
    }
    endPos_ += line.size();
    ++written_;
    return true;
}

bool CBufferFile::appendAll(const std::vector<std::string>& lines) {
    if (fd_ < 0 || failed_) {
        return false;
    }
    std::string block;
    for (const std::string& line : lines) {
        block += storedLine(line);
    }
    if (!writeAtEnd(block)) {
        return false;
    }
    endPos_ += block.size();
    written_ += static_cast<int32_t>(lines.size());
    return true;
}

int CBufferFile::byteAt(uint64_t pos) {
    if (pos < blockStart_ || pos >= blockStart_ + block_.size()) {
        const uint64_t wanted = std::min<uint64_t>(READ_BLOCK_BYTES, endPos_ - pos);
        block_.resize(static_cast<std::size_t>(wanted));
        std::size_t got = 0;
        while (got < block_.size()) {
            const ssize_t n = ::pread(fd_, block_.data() + got, block_.size() - got,
                                      static_cast<off_t>(pos + got));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        block_.resize(got);
        blockStart_ = pos;
        if (got == 0) {
            return -1;
        }
    }
    return static_cast<unsigned char>(block_[static_cast<std::size_t>(pos - blockStart_)]);
}

bool CBufferFile::readAt(uint64_t& pos, std::string& out) {
    if (fd_ < 0 || pos >= endPos_) {
        return false;
    }
    const uint64_t cursor = readPos_;
    const int32_t taken = taken_;
    readPos_ = pos;
    const bool read = readNext(out);
    if (read) {
        pos = readPos_;
    }
    readPos_ = cursor;
    taken_ = taken;
    return read;
}

bool CBufferFile::readNext(std::string& out) {
    if (fd_ < 0 || readPos_ >= endPos_) {
        return false;
    }
    // Every counted entry ends with its line end before endPos: anything
    // else is a file that lost what was written to it.
    std::string line;
    uint64_t pos = readPos_;
    while (true) {
        if (pos >= endPos_) {
            failed_ = true;
            return false;
        }
        const int c = byteAt(pos);
        if (c < 0) {
            failed_ = true;
            return false;
        }
        ++pos;
        if (c == '\n') {
            break;
        }
        line.push_back(static_cast<char>(c));
    }
    out = std::move(line);
    readPos_ = pos;
    ++taken_;
    return true;
}

void CBufferFile::rewind() {
    readPos_ = 0;
    taken_ = 0;
}

} // namespace lumetta

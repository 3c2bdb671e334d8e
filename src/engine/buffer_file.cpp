#include "engine/buffer_file.h"

#include "platform/fatal_error.h"
#include "platform/temp_file_name.h"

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
    if (file_ == nullptr) {
        return;
    }
    std::fclose(file_);
    if (!kept_) {
        ::unlink(path_.c_str());
    }
}

bool CBufferFile::openKept(const std::string& path) {
    if (file_ != nullptr) {
        return true;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    std::FILE* file = ::fdopen(fd, "r+b");
    if (file == nullptr) {
        ::close(fd);
        return false;
    }
    // Count the whole lines; what follows the last line end is a torn write.
    int32_t lines = 0;
    uint64_t end = 0;
    uint64_t pos = 0;
    int c = 0;
    while ((c = std::getc(file)) != EOF) {
        ++pos;
        if (c == '\n') {
            ++lines;
            end = pos;
        }
    }
    if (std::ferror(file) != 0 || (pos != end && ::ftruncate(fd, static_cast<off_t>(end)) != 0)) {
        std::fclose(file);
        return false;
    }
    file_ = file;
    path_ = path;
    written_ = lines;
    taken_ = 0;
    readPos_ = 0;
    endPos_ = end;
    failed_ = false;
    kept_ = true;
    return true;
}

bool CBufferFile::create() {
    if (file_ != nullptr) {
        return true;
    }
    // The temporary folder is shared with other users: the file is created
    // exclusively, never through a link, and readable by its owner only, so
    // a name taken between the choice and the creation just moves on to the
    // next free name instead of writing into someone else's file.
    for (int attempt = 0; attempt < CREATE_ATTEMPTS && file_ == nullptr; ++attempt) {
        std::string path = MakeTempFileName(std::nullopt, "~tmp", "data");
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) {
            continue;
        }
        if (fd < 0) {
            break;
        }
        file_ = ::fdopen(fd, "w+b");
        if (file_ == nullptr) {
            ::close(fd);
            ::unlink(path.c_str());
            break;
        }
        path_ = std::move(path);
        emergency_.set(path_);
    }
    if (file_ == nullptr) {
        reportFatalError(BUFFER_FILE_CREATE_FAILED, BUFFER_FILE_CREATE_EXIT_CODE);
        return false;
    }
    written_ = 0;
    taken_ = 0;
    readPos_ = 0;
    endPos_ = 0;
    failed_ = false;
    return true;
}

bool CBufferFile::append(std::string_view text) {
    if (file_ == nullptr || failed_) {
        return false;
    }
    const std::string line = storedLine(text);
    // The entry is on its way to the disk (flushed) before it is counted: a
    // write that cannot be done must be seen now, not when a later seek or
    // read flushes it and the entry has long been counted.
    if (::fseeko(file_, static_cast<off_t>(endPos_), SEEK_SET) != 0 ||
        std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fflush(file_) != 0) {
        failed_ = true;
        return false;
    }
    endPos_ += line.size();
    ++written_;
    return true;
}

bool CBufferFile::appendAll(const std::vector<std::string>& lines) {
    if (file_ == nullptr || failed_) {
        return false;
    }
    std::string block;
    for (const std::string& line : lines) {
        block += storedLine(line);
    }
    if (::fseeko(file_, static_cast<off_t>(endPos_), SEEK_SET) != 0 ||
        std::fwrite(block.data(), 1, block.size(), file_) != block.size() ||
        std::fflush(file_) != 0) {
        failed_ = true;
        return false;
    }
    endPos_ += block.size();
    written_ += static_cast<int32_t>(lines.size());
    return true;
}

bool CBufferFile::readAt(uint64_t& pos, std::string& out) {
    if (file_ == nullptr || pos >= endPos_) {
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
    if (file_ == nullptr || readPos_ == endPos_) {
        return false;
    }
    if (::fseeko(file_, static_cast<off_t>(readPos_), SEEK_SET) != 0) {
        failed_ = true;
        return false;
    }
    std::string line;
    uint64_t consumed = 0;
    int c = 0;
    bool ended = false;
    while ((c = std::getc(file_)) != EOF) {
        ++consumed;
        if (c == '\n') {
            ended = true;
            break;
        }
        line.push_back(static_cast<char>(c));
    }
    // Every counted entry ends with its line end before endPos: anything
    // else is a file that lost what was written to it.
    if (!ended || readPos_ + consumed > endPos_) {
        failed_ = true;
        return false;
    }
    out = std::move(line);
    readPos_ += consumed;
    ++taken_;
    return true;
}

void CBufferFile::rewind() {
    readPos_ = 0;
    taken_ = 0;
}

} // namespace lumetta

#include "cli/settings_file_check.h"

#include "job/profile_ini.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumetta::cli {
namespace {

std::string notice(const std::string& path, const std::string& reason) {
    return "the settings file " + path + " cannot be read (" + reason +
           "); using the default settings";
}

} // namespace

std::string unreadableSettingsNotice(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return errno == ENOENT ? std::string() : notice(path, std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        return notice(path, "not a regular file");
    }
    if (static_cast<std::size_t>(info.st_size) > MAX_PROFILE_FILE_BYTES) {
        return notice(path, "larger than " + std::to_string(MAX_PROFILE_FILE_BYTES) + " bytes");
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return notice(path, std::strerror(errno));
    }
    ::close(fd);
    return {};
}

} // namespace lumetta::cli

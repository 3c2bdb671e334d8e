#include "platform/user_folders.h"

#include "platform/executable_folder.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lumetta {
namespace {

std::string absoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') {
        return {};
    }
    return value;
}

std::string homeFolder() {
    std::string home = absoluteFromEnvironment("HOME");
    if (!home.empty()) {
        return home;
    }
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return found->pw_dir;
    }
    return {};
}

std::string userFolder(const char* variable, const char* belowHome) {
    std::string folder = absoluteFromEnvironment(variable);
    if (!folder.empty()) {
        return folder;
    }
    std::string home = homeFolder();
    if (home.empty()) {
        return executableFolder();
    }
    if (home.back() != '/') {
        home.push_back('/');
    }
    return home + belowHome;
}

bool isFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

std::string userConfigFolder() {
    return userFolder("XDG_CONFIG_HOME", ".config");
}

std::string userDataFolder() {
    return userFolder("XDG_DATA_HOME", ".local/share");
}

std::string applicationDataFolder() {
    return userDataFolder() + "/Lumetta";
}

std::string settingsFilePath() {
    return userConfigFolder() + "/LUMETTA/Lumetta.conf";
}

bool ensurePrivateFolder(const std::string& folder) {
    if (folder.empty()) {
        return false;
    }
    // Each prefix ending before a "/" is a parent; the whole path comes last.
    for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        const std::string part = folder.substr(0, end);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
        if (end == std::string::npos) {
            break;
        }
    }
    return isFolder(folder);
}

} // namespace lumetta

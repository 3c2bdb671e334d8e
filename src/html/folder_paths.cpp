#include "html/folder_paths.h"

#include "job/path_parts.h"

#include <cerrno>
#include <mutex>
#include <sys/stat.h>

namespace lumetta {
namespace {

std::mutex& folderCreationLock() {
    static std::mutex lock;
    return lock;
}

bool isFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Creates the folder `path` and any missing parents; true when it is a
// folder afterwards. The folder itself is tried first, so a folder whose
// parent exists costs one mkdir, and only the missing parents are made.
bool makeFolders(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) == 0) {
        return true;
    }
    const int error = errno;
    if (error == EEXIST) {
        if (isFolder(path)) {
            return true;
        }
        errno = ENOTDIR;
        return false;
    }
    const std::size_t slash = path.rfind('/');
    if (error != ENOENT || slash == 0 || slash == std::string::npos) {
        errno = error;
        return false;
    }
    if (!makeFolders(path.substr(0, slash))) {
        return false;
    }
    if (::mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && isFolder(path))) {
        return true;
    }
    if (errno == EEXIST) {
        errno = ENOTDIR;
    }
    return false;
}

} // namespace

int EnsureFolder(std::string_view path) {
    if (!IsValidFolderPath(path)) {
        errno = ENOTDIR;
        return 0;
    }
    std::string whole(path);
    if (whole.size() > 1 && whole.back() == '/') {
        whole.pop_back();
    }
    if (isFolder(whole)) {
        return 1;
    }
    std::lock_guard guard(folderCreationLock());
    return makeFolders(whole) ? 1 : 0;
}

bool IsValidFolderPath(std::string_view path) {
    if (path.size() < 2 || path.front() != '/') {
        return false;
    }
    for (std::size_t i = 0; i < path.size(); ++i) {
        auto c = static_cast<unsigned char>(path[i]);
        if (c < 0x20 || c == 0x7F) {
            return false;
        }
        if (c == '/' && i + 1 < path.size() && path[i + 1] == '/') {
            return false;
        }
    }
    return true;
}

bool IsValidFileName(std::string_view name) {
    return !name.empty() && name.find_first_of("\\/:*?\"<>|") == std::string_view::npos;
}

void TitleToFileName(std::string& text) {
    for (char& c : text) {
        switch (c) {
        case '"':
        case '*':
        case '/':
        case ':':
        case '<':
        case '>':
        case '?':
        case '\\':
        case '|':
            c = ' ';
            break;
        default:
            break;
        }
    }
}

std::string FolderOfPath(std::string_view path) {
    return std::string(withoutLastComponent(path));
}

std::string FileNameOfPath(std::string_view path) {
    return std::string(lastComponent(path));
}

std::string PathInFolder(const std::string& folder, const std::string& path) {
    return !path.empty() && path.front() == '/' ? path : folder + "/" + path;
}

} // namespace lumetta

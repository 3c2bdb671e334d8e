#include "cli/start_checks.h"

#include "html/folder_paths.h"
#include "job/job_path.h"
#include "platform/temp_file_name.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lumetta::cli {
namespace {

StartProblem problem(const std::string& what, const std::string& path, int error) {
    return {true, what + " " + path + ": " + std::strerror(error)};
}

// Creates every missing folder of the absolute `path`, one component at a
// time, so that a failure names the folder that could not be made.
StartProblem makeFolders(const std::string& path) {
    std::size_t next = 1;
    while (next <= path.size()) {
        std::size_t slash = path.find('/', next);
        if (slash == std::string::npos) {
            slash = path.size();
        }
        const std::string prefix = path.substr(0, slash);
        next = slash + 1;
        if (prefix.size() <= 1) {
            continue;
        }
        if (::mkdir(prefix.c_str(), 0777) == 0) {
            continue;
        }
        const int error = errno;
        struct stat info {};
        if (error == EEXIST && ::stat(prefix.c_str(), &info) == 0) {
            if (S_ISDIR(info.st_mode)) {
                continue;
            }
            return {true,
                    "cannot create the folder " + prefix + ": a file of that name is in the way"};
        }
        return problem("cannot create the folder", prefix, error);
    }
    return {};
}

// Creates a file in `folder` and removes it again.
StartProblem probeFolder(const std::string& what, const std::string& folder) {
    std::string pattern = folder + "/.lumetta-probe-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        return problem(what, folder, errno);
    }
    ::close(fd);
    ::unlink(name.data());
    return {};
}

} // namespace

StartProblem checkSaveFolders(const std::string& savePath) {
    const std::string sourceFolder = FolderOfPath(jobPathFromSavePath(savePath));
    StartProblem made = makeFolders(sourceFolder);
    if (made.found) {
        made.message = "the save path cannot be used: " + made.message;
        return made;
    }
    return probeFolder("the save path cannot be used: cannot write in", sourceFolder);
}

StartProblem checkTempFolder() {
    std::string folder = systemTempFolder();
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        return problem("the temporary folder cannot be used (set TMPDIR to a folder):", folder,
                       errno);
    }
    if (!S_ISDIR(info.st_mode)) {
        return problem("the temporary folder cannot be used (set TMPDIR to a folder):", folder,
                       ENOTDIR);
    }
    return probeFolder("the temporary folder cannot be used (set TMPDIR to a folder):", folder);
}

} // namespace lumetta::cli

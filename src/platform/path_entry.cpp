#include "platform/path_entry.h"

#include <sys/stat.h>

namespace lumetta {

bool PathEntryExists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

} // namespace lumetta

#include "platform/temp_file_name.h"

#include "platform/executable_folder.h"
#include "platform/path_entry.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace lumetta {
namespace {

bool isFolder(const char* path) {
    struct stat info {};
    return ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

std::string systemTempFolder() {
    const char* fromEnvironment = std::getenv("TMPDIR");
    if (fromEnvironment != nullptr && *fromEnvironment != '\0') {
        return fromEnvironment;
    }
    if (isFolder("/tmp")) {
        return "/tmp";
    }
    return executableFolder();
}

std::string MakeTempFileName(std::optional<std::string_view> folder,
                             std::optional<std::string_view> prefix,
                             std::optional<std::string_view> extension) {
    std::string base = folder && !folder->empty() ? std::string(*folder) : systemTempFolder();
    if (base.empty() || base.back() != '/') {
        base.push_back('/');
    }
    base.append(prefix.value_or("~"));
    const std::string suffix = "." + std::string(extension.value_or("tmp"));

    // The candidate is "%s%s%d.%s": folder, prefix, counter, extension.
    constexpr int32_t last = std::numeric_limits<int32_t>::max();
    for (int32_t n = 0;; ++n) {
        std::string candidate = base + std::to_string(n) + suffix;
        if (n == last || !PathEntryExists(candidate)) {
            return candidate;
        }
    }
}

} // namespace lumetta

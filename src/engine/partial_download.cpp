#include "engine/partial_download.h"

#include "html/local_naming.h"
#include "platform/text_hash.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace lumetta {

std::string PartialDownloadPath(std::string_view finalPath) {
    if (finalPath.empty()) {
        return {};
    }
    const std::size_t slash = finalPath.rfind('/');
    const std::string_view folder =
        slash == std::string_view::npos ? std::string_view() : finalPath.substr(0, slash + 1);
    const std::string_view name =
        slash == std::string_view::npos ? finalPath : finalPath.substr(slash + 1);
    std::string partial(folder);
    partial.push_back('.');
    if (name.size() + 1 + PARTIAL_DOWNLOAD_END.size() <= MAX_NAME_COMPONENT) {
        partial += name;
    } else {
        char hash[20];
        std::snprintf(hash, sizeof hash, "~%016llx",
                      static_cast<unsigned long long>(TextHash(name)));
        partial += hash;
    }
    partial += PARTIAL_DOWNLOAD_END;
    return partial;
}

bool IsPartialDownloadName(std::string_view name) {
    return name.size() > PARTIAL_DOWNLOAD_END.size() && name.front() == '.' &&
           name.ends_with(PARTIAL_DOWNLOAD_END);
}

uint32_t RemovePartialDownloads(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    std::vector<fs::path> partial;
    for (fs::recursive_directory_iterator
             it(folder, fs::directory_options::skip_permission_denied, error),
         end;
         !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error) && !it->is_symlink(error) &&
            IsPartialDownloadName(it->path().filename().string())) {
            partial.push_back(it->path());
        }
    }
    uint32_t removed = 0;
    for (const fs::path& path : partial) {
        removed += fs::remove(path, error) ? 1 : 0;
    }
    return removed;
}

} // namespace lumetta

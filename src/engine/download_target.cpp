#include "engine/download_target.h"

#include "html/folder_paths.h"
#include "html/link_resolution.h"
#include "html/url_split.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace lumetta {
namespace {

void trimBlanks(std::string& text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.back())) {
        text.pop_back();
    }
    std::size_t start = 0;
    while (start < text.size() && blank(text[start])) {
        ++start;
    }
    text.erase(0, start);
}

bool hasControlBytes(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        auto b = static_cast<unsigned char>(c);
        return b < 0x20 || b == 0x7F;
    });
}

} // namespace

bool validateRootUrl(std::string& url) {
    trimBlanks(url);
    if (url.empty() || hasControlBytes(url)) {
        return false;
    }
    std::string normalized = url;
    NormalizeUrl(normalized);
    UrlParts parts;
    if (!SplitUrl(normalized, parts) || parts.host.empty()) {
        return false;
    }
    if (parts.serviceType != SERVICE_HTTP && parts.serviceType != SERVICE_HTTPS) {
        return false;
    }
    url = normalized;
    return true;
}

bool validateSavePath(std::string& path) {
    trimBlanks(path);
    if (path.empty() || path.front() != '/' || hasControlBytes(path)) {
        return false;
    }
    // An empty folder name anywhere, also just before the file name
    // ("/books//site.job"), which the folder part alone would not show.
    if (path.find("//") != std::string::npos) {
        return false;
    }
    // Any name Linux allows (it holds no "/" and, checked above, no control
    // byte), as long as it gives a project name.
    const std::string name = FileNameOfPath(path);
    if (name.empty() || name.front() == '.') {
        return false;
    }
    return IsValidFolderPath(FolderOfPath(path));
}

bool removeFileAtSavePath(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return true;
    }
    if (S_ISDIR(info.st_mode)) {
        return true;
    }
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

} // namespace lumetta

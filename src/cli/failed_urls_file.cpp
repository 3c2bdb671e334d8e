/*
 * Turns the crawl's list of given-up URLs into a text file beside the mirror and looks up single
 * reasons in it; both readers rewind the shared list first, so neither depends on where the other
 * stopped.
 */
#include "cli/failed_urls_file.h"

#include "html/folder_paths.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace lumetta::cli {

std::string failedUrlsPath(const std::string& jobPath) {
    return FolderOfPath(jobPath) + "/" + std::string(FAILED_URLS_FILE_NAME);
}

bool removeFailedUrls(const std::string& path) {
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

std::string failureReasonOf(CBufferFile& failed, std::string_view requestUrl) {
    if (!failed.isOpen()) {
        return {};
    }
    failed.rewind();
    std::string line;
    while (failed.readNext(line)) {
        const std::size_t blank = line.rfind(' ');
        if (blank != std::string::npos && std::string_view(line).substr(0, blank) == requestUrl) {
            return line.substr(blank + 1);
        }
    }
    return {};
}

bool writeFailedUrls(CBufferFile& failed, const std::string& path) {
    EnsureFolder(FolderOfPath(path));
    const std::string partial = path + ".part";
    std::FILE* out = std::fopen(partial.c_str(), "wb");
    if (out == nullptr) {
        return false;
    }
    bool ok = true;
    failed.rewind();
    std::string line;
    while (ok && failed.readNext(line)) {
        line += '\n';
        ok = std::fwrite(line.data(), 1, line.size(), out) == line.size();
    }
    // The call stands before "&& ok" so that it runs even after a failed write; likewise fclose
    // below always releases the stream.
    ok = std::fflush(out) == 0 && ok;
    ok = std::fclose(out) == 0 && ok;
    if (!ok || std::rename(partial.c_str(), path.c_str()) != 0) {
        ::unlink(partial.c_str());
        return false;
    }
    return true;
}

} // namespace lumetta::cli

/*
 * Picks the text a book shows for a file, preferring a page's title and falling back to its file
 * name. Both go through SitemapText, so either can be put into a sitemap as it is.
 */
#include "book/chm/chm_entry_names.h"

#include "book/chm/chm_sitemap_text.h"
#include "book/chm/chm_title_charset.h"
#include "book/chm/chm_title_text.h"
#include "html/folder_paths.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumetta {

bool FileHasContent(const std::string& path) {
    // O_NONBLOCK: opening a pipe must not wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    // Asks about the open descriptor rather than the path, so the answer is for the very file that
    // was opened.
    const bool content = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
    ::close(fd);
    return content;
}

std::string FileEntryName(std::string_view path, int32_t ansiCodePage) {
    return SitemapText(FileNameOfPath(path), ansiCodePage);
}

std::string PageEntryName(const CHtmlFile& page, std::string_view path, int32_t ansiCodePage) {
    if (const std::optional<std::string> title =
            PageTitleUtf8(page, std::string(path), MAX_ENTRY_TITLE_BYTES)) {
        std::string name = SitemapText(TitleText(*title), ansiCodePage);
        // Counts bytes, not characters: an empty title or a lone "-" gives way to the file name.
        if (name.size() >= 2) {
            return name;
        }
    }
    return FileEntryName(path, ansiCodePage);
}

} // namespace lumetta

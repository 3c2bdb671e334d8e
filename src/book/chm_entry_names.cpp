#include "book/chm_entry_names.h"

#include "book/chm_code_page_conversion.h"
#include "book/chm_title_charset.h"
#include "html/folder_paths.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumetta {
namespace {

constexpr int32_t CODE_PAGE_UTF8 = 65001;

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

bool FileHasContent(const std::string& path) {
    // O_NONBLOCK: opening a pipe must not wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    const bool content = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
    ::close(fd);
    return content;
}

bool HasHtmlEnd(const CHtmlFile& page) {
    return page.IsCompletePage();
}

std::string FileEntryName(std::string_view path, int32_t ansiCodePage) {
    std::string name = FileNameOfPath(path);
    if (isAscii(name)) {
        return name;
    }
    std::optional<std::string> converted = ConvertCodePage(name, CODE_PAGE_UTF8, ansiCodePage);
    return converted && !converted->empty() ? *converted : name;
}

std::string PageEntryName(const CHtmlFile& page, std::string_view path, int32_t ansiCodePage) {
    std::string title;
    std::size_t count = 0;
    if (page.GetTitle(title, count) == 1 && count >= 2) {
        std::string charset;
        if (page.GetCharset(charset) == 1) {
            ConvertTitleCharset(charset, title, count, ansiCodePage);
        }
        return title;
    }
    return FileEntryName(path, ansiCodePage);
}

} // namespace lumetta

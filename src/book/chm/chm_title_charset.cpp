#include "book/chm/chm_title_charset.h"

#include "html/charset_decoding.h"
#include "html/encoding_labels.h"
#include "html/page_charset.h"
#include "job/bounded_file_read.h"

#include <algorithm>

namespace lumetta {
namespace {

// The title of the page whose UTF-16 bytes are the file at `path`.
std::optional<std::string> utf16PageTitle(const std::string& path, std::size_t maxBytes) {
    std::string bytes;
    if (ReadWholeFile(path, MAX_HTML_PAGE_BYTES, bytes) != FileRead::Read) {
        return std::nullopt;
    }
    const PageCharset charset = ByteOrderMarkOf(bytes);
    if (!IsUtf16Encoding(charset.encoding)) {
        return std::nullopt; // the file changed since it was loaded
    }
    CHtmlFile page;
    page.SetText(DecodeToUtf8(std::string_view(bytes).substr(charset.byteOrderMarkLength),
                              charset.encoding));
    std::string title;
    if (page.GetDocumentTitle(title) != 1) {
        return std::nullopt;
    }
    title.resize(std::min(title.size(), maxBytes));
    return ValidUtf8(title); // a cut may split a character
}

} // namespace

std::optional<std::string> PageTitleUtf8(const CHtmlFile& page, const std::string& path,
                                         std::size_t maxBytes) {
    const PageCharset charset = FindPageCharset(page.Text());
    if (IsUtf16Encoding(charset.encoding)) {
        return utf16PageTitle(path, maxBytes);
    }
    std::string title;
    if (page.GetDocumentTitle(title) != 1) {
        return std::nullopt;
    }
    title.resize(std::min(title.size(), maxBytes));
    return DecodeToUtf8(title, charset.encoding);
}

} // namespace lumetta

/*
 * Reads a page file within the size limit, decodes it to UTF-8 and splits it into title and text;
 * a read that does not succeed gives nullopt.
 */
#include "book/chm/chm_page_text.h"

#include "book/text/text_plain_extraction.h"
#include "html/charset_decoding.h"
#include "job/bounded_file_read.h"

namespace lumetta {

std::optional<ChmPageText> ReadChmPageText(const std::string& path) {
    std::string bytes;
    if (ReadWholeFile(path, MAX_SEARCH_PAGE_BYTES, bytes) != FileRead::Read) {
        return std::nullopt;
    }
    PlainPageText plain = PlainTextOfPage(DecodePageToUtf8(bytes));
    return ChmPageText{std::move(plain.title), std::move(plain.text)};
}

} // namespace lumetta

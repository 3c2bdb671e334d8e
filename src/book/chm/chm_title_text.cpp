#include "book/chm/chm_title_text.h"

#include "book/text/text_html_document.h"

namespace lumetta {
namespace {

bool isBlankOrControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F;
}

std::string collapsed(std::string_view text) {
    std::string result;
    bool blankPending = false;
    for (char c : text) {
        if (isBlankOrControl(c)) {
            blankPending = !result.empty();
            continue;
        }
        if (blankPending) {
            result += ' ';
            blankPending = false;
        }
        result += c;
    }
    return result;
}

} // namespace

std::string TitleText(std::string_view title) {
    // The parser reads a title element's text as a browser does: references
    // are decoded there and nothing else is markup.
    std::string page = "<title>";
    page += title;
    page += "</title>";
    return collapsed(TextHtmlDocument(page).title());
}

} // namespace lumetta

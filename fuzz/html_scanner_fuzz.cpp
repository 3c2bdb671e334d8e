// The HTML scanner on any bytes: every listed item lies inside the text, an
// unedited page is written back unchanged, and edits and insertions never
// read outside the text.
#include "fuzz_entries.h"
#include "html/html_file.h"

#include <array>

namespace lumetta::fuzz {
namespace {

constexpr std::array<std::string_view, 4> TAGS = {"a", "script", "noscript", "title"};
constexpr std::array<std::string_view, 4> ATTRIBUTES = {"href", "src", "onclick", "style"};

std::string checkBounds(const HtmlItemList& items, std::size_t size, std::string_view name) {
    for (const HTML_ITEM& item : items) {
        if (item.begin > item.end || item.end > size) {
            return "item of " + std::string(name) + " outside the text";
        }
    }
    return {};
}

} // namespace

std::string FuzzHtmlScanner(std::string_view input) {
    CHtmlFile page;
    if (page.LoadBytes(std::string(input)) != 0) {
        return {};
    }
    if (!input.empty() && (static_cast<unsigned char>(input.back()) & 1) != 0) {
        page.ReplaceNulBytes();
    }
    const std::size_t size = page.Text().size();
    std::string title;
    std::size_t count = 0;
    if (page.GetTitle(title, count) == 1 && title.size() > size) {
        return "title longer than the page";
    }
    if (page.GetDocumentTitle(title) == 1 && title.size() > size) {
        return "document title longer than the page";
    }
    std::string charset;
    page.GetCharset(charset);
    page.IsCompletePage();

    for (std::string_view tag : TAGS) {
        if (std::string broken = checkBounds(page.GetElements(tag), size, tag); !broken.empty()) {
            return broken;
        }
    }
    for (std::string_view attribute : ATTRIBUTES) {
        const HtmlItemList& items = page.GetAttributes(attribute);
        if (std::string broken = checkBounds(items, size, attribute); !broken.empty()) {
            return broken;
        }
    }
    if (page.Rendered() != page.Text()) {
        return "a page without edits is not written back unchanged";
    }

    // Edits: every second link gets a new value, scripts and handlers go.
    bool odd = false;
    for (HTML_ITEM& item : page.GetAttributes("href")) {
        if (odd) {
            item.SetValue("./x.html");
        }
        odd = !odd;
    }
    page.RemoveElements("script");
    page.RemoveAttributeValues("onclick");
    page.Rendered();

    CHtmlFile inserted;
    inserted.LoadBytes(std::string(input));
    const std::size_t before = inserted.Text().size();
    constexpr std::string_view added = "<meta charset=\"utf-8\">";
    if (inserted.InsertAfter("</title>", added) == 1 &&
        inserted.Text().size() != before + added.size()) {
        return "an insertion did not add its bytes";
    }
    return {};
}

} // namespace lumetta::fuzz

// The text output on any page: the in-memory steps (decoding, the markup
// guard, the parse on its budget, the rendered text and the plain
// extraction) give valid UTF-8, a page read straight from its markup gives
// the text and title of its tree, and the conversion of a page file writes at
// most one ".txt" file, inside the text folder, never a hidden one.
#include "fuzz_entries.h"
#include "fuzz_scratch.h"

#include "book/text/text_conversion.h"
#include "book/text/text_direct_render.h"
#include "book/text/text_html_document.h"
#include "book/text/text_markup_guard.h"
#include "book/text/text_plain_extraction.h"
#include "book/text/text_rendered_text.h"
#include "html/charset_decoding.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

namespace lumetta::fuzz {
namespace {

std::string checkUtf8(std::string_view text, std::string_view what) {
    return IsValidUtf8(text) ? std::string() : std::string(what) + " is not valid UTF-8";
}

std::string checkTextFolder(const std::filesystem::path& folder) {
    const std::string listing = FolderListing(folder.string());
    if (listing.empty()) {
        return {};
    }
    const std::string name = listing.substr(0, listing.size() - 1);
    if (name.find('\n') != std::string::npos) {
        return "one page gave more than one text file";
    }
    if (!name.ends_with(".txt") || name.starts_with('.')) {
        return "the text file is named '" + name + "'";
    }
    return {};
}

} // namespace

std::string FuzzTextRenderer(std::string_view input) {
    std::string html = DecodePageToUtf8(input);
    if (std::string broken = checkUtf8(html, "the decoded page"); !broken.empty()) {
        return broken;
    }
    std::replace(html.begin(), html.end(), '\0', ' ');
    if (const std::optional<std::string> guarded = GuardMarkup(html)) {
        const TextHtmlDocument document(*guarded, ParseBudgetForPage(guarded->size()));
        if (document.parsed()) {
            if (std::string broken = checkUtf8(document.title(), "the title"); !broken.empty()) {
                return broken;
            }
            const std::string rendered = RenderedText(document.body());
            if (std::string broken = checkUtf8(rendered, "the rendered text"); !broken.empty()) {
                return broken;
            }
            // A page read straight from its markup reads as its tree does
            // (the guard's changes to a page are the tree way's own).
            if (const std::optional<DirectText> direct = DirectPageText(html);
                direct && *guarded == html &&
                (direct->text != rendered || direct->title != document.title())) {
                return "the page read directly differs from its tree";
            }
        }
    }
    const PlainPageText plain = PlainTextOfPage(html);
    if (std::string broken = checkUtf8(plain.title + plain.text, "the plain text");
        !broken.empty()) {
        return broken;
    }

    const std::filesystem::path work = std::filesystem::path(FuzzScratchFolder()) / "text";
    const std::filesystem::path folder = work / "txt";
    std::error_code error;
    std::filesystem::remove_all(work, error);
    std::filesystem::create_directories(folder, error);
    const std::string pagePath = (work / "page.html").string();
    std::ofstream(pagePath, std::ios::binary) << input;
    ConvertPageToText(pagePath, folder.string());
    if (FolderListing(work.string()) != "page.html\ntxt\n") {
        return "the conversion wrote beside the text folder";
    }
    return checkTextFolder(folder);
}

} // namespace lumetta::fuzz

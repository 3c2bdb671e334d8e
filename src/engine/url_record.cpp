/*
 * Converts between queue lines and classified URLs. parseUrlLine has urlOfLine strip the depth
 * byte, copies the rest into the record and lets classify derive kind, type code and extension
 * from that text, so the text must be set first; urlLine builds the line again. hostLabels
 * prepares hosts for the comparisons in sameHost and sameSite.
 */
#include "engine/url_record.h"

#include "html/page_file.h"
#include "html/text_utils.h"
#include "html/url_split.h"

#include <algorithm>
#include <array>
#include <utility>

namespace lumetta {
namespace {

// Searched in this order; the first match gives the type code.
constexpr std::array<std::pair<std::string_view, int32_t>, 17> RESOURCE_TYPES{{
    {".txt", 6},
    {".jpg", 0},
    {".gif", 1},
    {".ico", 1},
    {".jpeg", 4},
    {".png", 2},
    {".bmp", 3},
    {".jfif", 5},
    {".zip", 7},
    {".rar", 7},
    {".mp3", 8},
    {".wma", 9},
    {".wmv", 10},
    {".rm", 11},
    {".swf", 12},
    {".pdf", 13},
    {".chm", 14},
}};

std::string_view findExtension(std::string_view text) {
    std::size_t dot = std::string_view::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '.') {
            dot = i;
        } else if (text[i] == '\\' || text[i] == ' ') {
            // A later "." starts afresh: "x.jpg z" has no extension, "x.y z.jpg" has ".jpg".
            dot = std::string_view::npos;
        }
    }
    return dot == std::string_view::npos ? std::string_view{} : text.substr(dot);
}

} // namespace

// The result points into the caller's buffer and is valid only as long as that is.
std::string_view urlOfLine(std::string_view line) {
    if (!line.empty()) {
        const auto first = static_cast<unsigned char>(line.front());
        if (first >= 1 && first <= URL_MAX_DEPTH) {
            line.remove_prefix(1);
        }
    }
    return line;
}

URL_RECORD parseUrlLine(std::string_view line) {
    URL_RECORD record;
    const std::string_view url = urlOfLine(line);
    // Shorter only when a depth byte was stripped, so an empty line never reaches front().
    if (url.size() < line.size()) {
        record.depth = static_cast<uint8_t>(line.front());
    }
    record.text = url;
    classify(record);
    return record;
}

std::string urlLine(std::string_view url, uint8_t depth) {
    std::string line;
    line.reserve(url.size() + 1);
    if (depth > 0) {
        // Depth 9 is written as 6; urlOfLine would leave a byte 9 in the URL.
        line.push_back(static_cast<char>(std::min(depth, URL_MAX_DEPTH)));
    }
    line.append(url);
    return line;
}

void classify(URL_RECORD& record) {
    record.typeCode = URL_TYPE_NONE;
    record.kind = URL_KIND_OTHER;
    record.extension = findExtension(record.text);
    if (record.extension.size() <= 2) {
        return;
    }
    // An absolute URL always has a host.
    if (UrlParts parts; SplitUrl(record.text, parts)) {
        // Provisional: a match in RESOURCE_TYPES below replaces it, while ".jpg?y=1" equals no
        // entry and stays a page.
        record.kind = URL_KIND_PAGE;
    }
    record.extension = asciiLowered(record.extension);
    if (std::find(PAGE_EXTENSIONS.begin(), PAGE_EXTENSIONS.end(), record.extension) !=
        PAGE_EXTENSIONS.end()) {
        record.kind = URL_KIND_PAGE;
        return;
    }
    for (const auto& [extension, code] : RESOURCE_TYPES) {
        if (record.extension == extension) {
            record.kind = URL_KIND_RESOURCE;
            record.typeCode = code;
            return;
        }
    }
}

std::vector<std::string> hostLabels(std::string_view url) {
    UrlParts parts;
    if (!SplitUrl(url, parts)) {
        return {};
    }
    std::vector<std::string> labels = HostPieces(parts.host);
    // With the top-level domain at index 0, hosts of different length line up: "b.c" and "a.b.c"
    // both start "c", "b".
    std::reverse(labels.begin(), labels.end());
    return labels;
}

} // namespace lumetta

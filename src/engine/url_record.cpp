#include "engine/url_record.h"

#include "html/url_split.h"

#include <algorithm>
#include <array>
#include <utility>

namespace lumetta {
namespace {

constexpr std::array<std::string_view, 6> PAGE_EXTENSIONS{".htm", ".html", ".shtml",
                                                          ".asp", ".aspx", ".php"};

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

void toLowerAscii(std::string& text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
}

// The host of an absolute URL, lower-cased; empty when there is none.
std::string lowerHost(std::string_view url) {
    UrlParts parts;
    if (!SplitUrl(url, parts)) {
        return {};
    }
    toLowerAscii(parts.host);
    return std::move(parts.host);
}

std::string_view findExtension(std::string_view text) {
    std::size_t dot = std::string_view::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '.') {
            dot = i;
        } else if (text[i] == '\\' || text[i] == ' ') {
            dot = std::string_view::npos;
        }
    }
    return dot == std::string_view::npos ? std::string_view{} : text.substr(dot);
}

} // namespace

URL_RECORD parseUrlLine(std::string_view line) {
    URL_RECORD record;
    if (!line.empty()) {
        const auto first = static_cast<unsigned char>(line.front());
        if (first >= 1 && first <= URL_MAX_DEPTH) {
            record.depth = first;
            line.remove_prefix(1);
        }
    }
    record.text = line;
    classify(record);
    return record;
}

void classify(URL_RECORD& record) {
    record.typeCode = URL_TYPE_NONE;
    record.kind = URL_KIND_OTHER;
    record.extension = findExtension(record.text);
    if (record.extension.size() <= 2) {
        return;
    }
    if (!lowerHost(record.text).empty()) {
        record.kind = URL_KIND_PAGE;
    }
    toLowerAscii(record.extension);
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
    const std::string host = lowerHost(url);
    std::vector<std::string> labels;
    std::string_view rest = host;
    while (!rest.empty()) {
        const std::size_t dot = rest.find('.');
        const std::string_view piece = rest.substr(0, dot);
        if (piece.empty()) {
            break;
        }
        labels.emplace_back(piece);
        if (dot == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(dot + 1);
    }
    std::reverse(labels.begin(), labels.end());
    return labels;
}

} // namespace lumetta

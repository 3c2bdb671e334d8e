// URL lines and URL records.
//
// Every URL the engine queues, hands to a worker or reads back from a job
// file travels as a URL line: an optional depth byte (a character with code
// 1..6, present on page links found in a page) followed by the URL. Parsed,
// the line gives a URL_RECORD whose kind says whether the URL is a page, a
// resource (with a type code) or something else.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumetta {

// Kinds of a URL. They double as bits: a set of kinds to follow is
// URL_KIND_PAGE | URL_KIND_RESOURCE or URL_KIND_RESOURCE alone.
inline constexpr int32_t URL_KIND_PAGE = 0x1000;
inline constexpr int32_t URL_KIND_RESOURCE = 0x2000;
inline constexpr int32_t URL_KIND_OTHER = 0x4000;

// typeCode of everything that is not a resource.
inline constexpr int32_t URL_TYPE_NONE = 0x1000;

// Largest depth a URL line carries.
inline constexpr uint8_t URL_MAX_DEPTH = 6;

struct URL_RECORD {
    std::string text;                 // the URL without the depth byte
    uint8_t depth = 0;                // the depth byte, 0 when the line has none
    int32_t kind = URL_KIND_OTHER;    // URL_KIND_PAGE, _RESOURCE or _OTHER
    int32_t typeCode = URL_TYPE_NONE; // 0..14 for resources, URL_TYPE_NONE otherwise
    std::string extension; // as found in text; lower-cased when longer than two characters
    std::string localPath; // absolute path of the local file; empty until a fetch sets it
};

// Splits off the depth byte and classifies the rest. localPath stays empty.
URL_RECORD parseUrlLine(std::string_view line);

// The URL of a URL line (parseUrlLine's text) without classifying it.
std::string_view urlOfLine(std::string_view line);

// The URL line of `url` at `depth`: the depth byte (capped at URL_MAX_DEPTH)
// followed by the URL; depth 0 gives the URL alone. parseUrlLine reads it
// back with the same depth and text.
std::string urlLine(std::string_view url, uint8_t depth);

// Sets kind, typeCode and extension from text.
//
// The extension runs from the last "." to the end of the text; a "\" or a
// space after a "." cancels it, a "/" does not, so "http://a.b.c/" has the
// extension ".c/" and "http://a.b.c/x.jpg?y=1" the extension ".jpg?y=1".
// An extension of at most two characters gives kind other. Otherwise a URL
// with a host is a page unless its extension (compared case-insensitively)
// is one of the resource types; a page extension makes even a URL without
// a host a page.
void classify(URL_RECORD& record);

// The host's labels, top-level domain first: "http://www.A.b.c/" gives
// {"c", "b", "a", "www"}. The host is lower-cased (host names are
// case-insensitive; callers compare labels byte for byte) and cut at every
// "."; pieces are kept from the left up to the first empty one. Empty when
// the URL has no host or is not an absolute URL.
std::vector<std::string> hostLabels(std::string_view url);

} // namespace lumetta

// Splitting and canonicalising absolute URLs.
//
// This is the URL splitter the rest of the engine relies on: it accepts
// "scheme://authority/path?query#fragment" text, canonicalises the path the
// way a browser does before a request is made, and reports the parts without
// decoding anything.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumetta {

// Service types reported by SplitUrl.
inline constexpr int32_t SERVICE_HTTP = 3;
inline constexpr int32_t SERVICE_HTTPS = 4107;
inline constexpr int32_t SERVICE_OTHER = 4096;

// Largest host and largest path (query included) that SplitUrl accepts.
inline constexpr std::size_t MAX_URL_PART_LENGTH = 2084;

struct UrlParts {
    int32_t serviceType = SERVICE_OTHER;
    std::string scheme;    // lower case, without "://"
    std::string host;      // host name as written (case kept), no user, no port
    uint16_t port = 0;     // the scheme's default when none is written
    std::string path;      // canonical path with the query and fragment, never empty
    std::string authority; // user info, host and port exactly as written
};

// Canonicalises `url` (dot segments resolved, unsafe bytes percent-encoded,
// "%" left alone, nothing after the first "?" or "#" touched, "/" for an
// empty path) and splits it. Returns false, leaving `parts` with service type
// SERVICE_OTHER and empty texts, for text that is not an absolute URL.
bool SplitUrl(std::string_view url, UrlParts& parts);

// The canonical form of `url` that SplitUrl splits; empty when SplitUrl fails.
std::string CanonicalizeUrl(std::string_view url);

// The pieces of a host name between its dots, from the left, lower-cased,
// up to the first empty piece: "WWW.Example.com" gives www, example, com;
// "a..b" gives a; ".x" gives none.
std::vector<std::string> HostPieces(std::string_view host);

} // namespace lumetta

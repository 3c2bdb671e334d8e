#include "html/url_split.h"

#include "html/text_utils.h"

#include <array>
#include <cctype>
#include <charconv>
#include <vector>

namespace lumetta {
namespace {

bool isSchemeChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '.';
}

constexpr ByteSet SLASHES{"/\\"};
constexpr ByteSet AUTHORITY_ENDS{"/\\?#"};
constexpr ByteSet PATH_ENDS{"?#"};

bool isSlash(char c) {
    return c == '/' || c == '\\';
}

// Browsers drop leading and trailing control bytes and blanks and every tab,
// CR and LF inside a URL before they parse it; links copied out of pages
// often carry them. Most URLs carry none, and are then only narrowed, not
// copied: the result views `url` or, when bytes had to go, `storage`.
std::string_view stripUrlWhitespace(std::string_view url, std::string& storage) {
    std::size_t begin = 0;
    std::size_t end = url.size();
    while (begin < end && static_cast<unsigned char>(url[begin]) <= 0x20) {
        ++begin;
    }
    while (end > begin && static_cast<unsigned char>(url[end - 1]) <= 0x20) {
        --end;
    }
    const std::string_view inner = url.substr(begin, end - begin);
    if (inner.find('\t') == std::string_view::npos && inner.find('\r') == std::string_view::npos &&
        inner.find('\n') == std::string_view::npos) {
        return inner;
    }
    storage.clear();
    storage.reserve(inner.size());
    for (char c : inner) {
        if (c != '\t' && c != '\r' && c != '\n') {
            storage.push_back(c);
        }
    }
    return storage;
}

bool isDotSegment(std::string_view s) {
    return s == "." || equalsNoCase(s, "%2e");
}

bool isDotDotSegment(std::string_view s) {
    return s == ".." || equalsNoCase(s, ".%2e") || equalsNoCase(s, "%2e.") ||
           equalsNoCase(s, "%2e%2e");
}

// The bytes a canonical path carries escaped, as a table: every byte of
// every path is looked up.
constexpr std::array<bool, 256> PATH_ESCAPES = [] {
    std::array<bool, 256> escapes{};
    for (unsigned c = 0; c < 256; ++c) {
        escapes[c] = c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '`' ||
                     c == '{' || c == '}';
    }
    return escapes;
}();

bool mustEscapeInPath(unsigned char c) {
    return PATH_ESCAPES[c];
}

void appendEscaped(std::string& out, std::string_view segment) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::size_t run = 0; // start of the bytes not yet appended
    for (std::size_t i = 0; i < segment.size(); ++i) {
        const auto c = static_cast<unsigned char>(segment[i]);
        if (mustEscapeInPath(c)) {
            out.append(segment.substr(run, i - run));
            const char escape[3] = {'%', HEX[c >> 4], HEX[c & 0x0F]};
            out.append(escape, sizeof escape);
            run = i + 1;
        }
    }
    out.append(segment.substr(run));
}

// `path` is everything between the authority and the first "?" or "#".
// Backslashes count as slashes, "." and ".." segments are resolved (never
// above the root), unsafe bytes are escaped; the result starts with "/".
std::string canonicalPath(std::string_view path) {
    std::vector<std::string_view> segments;
    if (!path.empty()) {
        std::string_view rest = path.substr(1); // skip the leading slash
        // Most paths have no backslash: their segments end at each "/".
        const bool backslashes = rest.find('\\') != std::string_view::npos;
        while (true) {
            const std::size_t slash = backslashes ? SLASHES.findIn(rest) : rest.find('/');
            const std::size_t cut = slash == std::string_view::npos ? rest.size() : slash;
            std::string_view segment = rest.substr(0, cut);
            bool last = cut == rest.size();
            if (isDotSegment(segment)) {
                if (last) {
                    segments.emplace_back();
                }
            } else if (isDotDotSegment(segment)) {
                if (!segments.empty()) {
                    segments.pop_back();
                }
                if (last) {
                    segments.emplace_back();
                }
            } else {
                segments.push_back(segment);
            }
            if (last) {
                break;
            }
            rest.remove_prefix(cut + 1);
        }
    }
    std::string out;
    out.reserve(path.size() + 1);
    out.push_back('/');
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (i > 0) {
            out.push_back('/');
        }
        appendEscaped(out, segments[i]);
    }
    return out;
}

bool isForbiddenHostByte(unsigned char c) {
    switch (c) {
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
    case '%':
    case '"':
    case '{':
    case '}':
    case '`':
        return true;
    default:
        return c <= 0x20 || c == 0x7F;
    }
}

bool isValidIpv6Literal(std::string_view inner) {
    if (inner.empty()) {
        return false;
    }
    for (char c : inner) {
        bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex && c != ':' && c != '.') {
            return false;
        }
    }
    return true;
}

uint16_t defaultPort(std::string_view scheme) {
    if (scheme == "http") {
        return 80;
    }
    if (scheme == "https") {
        return 443;
    }
    if (scheme == "ftp") {
        return 21;
    }
    return 0;
}

int32_t serviceTypeOf(std::string_view scheme) {
    if (scheme == "http") {
        return SERVICE_HTTP;
    }
    if (scheme == "https") {
        return SERVICE_HTTPS;
    }
    return SERVICE_OTHER;
}

// Splits "user@host:port" into host and port; false when either is malformed.
bool splitAuthority(std::string_view authority, std::string_view scheme, std::string& host,
                    uint16_t& port) {
    std::size_t at = authority.rfind('@');
    std::string_view hostPort = at == std::string_view::npos ? authority : authority.substr(at + 1);
    std::string_view portText;
    if (!hostPort.empty() && hostPort.front() == '[') {
        std::size_t close = hostPort.find(']');
        if (close == std::string_view::npos || !isValidIpv6Literal(hostPort.substr(1, close - 1))) {
            return false;
        }
        host = std::string(hostPort.substr(0, close + 1));
        std::string_view after = hostPort.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') {
                return false;
            }
            portText = after.substr(1);
        }
    } else {
        std::size_t colon = hostPort.find(':');
        host = std::string(hostPort.substr(0, colon));
        if (colon != std::string_view::npos) {
            portText = hostPort.substr(colon + 1);
        }
        for (char c : host) {
            if (isForbiddenHostByte(static_cast<unsigned char>(c))) {
                return false;
            }
        }
    }
    if (host.empty() || host.size() > MAX_URL_PART_LENGTH) {
        return false;
    }
    if (portText.empty()) {
        port = defaultPort(scheme);
        return true;
    }
    unsigned value = 0;
    auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), value);
    if (ec != std::errc() || end != portText.data() + portText.size() || value > 65535) {
        return false;
    }
    port = static_cast<uint16_t>(value);
    return true;
}

// The parts of a URL and, when `canonical` is given, its canonical text;
// false for text that is not an absolute URL.
bool parseUrl(std::string_view input, UrlParts& parts, std::string* canonical) {
    std::string stripped;
    const std::string_view url = stripUrlWhitespace(input, stripped);
    std::size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0 ||
        !std::isalpha(static_cast<unsigned char>(url[0]))) {
        return false;
    }
    for (std::size_t i = 0; i < colon; ++i) {
        if (!isSchemeChar(url[i])) {
            return false;
        }
    }
    if (url.size() < colon + 3 || !isSlash(url[colon + 1]) || !isSlash(url[colon + 2])) {
        return false;
    }
    std::string scheme = asciiLowered(url.substr(0, colon));
    std::string_view rest = url.substr(colon + 3);

    std::size_t authorityEnd = AUTHORITY_ENDS.findIn(rest);
    std::string_view authority = rest.substr(0, authorityEnd);
    std::string_view afterAuthority =
        authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);

    std::string host;
    uint16_t port = 0;
    if (!splitAuthority(authority, scheme, host, port)) {
        return false;
    }

    std::size_t pathEnd = PATH_ENDS.findIn(afterAuthority);
    std::string path = canonicalPath(afterAuthority.substr(0, pathEnd));
    if (pathEnd != std::string_view::npos) {
        path.append(afterAuthority.substr(pathEnd));
    }
    if (path.size() > MAX_URL_PART_LENGTH) {
        return false;
    }

    parts.serviceType = serviceTypeOf(scheme);
    parts.host = std::move(host);
    parts.port = port;
    parts.authority = std::string(authority);
    if (canonical != nullptr) {
        canonical->reserve(scheme.size() + 3 + authority.size() + path.size());
        canonical->assign(scheme).append("://").append(authority).append(path);
    }
    parts.scheme = std::move(scheme);
    parts.path = std::move(path);
    return true;
}

} // namespace

bool SplitUrl(std::string_view url, UrlParts& parts) {
    parts = UrlParts{};
    UrlParts parsed;
    if (!parseUrl(url, parsed, nullptr)) {
        return false;
    }
    parts = std::move(parsed);
    return true;
}

std::vector<std::string> HostPieces(std::string_view host) {
    std::vector<std::string> pieces;
    while (true) {
        std::size_t dot = host.find('.');
        std::string_view piece = host.substr(0, dot);
        if (piece.empty()) {
            return pieces;
        }
        pieces.push_back(asciiLowered(piece));
        if (dot == std::string_view::npos) {
            return pieces;
        }
        host.remove_prefix(dot + 1);
    }
}

std::string CanonicalizeUrl(std::string_view url) {
    UrlParts parts;
    std::string canonical;
    if (!parseUrl(url, parts, &canonical)) {
        return {};
    }
    return canonical;
}

} // namespace lumetta

#include "html/local_naming.h"

#include "html/default_page_names.h"
#include "html/query_folding.h"
#include "html/text_utils.h"
#include "html/url_split.h"
#include "platform/hex_digit.h"
#include "platform/text_hash.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace lumetta {
namespace {

// The host's folder name: its pieces joined with "."; "_" when no piece is
// left (a host such as "." or ".x"), so that every file has a host folder.
std::string hostFolderName(std::string_view host) {
    std::string name;
    for (const std::string& piece : HostPieces(host)) {
        if (!name.empty()) {
            name.push_back('.');
        }
        name += piece;
    }
    return name.empty() ? "_" : name;
}

// The extension of the last part of `path`: from its last "." to the end,
// forgotten again at a blank.
std::size_t extensionStart(std::string_view path) {
    std::size_t start = path.rfind('/');
    start = start == std::string_view::npos ? 0 : start + 1;
    std::size_t dot = std::string_view::npos;
    for (std::size_t i = start; i < path.size(); ++i) {
        if (path[i] == '.') {
            dot = i;
        } else if (path[i] == ' ') {
            dot = std::string_view::npos;
        }
    }
    return dot;
}

// Bytes that an escape may stand for in a name as they are: letters,
// digits and the marks that URLs and file names both carry unchanged.
bool keepsDecodedByte(unsigned char b) {
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
           std::string_view("-._~!$'()+,@").find(static_cast<char>(b)) != std::string_view::npos;
}

// The byte of the escape "%XX" at `at`, or -1 when no escape starts there.
int escapedByte(std::string_view text, std::size_t at) {
    if (at + 2 >= text.size() || text[at] != '%') {
        return -1;
    }
    const int high = hexDigitValue(text[at + 1]);
    const int low = hexDigitValue(text[at + 2]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// Length of the UTF-8 sequence at the start of `bytes`, or 0 when it is not
// a complete, shortest-form sequence of a scalar value.
std::size_t utf8SequenceLength(std::string_view bytes) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    std::size_t length = 0;
    uint32_t value = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
    } else {
        return 0;
    }
    if (bytes.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if ((b & 0xC0) != 0x80) {
            return 0;
        }
        value = (value << 6) | (b & 0x3F);
    }
    const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
    const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
    return overlong || surrogate || value > 0x10FFFF ? 0 : length;
}

// Decodes the escapes that start at `at` (text[at] is "%") into `out` and
// returns how many bytes of `text` they took. A run of escapes of bytes
// 0x80 and above becomes the UTF-8 text it spells; an escape of a letter,
// a digit or a mark of keepsDecodedByte becomes that byte. Everything else
// (a blank, a slash, a "%" without two hex digits, broken UTF-8, ...) is
// dropped and sets `lossy`: the name no longer tells that URL apart from
// one written without those bytes.
std::size_t decodeEscapes(std::string_view text, std::size_t at, std::string& out, bool& lossy) {
    const int first = escapedByte(text, at);
    if (first < 0) {
        lossy = true;
        return 1;
    }
    if (first < 0x80) {
        if (keepsDecodedByte(static_cast<unsigned char>(first))) {
            out.push_back(static_cast<char>(first));
        } else {
            lossy = true;
        }
        return 3;
    }
    std::string bytes;
    std::size_t end = at;
    for (int b = first; b >= 0x80; b = escapedByte(text, end)) {
        bytes.push_back(static_cast<char>(b));
        end += 3;
    }
    std::string_view rest(bytes);
    while (!rest.empty()) {
        const std::size_t length = utf8SequenceLength(rest);
        if (length == 0) {
            lossy = true;
            rest.remove_prefix(1);
            continue;
        }
        out.append(rest.substr(0, length));
        rest.remove_prefix(length);
    }
    return end - at;
}

// A component longer than the file system allows keeps its start and its
// extension, with a hash of the whole component between them, so the same
// long name always gives the same short one.
std::string shortenComponent(std::string_view component) {
    std::size_t dot = component.rfind('.');
    std::string_view extension;
    if (dot != std::string_view::npos && component.size() - dot <= 16) {
        extension = component.substr(dot);
    }
    char hash[20];
    std::snprintf(hash, sizeof hash, "~%016llx",
                  static_cast<unsigned long long>(TextHash(component)));
    std::size_t keep = MAX_NAME_COMPONENT - extension.size() - 17;
    // Do not cut a UTF-8 sequence in half.
    while (keep > 0 && (static_cast<unsigned char>(component[keep]) & 0xC0) == 0x80) {
        --keep;
    }
    return std::string(component.substr(0, keep)) + hash + std::string(extension);
}

// Rebuilds a relative name from its components so that it cannot leave the
// folder it is relative to: backslashes separate like slashes, empty parts
// are dropped, "." and ".." become ordinary names, control bytes go, "?"
// (which would start a query in a link) becomes "_", and long components are
// shortened.
std::string containedName(std::string_view name) {
    std::string out;
    std::string component;
    auto flush = [&]() {
        if (component.empty()) {
            return;
        }
        if (component == "." || component == "..") {
            component.insert(0, "_");
        }
        if (component.size() > MAX_NAME_COMPONENT) {
            component = shortenComponent(component);
        }
        if (!out.empty()) {
            out.push_back('/');
        }
        out += component;
        component.clear();
    };
    // Bytes kept as they are go into the component in runs.
    std::size_t run = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c >= 0x20 && c != 0x7F && c != '/' && c != '\\' && c != '?') {
            continue;
        }
        component.append(name.substr(run, i - run));
        run = i + 1;
        if (c == '/' || c == '\\') {
            flush();
        } else if (c == '?') {
            component.push_back('_');
        }
    }
    component.append(name.substr(run));
    flush();
    return out;
}

// A component whose clean-up dropped bytes that told URLs apart ("a%20b"
// and "ab" both clean to "ab") gets a short hash of its original text in
// front of its extension, so every URL keeps a file of its own. The hash
// depends on the text alone: every caller, thread and later run names the
// URL the same way.
std::string markLossyComponent(std::string cleaned, std::string_view original) {
    char hash[12];
    std::snprintf(hash, sizeof hash, "~%08x",
                  static_cast<unsigned>(TextHash(original) & 0xFFFFFFFFu));
    std::size_t dot = cleaned.rfind('.');
    if (dot == std::string::npos || dot == 0 || cleaned.size() - dot > 16) {
        dot = cleaned.size();
    }
    cleaned.insert(dot, hash);
    return cleaned;
}

// CleanLocalName on each "/" component of `rel`, marking lossy ones.
std::string cleanedComponents(std::string_view rel) {
    std::string out;
    while (true) {
        const std::size_t slash = rel.find('/');
        const std::string_view original = rel.substr(0, slash);
        std::string component(original);
        if (CleanLocalName(component)) {
            component = markLossyComponent(std::move(component), original);
        }
        out += component;
        if (slash == std::string_view::npos) {
            return out;
        }
        out.push_back('/');
        rel.remove_prefix(slash + 1);
    }
}

std::vector<std::string_view> splitParts(std::string_view text) {
    std::vector<std::string_view> parts;
    while (true) {
        std::size_t slash = text.find('/');
        parts.push_back(text.substr(0, slash));
        if (slash == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(slash + 1);
    }
}

std::string repeatUp(std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) {
        out += "../";
    }
    return out;
}

// The text of `parts` from part `from` on, joined with "/".
std::string joinFrom(const std::vector<std::string_view>& parts, std::size_t from) {
    std::string out;
    for (std::size_t i = from; i < parts.size(); ++i) {
        if (i > from) {
            out.push_back('/');
        }
        out += parts[i];
    }
    return out;
}

} // namespace

std::string UrlToLocalPath(std::string_view base, std::string_view namingUrl, bool absolute) {
    UrlParts parts;
    if (!SplitUrl(namingUrl, parts)) {
        return {};
    }
    std::string rel = "/" + hostFolderName(parts.host);
    if (parts.path.ends_with('/')) {
        rel += parts.path + DefaultPageName(namingUrl);
    } else {
        if (!parts.path.starts_with('/')) {
            rel.push_back('/');
        }
        rel += parts.path;
    }
    if (!absolute) {
        return rel.substr(1);
    }
    if (!base.empty() && (base.back() == '/' || base.back() == '\\')) {
        base.remove_suffix(1);
    }
    return std::string(base) + rel;
}

std::string LocalNameForUrl(std::string_view namingUrl) {
    std::string rel = UrlToLocalPath({}, namingUrl, false);
    if (rel.empty()) {
        return {};
    }
    std::string name = containedName(cleanedComponents(rel));
    std::size_t slash = name.find('/');
    if (slash == 0 || slash == std::string::npos) {
        return {};
    }
    return name;
}

std::string LocalPathForUrl(const NamingContext& context, std::string_view namingUrl,
                            bool absolute) {
    if (context.sourceFolder.empty()) {
        return {};
    }
    std::string name = LocalNameForUrl(namingUrl);
    if (name.empty() || !absolute) {
        return name;
    }
    std::string folder = context.sourceFolder;
    if (folder.back() != '/') {
        folder.push_back('/');
    }
    return folder + name;
}

// The bytes CleanLocalName drops or replaces, or that start an escape.
constexpr ByteSet NAME_CHANGING_BYTES{"#%&;="};

bool CleanLocalName(std::string& text) {
    std::string out;
    out.reserve(text.size());
    bool lossy = false;
    // The bytes between the ones that change are copied in runs.
    std::size_t i = 0;
    while (true) {
        const std::size_t special = NAME_CHANGING_BYTES.findIn(text, i);
        out.append(text, i, special == std::string::npos ? std::string::npos : special - i);
        if (special == std::string::npos) {
            break;
        }
        i = special;
        switch (text[i]) {
        case '#':
            ++i;
            break;
        case '%':
            i += decodeEscapes(text, i, out, lossy);
            break;
        case '&':
            i += std::string_view(text).substr(i, 5) == "&amp;" ? 5 : 1;
            break;
        default: // ';' and '='
            out.push_back('_');
            ++i;
            break;
        }
    }
    std::size_t dot = extensionStart(out);
    if (dot != std::string::npos && equalsNoCase(std::string_view(out).substr(dot), ".aspx")) {
        out.erase(dot);
        out += ".asp";
    }
    text = std::move(out);
    return lossy;
}

std::string RelativeLocalLink(std::string_view pageUrl, std::string_view target) {
    return RelativeLocalLinkFromName(LocalNameForUrl(FoldQuery(pageUrl)), target);
}

std::string RelativeLocalLinkFromName(std::string_view from, std::string_view target) {
    std::string to = LocalNameForUrl(target);
    if (from.empty() || to.empty()) {
        return std::string(target);
    }
    std::string link;
    if (from == to) {
        link = "#";
    } else {
        std::vector<std::string_view> page = splitParts(from);
        std::vector<std::string_view> dest = splitParts(to);
        const std::size_t a = page.size();
        const std::size_t b = dest.size();
        std::size_t c = 0;
        while (c < a && c < b && page[c] == dest[c]) {
            ++c;
        }
        if (a > b) {
            if (c == b) {
                link = repeatUp(a - c);
            } else if (c == 0) {
                link = repeatUp(a - 1) + to;
            } else {
                link = repeatUp(a - c - 1) + joinFrom(dest, c);
            }
        } else if (c == a) {
            link = "./" + joinFrom(dest, a);
        } else if (c == 0) {
            link = repeatUp(a - 1) + to;
        } else {
            link = repeatUp(a - c - 1) + (a - c == 1 ? "./" : "") + joinFrom(dest, c);
        }
    }
    CleanLocalName(link);
    return link;
}

} // namespace lumetta

#include "html/local_naming.h"

#include "html/default_page_names.h"
#include "html/query_folding.h"
#include "html/text_utils.h"
#include "html/url_split.h"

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

uint64_t fnv1a(std::string_view text) {
    uint64_t hash = 1469598103934665603ull;
    for (char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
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
    std::snprintf(hash, sizeof hash, "~%016llx", static_cast<unsigned long long>(fnv1a(component)));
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
    for (char ch : name) {
        auto c = static_cast<unsigned char>(ch);
        if (ch == '/' || ch == '\\') {
            flush();
        } else if (c < 0x20 || c == 0x7F) {
            continue;
        } else if (ch == '?') {
            component.push_back('_');
        } else {
            component.push_back(ch);
        }
    }
    flush();
    return out;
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
    CleanLocalName(rel);
    std::string name = containedName(rel);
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

void CleanLocalName(std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '#') {
            continue;
        }
        if (c == '%') {
            while (i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9') {
                ++i;
            }
            continue;
        }
        if (c == '&') {
            if (std::string_view(text).substr(i, 5) == "&amp;") {
                i += 4;
            }
            continue;
        }
        out.push_back(c == ';' || c == '=' ? '_' : c);
    }
    std::size_t dot = extensionStart(out);
    if (dot != std::string::npos && equalsNoCase(std::string_view(out).substr(dot), ".aspx")) {
        out.erase(dot);
        out += ".asp";
    }
    text = std::move(out);
}

std::string RelativeLocalLink(std::string_view pageUrl, std::string_view target) {
    std::string from = LocalNameForUrl(FoldQuery(pageUrl));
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

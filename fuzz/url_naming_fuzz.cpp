// Link resolution, local naming and URL encoding on any page URL and link:
// every local name stays inside the source folder, a relative local link
// leads from the page's file to the target's file, encodings are stable and
// written values cannot end their attribute.
#include "fuzz_entries.h"
#include "html/link_resolution.h"
#include "html/local_naming.h"
#include "html/query_folding.h"
#include "html/url_encoding.h"

#include <filesystem>

namespace lumetta::fuzz {
namespace {

constexpr std::string_view SOURCE_FOLDER = "/fuzz/source";

// What must hold for every local name: relative, no empty, "." or ".."
// component, no component longer than a file name can be, no NUL byte.
std::string checkLocalName(std::string_view name) {
    if (name.empty()) {
        return {};
    }
    if (name.front() == '/') {
        return "a local name is absolute";
    }
    if (name.find('\0') != std::string_view::npos) {
        return "a local name holds a NUL byte";
    }
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) {
            end = name.size();
        }
        const std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") {
            return "a local name has the component '" + std::string(part) + "'";
        }
        if (part.size() > MAX_NAME_COMPONENT) {
            return "a local name has a component too long for a file name";
        }
        start = end + 1;
    }
    return {};
}

// True when `folder` names a folder that `path` lies in.
bool isAncestor(std::string_view folder, std::string_view path) {
    return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

std::string checkRelativeLink(std::string_view pageUrl, std::string_view target) {
    const std::string from = LocalNameForUrl(FoldQuery(pageUrl));
    const std::string to = LocalNameForUrl(target);
    const std::string link = RelativeLocalLink(pageUrl, target);
    if (from.empty() || to.empty()) {
        return link == target ? std::string() : "a URL that cannot be named was changed";
    }
    if (from == to) {
        return link.empty() ? std::string() : "a link to the page itself is not empty";
    }
    // A file whose name is a folder of the other file's name cannot be in
    // the mirror beside it; the link is then of no use either way.
    if (isAncestor(to, from) || isAncestor(from, to)) {
        return {};
    }
    const std::filesystem::path reached =
        (std::filesystem::path(from).parent_path() / link).lexically_normal();
    if (reached.string() != to) {
        return "the local link '" + link + "' from '" + from + "' does not lead to '" + to + "'";
    }
    return {};
}

std::string checkAttributeText(std::string_view value) {
    for (char quote : {'"', '\'', '\0'}) {
        const std::string text = AttributeText(value, quote);
        if (quote != 0 && text.find(quote) != std::string::npos) {
            return "an attribute value holds its own quote";
        }
        if (quote == 0 && text.find_first_of(" \t\n\f\r\"'=<>`") != std::string::npos &&
            text.front() != '"') {
            return "an unquoted attribute value can end early";
        }
    }
    return {};
}

} // namespace

std::string FuzzUrlNaming(std::string_view input) {
    const std::size_t newline = input.find('\n');
    std::string pageUrl(input.substr(0, newline));
    std::string link(newline == std::string_view::npos ? std::string_view()
                                                       : input.substr(newline + 1));

    NormalizeUrl(pageUrl);
    LooksLikeHost(link);
    SchemeOf(link);
    IsFollowableLink(link);
    std::string resolved = link;
    if (!HasOtherScheme(link)) {
        LowerSchemeAndHost(resolved);
        if (NeedsResolving(resolved)) {
            resolved = ResolveLink(pageUrl, resolved);
        }
    }

    for (const std::string& url : {pageUrl, resolved}) {
        const std::string encoded = EncodeRequestUrl(url);
        if (EncodeRequestUrl(encoded) != encoded) {
            return "encoding a request URL twice changes it";
        }
        EncodeUrlForRequest(url, "windows-1251");
        const std::string naming = FoldQuery(url);
        const std::string name = LocalNameForUrl(naming);
        if (std::string broken = checkLocalName(name); !broken.empty()) {
            return broken;
        }
        const std::string path = LocalPathForUrl({std::string(SOURCE_FOLDER)}, naming);
        if (!path.empty() && !isAncestor(SOURCE_FOLDER, path)) {
            return "a local path lies outside the source folder";
        }
        UrlToLocalPath(SOURCE_FOLDER, naming, true);
    }
    if (std::string broken = checkRelativeLink(pageUrl, FoldQuery(resolved)); !broken.empty()) {
        return broken;
    }

    const std::string local = EncodeLocalLink(link);
    if (local.find_first_of(" \"'<>`:") != std::string::npos) {
        return "a local link keeps a byte it must encode";
    }
    std::string cleaned = link;
    CleanLocalName(cleaned);
    return checkAttributeText(link);
}

} // namespace lumetta::fuzz

// Page rewriting on any page: it ends, leaves no file but the page beside
// it, and collects absolute web URLs only, each page link with its depth
// byte.
//
// The input's first byte chooses the Content-Type the page was served with
// and whether scripts and handlers are cleared; the rest is the page.
#include "fuzz_entries.h"
#include "fuzz_scratch.h"

#include "engine/page_rewriting.h"
#include "html/link_resolution.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace lumetta::fuzz {
namespace {

constexpr std::array<std::string_view, 4> CONTENT_TYPES = {"", "text/html; charset=windows-1251",
                                                           "text/html; charset=utf-16le",
                                                           "text/html; charset=shift_jis"};

constexpr uint8_t PAGE_DEPTH = 1;

DownloadOptions optionsFor(bool clearing) {
    DownloadOptions options;
    const int32_t flag = clearing ? 1 : 0;
    options.CLEAR_SCRIPT = flag;
    options.CLEAR_NOSCRIPT = flag;
    for (const auto& [member, name] : PAGE_EVENT_ATTRIBUTES) {
        options.*member = flag;
    }
    return options;
}

std::string checkLink(std::string_view url, std::string_view what) {
    if (!HasHttpPrefix(url)) {
        return std::string(what) + " is not an absolute web URL: '" + std::string(url) + "'";
    }
    return {};
}

} // namespace

std::string FuzzPageRewriting(std::string_view input) {
    if (input.empty()) {
        return {};
    }
    const auto choice = static_cast<unsigned char>(input.front());
    const std::string_view contentType = CONTENT_TYPES[choice % CONTENT_TYPES.size()];
    const DownloadOptions options = optionsFor((choice & 4) != 0);

    const std::filesystem::path source = std::filesystem::path(FuzzScratchFolder()) / "rewrite";
    const std::filesystem::path folder = source / "host" / "dir";
    std::error_code error;
    std::filesystem::remove_all(source, error);
    std::filesystem::create_directories(folder, error);
    URL_RECORD page = parseUrlLine("http://host/dir/page.html");
    page.depth = PAGE_DEPTH;
    page.localPath = (folder / "page.html").string();
    std::ofstream(page.localPath, std::ios::binary) << input.substr(1);

    std::vector<std::string> written;
    const PageRewriteContext context{
        .options = options,
        .reportPercent = {},
        .showMessage = {},
        .isLocalTarget = [](const URL_RECORD& target) { return target.text.size() % 2 == 0; },
        .localLinkWritten = [&](std::string_view url) { written.emplace_back(url); },
        .contentType = contentType,
    };
    std::vector<std::string> pageLinks;
    std::vector<std::string> resourceLinks;
    RewritePage(context, page, pageLinks, resourceLinks);

    if (FolderListing(folder.string()) != "page.html\n" ||
        FolderListing(source.string()) != "host\n") {
        return "rewriting left a file beside the page";
    }
    for (const std::string& line : pageLinks) {
        if (line.empty() || static_cast<uint8_t>(line.front()) != PAGE_DEPTH + 1) {
            return "a page link without the depth byte of the next level";
        }
        if (std::string broken = checkLink(std::string_view(line).substr(1), "a page link");
            !broken.empty()) {
            return broken;
        }
    }
    for (const std::string& url : resourceLinks) {
        if (std::string broken = checkLink(url, "a resource link"); !broken.empty()) {
            return broken;
        }
    }
    for (const std::string& url : written) {
        if (std::string broken = checkLink(url, "a local link's target"); !broken.empty()) {
            return broken;
        }
    }
    LinkValueAsUrl(input);
    return {};
}

} // namespace lumetta::fuzz

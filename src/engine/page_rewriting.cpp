#include "engine/page_rewriting.h"

#include "html/html_file.h"
#include "html/link_resolution.h"
#include "html/local_naming.h"
#include "html/query_folding.h"
#include "html/text_utils.h"
#include "platform/hex_digit.h"

#include <algorithm>

namespace lumetta {
namespace {

constexpr std::size_t npos = std::string_view::npos;

bool isSchemeChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '.';
}

// True when `url` starts with "scheme://": only then are its scheme and
// host known, and only then may they be lower-cased (a "://" later in a
// relative link belongs to its path or query).
bool startsWithScheme(std::string_view url) {
    const std::size_t mark = url.find("://");
    if (mark == npos || mark == 0) {
        return false;
    }
    const char first = url.front();
    if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z'))) {
        return false;
    }
    return std::all_of(url.begin(), url.begin() + static_cast<std::ptrdiff_t>(mark), isSchemeChar);
}

void lowerSchemeAndHostOfAbsolute(std::string& url) {
    if (startsWithScheme(url)) {
        LowerSchemeAndHost(url);
    }
}

// Decodes the character reference at the start of `text` ("&amp;",
// "&#38;", "&#x26;"): the character and the length of the reference, or a
// length of 0 when `text` starts with no reference this decodes. Numeric
// references are decoded only for printable ASCII; everything else in a URL
// is left to the server.
std::pair<char, std::size_t> characterReference(std::string_view text) {
    if (text.starts_with("&amp;") || text.starts_with("&AMP;")) {
        return {'&', 5};
    }
    if (!text.starts_with("&#")) {
        return {0, 0};
    }
    std::size_t pos = 2;
    const bool hex = pos < text.size() && (text[pos] == 'x' || text[pos] == 'X');
    pos += hex ? 1 : 0;
    const std::size_t digitsStart = pos;
    long code = 0;
    // Eight digits are more than any code point needs; longer runs are not
    // decoded, which also keeps the value from overflowing.
    while (pos < text.size() && pos - digitsStart < 8) {
        const int digit = hex ? hexDigitValue(text[pos])
                              : (text[pos] >= '0' && text[pos] <= '9' ? text[pos] - '0' : -1);
        if (digit < 0) {
            break;
        }
        code = code * (hex ? 16 : 10) + digit;
        ++pos;
    }
    if (pos == digitsStart || pos >= text.size() || text[pos] != ';' || code < 0x21 ||
        code > 0x7E) {
        return {0, 0};
    }
    return {static_cast<char>(code), pos + 1};
}

// What a link value stands for once it has been looked at.
enum class LinkUse {
    Keep,   // left as the page has it: too short, or a fragment
    Blank,  // leads nowhere: the value is emptied
    Other,  // a target of kind other: left as the page has it
    Follow, // an absolute URL to rewrite and collect
};

struct LinkTarget {
    LinkUse use = LinkUse::Keep;
    std::string url;
};

LinkTarget targetOf(std::string_view pageUrl, std::string_view value) {
    LinkTarget target;
    target.url = LinkValueAsUrl(value);
    std::string& url = target.url;
    if (url.size() <= 3 || ContainsHash(url)) {
        return target;
    }
    // An inline "data:" value is the content itself (an embedded image, a
    // style sheet), not a link: it stays as the page has it.
    if (startsWithNoCase(url, "data:")) {
        return target;
    }
    lowerSchemeAndHostOfAbsolute(url);
    if (NeedsResolving(url)) {
        url = ResolveLink(pageUrl, url);
    }
    lowerSchemeAndHostOfAbsolute(url);
    if (!IsFollowableLink(url)) {
        target.use = LinkUse::Blank;
        return target;
    }
    URL_RECORD record;
    record.text = url;
    classify(record);
    target.use = record.kind == URL_KIND_OTHER ? LinkUse::Other : LinkUse::Follow;
    return target;
}

// The value that replaces a link to `url` on the page `pageUrl`: the
// relative link between the two local files. A target that cannot be named
// locally is never fetched, so its link keeps pointing at the web.
std::string localLinkValue(std::string_view pageUrl, const std::string& url) {
    const std::string naming = FoldQuery(HasHttpPrefix(url) ? url : "http://" + url);
    if (LocalNameForUrl(naming).empty()) {
        return url;
    }
    return RelativeLocalLink(pageUrl, naming);
}

class PageRewriter {
public:
    PageRewriter(const PageRewriteContext& context, const URL_RECORD& page)
        : context_(context), page_(page) {
        html_.SetMessageCallback(context.showMessage);
    }

    int run(std::vector<std::string>& pageLinks, std::vector<std::string>& resourceLinks) {
        const DownloadOptions& options = context_.options;
        if (html_.Load(page_.localPath) != 0) {
            return 0;
        }
        html_.ReplaceNulBytes();
        if (options.CLEAR_NOSCRIPT != 0) {
            html_.RemoveElements("noscript");
        }
        if (options.CLEAR_SCRIPT != 0) {
            html_.RemoveElements("script");
        }
        if (!saveAndReload()) {
            return 0;
        }

        html_.InsertAfter("</title>", PAGE_ERROR_SCRIPT);
        if (!saveAndReload()) {
            return 0;
        }

        for (const auto& [flag, attribute] : PAGE_EVENT_ATTRIBUTES) {
            if (options.*flag != 0) {
                html_.RemoveAttributeValues(attribute);
            }
        }
        if (!saveAndReload()) {
            return 0;
        }

        rewriteLinks(pageLinks, resourceLinks);
        report(100);
        html_.Save(page_.localPath);
        return 1;
    }

private:
    // Each stage sees the page exactly as it would read back from disk
    // after the stage before it was saved; the page is written once, at the
    // end, so a crawl does not pay four file replacements per page.
    bool saveAndReload() {
        std::string saved = html_.Rendered();
        html_.Clear();
        if (html_.LoadBytes(saved) == 0) {
            return true;
        }
        // Nothing is left to load: the file keeps what this stage made of it.
        html_.SetText(saved);
        html_.Save(page_.localPath);
        return false;
    }

    void report(int32_t percent) const {
        if (context_.reportPercent) {
            context_.reportPercent(percent);
        }
    }

    void rewriteLinks(std::vector<std::string>& pageLinks,
                      std::vector<std::string>& resourceLinks) {
        HtmlItemList& sources = html_.GetAttributes("src");
        HtmlItemList& references = html_.GetAttributes("href");
        const std::size_t total = sources.size() + references.size();
        std::size_t done = 0;
        auto countDone = [&] {
            ++done;
            report(static_cast<int32_t>(done * 100 / total));
        };

        for (HTML_ITEM& item : sources) {
            const LinkTarget target = targetOf(page_.text, item.value);
            if (target.use == LinkUse::Keep) {
                continue;
            }
            if (target.use == LinkUse::Blank) {
                item.SetValue({});
                continue;
            }
            if (target.use == LinkUse::Other) {
                countDone();
                continue;
            }
            // A resource is collected once; only the occurrence that
            // collects it is rewritten.
            if (ListContains(resourceLinks, target.url)) {
                continue;
            }
            resourceLinks.push_back(target.url);
            item.SetValue(localLinkValue(page_.text, target.url));
            countDone();
        }

        // Page links carry their depth; a page at the deepest level gives
        // its links that level again, so the depth byte stays a depth byte.
        const char depthByte =
            static_cast<char>(std::min<int>(page_.depth + 1, static_cast<int>(URL_MAX_DEPTH)));
        for (HTML_ITEM& item : references) {
            const LinkTarget target = targetOf(page_.text, item.value);
            if (target.use == LinkUse::Keep || target.use == LinkUse::Other) {
                continue;
            }
            if (target.use == LinkUse::Blank) {
                item.SetValue({});
                continue;
            }
            pageLinks.push_back(depthByte + target.url);
            item.SetValue(localLinkValue(page_.text, target.url));
            countDone();
        }
    }

    const PageRewriteContext& context_;
    const URL_RECORD& page_;
    CHtmlFile html_;
};

} // namespace

std::string LinkValueAsUrl(std::string_view value) {
    auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!value.empty() && isBlank(value.front())) {
        value.remove_prefix(1);
    }
    while (!value.empty() && isBlank(value.back())) {
        value.remove_suffix(1);
    }
    std::string url;
    url.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '&') {
            const auto [decoded, length] = characterReference(value.substr(i));
            if (length > 0) {
                url.push_back(decoded);
                i += length - 1;
                continue;
            }
        }
        url.push_back(value[i]);
    }
    return url;
}

int RewritePage(const PageRewriteContext& context, const URL_RECORD& page,
                std::vector<std::string>& pageLinks, std::vector<std::string>& resourceLinks) {
    return PageRewriter(context, page).run(pageLinks, resourceLinks);
}

} // namespace lumetta

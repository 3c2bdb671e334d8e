#include "engine/page_rewriting.h"

#include "html/charset_decoding.h"
#include "html/encoding_labels.h"
#include "html/html_file.h"
#include "html/link_resolution.h"
#include "html/local_naming.h"
#include "html/page_charset.h"
#include "html/query_folding.h"
#include "html/text_utils.h"
#include "html/url_encoding.h"
#include "job/bounded_file_read.h"
#include "platform/hex_digit.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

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
    for (const auto& [name, c] : {std::pair<std::string_view, char>{"&amp;", '&'},
                                  {"&AMP;", '&'},
                                  {"&quot;", '"'},
                                  {"&QUOT;", '"'},
                                  {"&apos;", '\''},
                                  {"&lt;", '<'},
                                  {"&gt;", '>'}}) {
        if (text.starts_with(name)) {
            return {c, name.size()};
        }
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

// The page URL without its query and fragment: what "?x" links replace the
// query of.
std::string_view withoutQuery(std::string_view pageUrl) {
    return pageUrl.substr(0, pageUrl.find_first_of("?#"));
}

LinkTarget targetOf(std::string_view pageUrl, std::string_view value,
                    std::string_view pageEncoding) {
    LinkTarget target;
    std::string url = LinkValueAsUrl(value);
    if (url.empty() || url.front() == '#') {
        return target;
    }
    // Another scheme ("file:", "ftp:", "data:", ...) is never resolved
    // against the page nor fetched; script and mail links are emptied.
    if (HasOtherScheme(url)) {
        target.use = IsFollowableLink(url) ? LinkUse::Keep : LinkUse::Blank;
        return target;
    }
    if (const std::size_t hash = url.find('#'); hash != std::string::npos) {
        target.fragment = url.substr(hash);
        url.erase(hash);
    }
    lowerSchemeAndHostOfAbsolute(url);
    target.writtenAbsolute = HasHttpPrefix(url);
    if (url.front() == '?') {
        url = std::string(withoutQuery(pageUrl)) + url;
    } else if (NeedsResolving(url)) {
        url = ResolveLink(pageUrl, url);
    }
    lowerSchemeAndHostOfAbsolute(url);
    if (!IsFollowableLink(url)) {
        target.use = LinkUse::Blank;
        return target;
    }
    url = EncodeUrlForRequest(url, pageEncoding);
    URL_RECORD record;
    record.text = url;
    classify(record);
    target.use = record.kind == URL_KIND_OTHER ? LinkUse::Other : LinkUse::Follow;
    target.url = std::move(url);
    return target;
}

// Where the engine puts what it adds at the top of a page: after a byte
// order mark (never before it, or it would no longer be one) and after a
// doctype that starts the page (text before a doctype puts browsers into
// quirks mode); white space and comments may stand before the doctype.
std::size_t topInsertionPoint(std::string_view page) {
    const std::size_t start = ByteOrderMarkOf(page).byteOrderMarkLength;
    std::size_t pos = start;
    while (true) {
        while (pos < page.size() && (page[pos] == ' ' || page[pos] == '\t' || page[pos] == '\n' ||
                                     page[pos] == '\r' || page[pos] == '\f')) {
            ++pos;
        }
        const std::string_view rest = page.substr(pos);
        if (rest.starts_with("<!--")) {
            const std::size_t close = page.find("-->", pos + 4);
            if (close == npos) {
                return start;
            }
            pos = close + 3;
            continue;
        }
        if (startsWithNoCase(rest, "<!doctype")) {
            const std::size_t gt = page.find('>', pos);
            return gt == npos ? start : gt + 1;
        }
        return start;
    }
}

// A page as rewriting starts from: its bytes, with the encoding its links
// are read in.
struct PreparedPage {
    std::string bytes;
    std::string_view encoding;
};

// Reads the page and makes it say its own encoding. A UTF-16 page becomes
// UTF-8 (the scanner and the rewriting read single bytes), with a
// <meta charset="utf-8">; a page whose encoding comes from the HTTP header
// alone gets a <meta charset> naming it, so the saved page reads offline
// as the server meant. The bytes are those `downloaded` holds, or else the
// file's. Nothing when they cannot be read.
std::optional<PreparedPage> preparePage(const std::string& path, std::string_view contentType,
                                        const std::string* downloaded) {
    PreparedPage page;
    if (downloaded != nullptr) {
        if (downloaded->size() > MAX_HTML_PAGE_BYTES) {
            return std::nullopt;
        }
        page.bytes = *downloaded;
    } else if (ReadWholeFile(path, MAX_HTML_PAGE_BYTES, page.bytes) != FileRead::Read) {
        return std::nullopt;
    }
    if (page.bytes.empty()) {
        return std::nullopt;
    }
    const PageCharset charset = FindPageCharset(page.bytes, CharsetOfContentType(contentType));
    page.encoding = charset.encoding;
    bool declare =
        charset.source == CharsetSource::HttpHeader && MetaCharset(page.bytes) != charset.encoding;
    if (IsUtf16Encoding(charset.encoding)) {
        page.bytes = DecodeToUtf8(std::string_view(page.bytes).substr(charset.byteOrderMarkLength),
                                  charset.encoding);
        page.encoding = ENCODING_UTF8;
        declare = true;
    }
    if (declare) {
        page.bytes.insert(topInsertionPoint(page.bytes),
                          "<meta charset=\"" + std::string(page.encoding) + "\">");
    }
    return page;
}

// The relative link from the file of a page (its local name `pageName`)
// to the file of `url`, as written into a page (empty for the page
// itself); none when the target cannot be named locally, since it is then
// never fetched either.
std::optional<std::string> localLinkValue(std::string_view pageName, const std::string& url) {
    const std::string naming = FoldQuery(HasHttpPrefix(url) ? url : "http://" + url);
    std::string link = RelativeLocalLinkFromName(pageName, naming);
    // RelativeLocalLink gives the target back when it cannot be named; a
    // relative link never starts with a scheme.
    if (link == naming) {
        return std::nullopt;
    }
    return EncodeLocalLink(link);
}

// Which names of PAGE_EVENT_ATTRIBUTES occur in `text` at all (in any case,
// anywhere), found in one pass over the places where "on" occurs (each name
// starts with it): a name that does not occur has no attribute to empty.
static_assert(std::all_of(PAGE_EVENT_ATTRIBUTES.begin(), PAGE_EVENT_ATTRIBUTES.end(),
                          [](const auto& entry) { return entry.second.starts_with("on"); }));

std::array<bool, PAGE_EVENT_ATTRIBUTES.size()> eventAttributeNamesIn(std::string_view text) {
    std::array<bool, PAGE_EVENT_ATTRIBUTES.size()> present{};
    std::size_t left = present.size();
    for (std::size_t at = findNoCase(text, "on"); at != npos && left > 0;
         at = findNoCase(text, "on", at + 1)) {
        for (std::size_t i = 0; i < present.size(); ++i) {
            const std::string_view name = PAGE_EVENT_ATTRIBUTES[i].second;
            if (!present[i] && equalsNoCase(text.substr(at, name.size()), name)) {
                present[i] = true;
                --left;
            }
        }
    }
    return present;
}

class PageRewriter {
public:
    PageRewriter(const PageRewriteContext& context, const URL_RECORD& page)
        : context_(context), page_(page), pageName_(LocalNameForUrl(FoldQuery(page.text))) {
        html_.SetMessageCallback(context.showMessage);
    }

    int run(std::vector<std::string>& pageLinks, std::vector<std::string>& resourceLinks) {
        const DownloadOptions& options = context_.options;
        std::optional<PreparedPage> prepared =
            preparePage(page_.localPath, context_.contentType, context_.downloaded);
        if (!prepared || html_.LoadBytes(std::move(prepared->bytes)) != 0) {
            return 0;
        }
        encoding_ = prepared->encoding;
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

        insertErrorScript();
        if (!saveAndReload()) {
            return 0;
        }

        const std::array<bool, PAGE_EVENT_ATTRIBUTES.size()> present =
            eventAttributeNamesIn(html_.Text());
        for (std::size_t i = 0; i < PAGE_EVENT_ATTRIBUTES.size(); ++i) {
            const auto& [flag, attribute] = PAGE_EVENT_ATTRIBUTES[i];
            if (options.*flag != 0 && present[i]) {
                html_.RemoveAttributeValues(attribute);
            }
        }
        if (!saveAndReload()) {
            return 0;
        }

        rewriteLinks(pageLinks, resourceLinks);
        report(100);
        save();
        return 1;
    }

private:
    // Each stage sees the page exactly as it would read back from disk
    // after the stage before it was saved; the page is written once, at the
    // end, so a crawl does not pay four file replacements per page.
    bool saveAndReload() {
        // Most stages change nothing that reading back would change.
        if (html_.ReloadInPlace()) {
            return true;
        }
        std::string saved = html_.Rendered();
        html_.Clear();
        if (html_.LoadBytes(saved) == 0) {
            return true;
        }
        // Nothing is left to load: the file keeps what this stage made of it.
        html_.SetText(saved);
        save();
        return false;
    }

    // The page goes to its file, or where the caller wants it.
    void save() const {
        if (context_.write) {
            html_.SaveTo(context_.write);
        } else {
            html_.Save(page_.localPath);
        }
    }

    // The error-silencing script goes after "</title>", or at the top of a
    // page without one, after its byte order mark.
    void insertErrorScript() {
        if (findNoCase(html_.Text(), "</title>") != npos) {
            html_.InsertAfter("</title>", PAGE_ERROR_SCRIPT);
            return;
        }
        std::string text = html_.Text();
        text.insert(ByteOrderMarkOf(text).byteOrderMarkLength, PAGE_ERROR_SCRIPT);
        html_.Clear();
        html_.SetText(text);
    }

    void report(int32_t percent) const {
        if (context_.reportPercent) {
            context_.reportPercent(percent);
        }
    }

    // The new text of a link value: the local link when the target's file
    // is (or will be) in the mirror, else the target's web address; either
    // keeps the value's fragment. A value the page wrote as an absolute
    // address that stays on the web is left exactly as the page has it.
    void writeLink(HTML_ITEM& item, const LinkTarget& target, const URL_RECORD& record) {
        const bool local = !context_.isLocalTarget || context_.isLocalTarget(record);
        if (local) {
            if (std::optional<std::string> link = localLinkValue(pageName_, target.url)) {
                if (context_.localLinkWritten) {
                    context_.localLinkWritten(target.url);
                }
                item.SetValue(AttributeText(*link + target.fragment, item.quote));
                return;
            }
        }
        if (target.writtenAbsolute) {
            return;
        }
        item.SetValue(AttributeText(target.url + target.fragment, item.quote));
    }

    void rewriteLinks(std::vector<std::string>& pageLinks,
                      std::vector<std::string>& resourceLinks) {
        const std::string_view charset = encoding_;
        HtmlItemList& sources = html_.GetAttributes("src");
        HtmlItemList& references = html_.GetAttributes("href");
        const std::size_t total = sources.size() + references.size();
        std::size_t done = 0;
        // The resource list may hold the links of earlier pages still (it is
        // emptied when links are queued); the set beside it answers "seen
        // already?" at once for each value, in place of a walk of the list.
        std::unordered_set<std::string> collected(resourceLinks.begin(), resourceLinks.end());
        auto countDone = [&] {
            ++done;
            report(static_cast<int32_t>(done * 100 / total));
        };

        for (HTML_ITEM& item : sources) {
            const LinkTarget target = targetOf(page_.text, item.value, charset);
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
            // A resource is collected once; every occurrence is rewritten,
            // so a repeated picture shows from the mirror too.
            if (collected.insert(target.url).second) {
                resourceLinks.push_back(target.url);
            }
            writeLink(item, target, parseUrlLine(target.url));
            countDone();
        }

        // Page links carry their depth; a page at the deepest level gives
        // its links that level again, so the depth byte stays a depth byte.
        const char depthByte =
            static_cast<char>(std::min<int>(page_.depth + 1, static_cast<int>(URL_MAX_DEPTH)));
        for (HTML_ITEM& item : references) {
            const LinkTarget target = targetOf(page_.text, item.value, charset);
            if (target.use == LinkUse::Keep || target.use == LinkUse::Other) {
                continue;
            }
            if (target.use == LinkUse::Blank) {
                item.SetValue({});
                continue;
            }
            pageLinks.push_back(depthByte + target.url);
            writeLink(item, target, parseUrlLine(pageLinks.back()));
            countDone();
        }
    }

    const PageRewriteContext& context_;
    const URL_RECORD& page_;
    const std::string pageName_; // the page's local name, which its links start from
    CHtmlFile html_;
    std::string_view encoding_; // what the page's link paths are read in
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

LinkTarget LinkTargetOf(std::string_view pageUrl, std::string_view value,
                        std::string_view pageEncoding) {
    return targetOf(pageUrl, value, pageEncoding);
}

std::optional<std::string> LocalLinkValue(std::string_view pageUrl, const std::string& url) {
    return localLinkValue(LocalNameForUrl(FoldQuery(pageUrl)), url);
}

} // namespace lumetta

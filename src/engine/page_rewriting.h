// Link rewriting and page cleaning of one downloaded page.
//
// RewritePage edits a page file in place so that it reads well offline and
// inside a compiled book, and collects the targets of its links for the
// crawl to filter and queue:
//
//   1. scripts: "noscript" elements (CLEAR_NOSCRIPT), then "script"
//      elements (CLEAR_SCRIPT) are removed;
//   2. error silencing: PAGE_ERROR_SCRIPT goes right after "</title>", or
//      at the very start of a page without one, after a byte order mark
//      (always);
//   3. event handlers: the values of the handler attributes whose CLEAR_
//      flag is set are emptied, in the order of PAGE_EVENT_ATTRIBUTES (the
//      attribute stays, as onclick="");
//   4. links: every usable "src" and then "href" value is turned into the
//      relative link from the page's local file to the target's local file,
//      and the target's absolute URL is collected.
//
// Before the stages the page's encoding is found (FindPageCharset: byte
// order mark, the charset of the HTTP Content-Type, a declaring <meta>,
// the default). A UTF-16 page is converted to UTF-8 and gets a
// <meta charset="utf-8">; a page whose encoding comes from the HTTP header
// and that does not declare it itself gets a <meta charset="..."> naming
// it, so the saved page reads offline as the server meant. The meta goes
// at the top of the page, after its byte order mark and after a doctype
// that starts it. Whatever the engine inserts (the meta, the error script
// of a page without a title) goes after a byte order mark, never before
// it.
//
// Between stages the page is saved, the scanner cleared and the file loaded
// again, so every stage sees the positions of the current text. Even with
// every flag off the page is written: it loses the CR before each LF and
// the white space around it.
//
// Link values (stage 4), in page order:
//   - For use as a URL, white space (and other control bytes) around the
//     value is ignored and the character references that stand for "&"
//     ("&amp;", "&#38;", "&#x26;"), the quotes, "<", ">" and other printable
//     ASCII are decoded,
//     as a browser does: "a.php?x=1&amp;y=2" asks for "a.php?x=1&y=2".
//     The decoded URL is what is resolved, collected and named; the
//     attribute receives the local link or the web address (below).
//   - A value that is only a fragment ("#top") is left as it is. A value
//     with a scheme other than http and https ("file:", "ftp:", "data:",
//     ...) is never resolved nor collected: script, mail and blank-page
//     links are emptied, the others left as they are.
//   - A fragment is set aside: the target without it is resolved, collected
//     and named, and the fragment follows the new value ("p.html#s1" gives
//     "./p.html#s1"; a fragment of the page itself gives "#s1").
//   - Scheme and host are lower-cased (also before deciding whether the
//     value needs resolving, so "HTTP://Host/X" counts as absolute); path
//     and query keep their case, since servers tell case apart.
//   - Relative values resolve against the page URL ("/x" keeps the page's
//     scheme and port; "//cdn/x" takes the page's scheme; "?q" replaces the
//     page's query; ".", "./", "..", "../" and "/" name folders).
//   - The resolved URL is percent-encoded as a browser sends it: blanks and
//     other unsafe bytes escaped, a non-ASCII path as UTF-8 (decoded from
//     the page's encoding), a non-ASCII query as the page has it.
//   - Values that lead nowhere (two URLs run together, "javascript:",
//     "mailto:", ...) are emptied.
//   - Targets of kind URL_KIND_OTHER are left as they are.
//   - A "src" target is collected into `resourceLinks` (absolute URL, no
//     depth byte) once while it is in that list; every occurrence is
//     rewritten. A hash set beside the list answers whether a target is in
//     it, so each value costs the same however long the list is.
//   - Every kept "href" target is appended to `pageLinks` as a URL line:
//     the depth byte (the page's depth + 1, never above URL_MAX_DEPTH, so a
//     depth byte is never taken for part of a URL) and the absolute URL.
//     The same URL may be appended more than once.
//   - The new value is the relative link to the target's local file when
//     the context says the file is or will be in the mirror (UTF-8 names,
//     blanks, quotes and ":" percent-encoded), else the target's absolute
//     URL; a value the page wrote absolute then stays as it was. A link to
//     the page itself becomes an empty value (or its fragment). Values are
//     written so they cannot end their attribute: "&" and the attribute's
//     own quote become character references.
//
// Progress: after each rewritten link (and each "src" target of kind other)
// the percentage of links done is reported; the last report is 100.
//
// Failures: a page that cannot be loaded at the start is left untouched
// and yields no links (result 0). A page that cannot be loaded between
// stages keeps what the earlier stages saved and yields no links (result
// 0). A page that cannot be written is reported through showMessage
// (HTML_SAVE_FAILURE_MESSAGE); the next stage goes on from the page as last
// saved.
//
// Threads: runs on the session thread, one page at a time. The options are
// read live, without a lock. Naming takes the default page name map's lock.
#pragma once

#include "engine/url_record.h"
#include "job/download_options.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumetta {

// The script that stops script errors from showing dialogs in the book.
inline constexpr std::string_view PAGE_ERROR_SCRIPT =
    "<script>onerror=function(){return true}</script>";

// The event handler attributes and the flags that empty them, in the order
// they are applied.
inline constexpr std::array<std::pair<int32_t DownloadOptions::*, std::string_view>, 8>
    PAGE_EVENT_ATTRIBUTES{{
        {&DownloadOptions::CLEAR_LOAD, "onload"},
        {&DownloadOptions::CLEAR_UNLOAD, "onunload"},
        {&DownloadOptions::CLEAR_MOUSE_CLICK, "onclick"},
        {&DownloadOptions::CLEAR_MOUSE_LEAVE, "onmouseleave"},
        {&DownloadOptions::CLEAR_MOUSE_ENTER, "onmouseenter"},
        {&DownloadOptions::CLEAR_MOUSE_OVER, "onmouseover"},
        {&DownloadOptions::CLEAR_MOUSE_OUT, "onmouseout"},
        {&DownloadOptions::CLEAR_MOUSE_DOWN, "onmousedown"},
    }};

struct PageRewriteContext {
    const DownloadOptions& options;                            // CLEAR_ flags, read live
    std::function<void(int32_t percent)> reportPercent;        // may be empty
    std::function<void(std::string_view message)> showMessage; // may be empty
    // Whether the file of a link's target (parsed and classified) is or will
    // be in the mirror: the link is then written as a local link, otherwise
    // as the target's web address. Empty: every target is local.
    std::function<bool(const URL_RECORD& target)> isLocalTarget = {};
    // Called with the target's URL (no fragment) for every link written as
    // a local link, so the end of the job can repair the links whose files
    // never came. May be empty.
    std::function<void(std::string_view url)> localLinkWritten = {};
    // The Content-Type header the page was served with; empty when unknown.
    // Its charset takes part in finding the page's encoding.
    std::string_view contentType = {};
    // The page's bytes as downloaded, when the caller holds them: read from
    // here instead of from the page's file. Null: the file is read.
    const std::string* downloaded = nullptr;
    // Where the rewritten page goes instead of replacing the page's file;
    // false when it could not be written. Empty: the file is replaced.
    std::function<bool(std::string_view page)> write = {};
};

// Rewrites the page `page.localPath` (downloaded from `page.text`, at depth
// `page.depth`) as described above, appending its link targets to
// `pageLinks` and `resourceLinks`. Returns 1 when every stage ran, 0 when a
// load failed.
int RewritePage(const PageRewriteContext& context, const URL_RECORD& page,
                std::vector<std::string>& pageLinks, std::vector<std::string>& resourceLinks);

// The URL a link value stands for: white space and control bytes around it
// removed, "&amp;" and numeric character references of printable ASCII
// decoded.
std::string LinkValueAsUrl(std::string_view value);

// What a link value stands for once it has been looked at, by the rules of
// stage 4 above. The collection pages read the links of their caught
// elements the same way.
enum class LinkUse {
    Keep,   // left as the page has it: a fragment of the page itself, another scheme
    Blank,  // leads nowhere: the value is emptied
    Other,  // a target of kind other: left as the page has it
    Follow, // an absolute URL to rewrite and collect
};

struct LinkTarget {
    LinkUse use = LinkUse::Keep;
    std::string url;              // absolute, percent-encoded, without its fragment
    std::string fragment;         // "#part", or empty
    bool writtenAbsolute = false; // the page gave the scheme
};

// The target of the link `value` found on the page `pageUrl`, whose bytes
// are in `pageEncoding` (a label or canonical name).
LinkTarget LinkTargetOf(std::string_view pageUrl, std::string_view value,
                        std::string_view pageEncoding);

// The relative link from the file of `pageUrl` to the file of `url`, as it
// is written into a page (percent-encoded; empty for the page itself);
// none when the target cannot be named locally.
std::optional<std::string> LocalLinkValue(std::string_view pageUrl, const std::string& url);

} // namespace lumetta

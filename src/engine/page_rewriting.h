// Link rewriting and page cleaning of one downloaded page.
//
// RewritePage edits a page file in place so that it reads well offline and
// inside a compiled book, and collects the targets of its links for the
// crawl to filter and queue:
//
//   1. scripts: "noscript" elements (CLEAR_NOSCRIPT), then "script"
//      elements (CLEAR_SCRIPT) are removed;
//   2. error silencing: PAGE_ERROR_SCRIPT goes right after "</title>", or
//      at the very start of a page without one (always);
//   3. event handlers: the values of the handler attributes whose CLEAR_
//      flag is set are emptied, in the order of PAGE_EVENT_ATTRIBUTES (the
//      attribute stays, as onclick="");
//   4. links: every usable "src" and then "href" value is turned into the
//      relative link from the page's local file to the target's local file,
//      and the target's absolute URL is collected.
//
// Between stages the page is saved, the scanner cleared and the file loaded
// again, so every stage sees the positions of the current text. Even with
// every flag off the page is written: it loses the CR before each LF and
// the white space around it.
//
// Link values (stage 4), in page order:
//   - For use as a URL, white space (and other control bytes) around the
//     value is ignored and the character references that stand for "&"
//     ("&amp;", "&#38;", "&#x26;") and other printable ASCII are decoded,
//     as a browser does: "a.php?x=1&amp;y=2" asks for "a.php?x=1&y=2".
//     The decoded URL is what is resolved, collected and named; the
//     attribute itself only ever receives the relative local link.
//   - Values of 3 characters or fewer and values holding "#" (in-page
//     anchors, links with fragments) are left as they are.
//   - Scheme and host are lower-cased (also before deciding whether the
//     value needs resolving, so "HTTP://Host/X" counts as absolute); path
//     and query keep their case, since servers tell case apart.
//   - Relative values resolve against the page URL ("/x" keeps the page's
//     scheme and port; "//cdn/x" takes the page's scheme).
//   - Values that lead nowhere ("javascript:", "mailto:", ...) are emptied.
//   - Targets of kind URL_KIND_OTHER are left as they are.
//   - A "src" target is collected into `resourceLinks` (absolute URL, no
//     depth byte) and rewritten only the first time it occurs in that list;
//     a repeat keeps the text the page had.
//   - Every kept "href" target is appended to `pageLinks` as a URL line:
//     the depth byte (the page's depth + 1, never above URL_MAX_DEPTH, so a
//     depth byte is never taken for part of a URL) and the absolute URL.
//     The same URL may be appended more than once.
//   - A link to the page itself becomes an empty value.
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

} // namespace lumetta

#include "html/query_folding.h"

#include "html/default_page_names.h"

#include <algorithm>
#include <vector>

namespace lumetta {

void StripPercentPairs(std::string& text) {
    // Each removal restarts the rule on the rest of the text, and the scan
    // that found the "%" then goes on with its original length. An explicit
    // stack of scans keeps that behaviour without recursion, so a hostile
    // run of "%" cannot exhaust the call stack.
    struct Scan {
        std::size_t start;
        std::size_t length;
        std::size_t next;
    };
    std::vector<Scan> scans;
    auto begin = [&](std::size_t start) {
        std::size_t length = text.size() - start;
        if (length > 2) {
            scans.push_back({start, length, 0});
        }
    };
    begin(0);
    while (!scans.empty()) {
        Scan& scan = scans.back();
        std::size_t i = scan.next;
        std::size_t pos = scan.start + i;
        if (i >= scan.length || pos >= text.size()) {
            scans.pop_back();
            continue;
        }
        scan.next = i + 1;
        if (text[pos] == '%' && scan.length - i >= 2) {
            text.erase(pos, std::min<std::size_t>(2, text.size() - pos));
            begin(pos);
        }
    }
}

std::string FoldQuery(std::string_view url) {
    if (url.size() > MAX_FOLDABLE_URL_LENGTH) {
        return std::string(url);
    }
    std::size_t mark = url.find('?');
    if (mark == std::string_view::npos) {
        mark = url.find('#');
    }
    if (mark == std::string_view::npos) {
        return std::string(url);
    }
    std::string left(url.substr(0, mark));
    std::string query(url.substr(mark + 1));
    std::size_t slash = left.rfind('/');
    if (slash == std::string::npos) {
        return left;
    }
    if (slash + 1 == mark) {
        left += DefaultPageName(url);
    }
    if (slash > 0) {
        StripPercentPairs(query);
        left.insert(slash + 1, query);
    }
    return left;
}

} // namespace lumetta

// Renders every page of a folder as text both ways the text output can:
// straight from the markup (DirectPageText) and through the parser's
// element tree (GuardMarkup, TextHtmlDocument, RenderedText), and compares
// them.
//
//   lumetta_text_render_bench [--list] FOLDER
//
// Prints how many pages were read directly (and how many of those the tree
// way turns down: the markup guard refuses them or their parse runs out of
// budget, so there is nothing to compare), how many differ from the tree's
// text or title (a fault: it must be 0; the first few are shown),
// and the microseconds per page of each way. With --list, the pages that
// needed the tree are listed too.
#include "book/text/text_direct_render.h"
#include "book/text/text_html_document.h"
#include "book/text/text_markup_guard.h"
#include "book/text/text_rendered_text.h"
#include "html/charset_decoding.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace lumetta;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t MISMATCHES_SHOWN = 3;

bool isPage(const fs::path& path) {
    const std::string extension = path.extension().string();
    return extension == ".html" || extension == ".htm" || extension == ".xhtml";
}

double seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

} // namespace

int main(int argc, char** argv) {
    const bool list = argc == 3 && std::strcmp(argv[1], "--list") == 0;
    if (argc != 2 && !list) {
        std::fprintf(stderr, "usage: %s [--list] FOLDER\n", argv[0]);
        return 2;
    }
    std::size_t pages = 0, direct = 0, unparsed = 0, mismatches = 0;
    double treeTime = 0, directTime = 0;
    std::error_code error;
    for (fs::recursive_directory_iterator it(argv[argc - 1], error), end; !error && it != end;
         it.increment(error)) {
        if (!it->is_regular_file() || !isPage(it->path())) {
            continue;
        }
        std::ifstream file(it->path(), std::ios::binary);
        std::stringstream bytes;
        bytes << file.rdbuf();
        std::string html = DecodePageToUtf8(bytes.str());
        std::replace(html.begin(), html.end(), '\0', ' ');
        ++pages;

        const auto start = Clock::now();
        std::string treeText, treeTitle;
        bool parsed = false;
        if (const std::optional<std::string> guarded = GuardMarkup(html)) {
            const TextHtmlDocument document(*guarded, ParseBudgetForPage(guarded->size()));
            parsed = document.parsed();
            treeText = RenderedText(document.body());
            treeTitle = document.title();
        }
        const auto treeDone = Clock::now();
        const std::optional<DirectText> read = DirectPageText(html);
        const auto directDone = Clock::now();
        treeTime += seconds(start, treeDone);
        directTime += seconds(treeDone, directDone);

        if (!read) {
            if (list) {
                std::printf("tree: %s\n", it->path().c_str());
            }
            continue;
        }
        ++direct;
        if (!parsed) {
            ++unparsed; // the markup guard or the parse budget turned the page down
            continue;
        }
        if (read->text == treeText && read->title == treeTitle) {
            continue;
        }
        if (++mismatches <= MISMATCHES_SHOWN) {
            std::size_t at = 0;
            while (at < treeText.size() && at < read->text.size() &&
                   treeText[at] == read->text[at]) {
                ++at;
            }
            const std::size_t from = at > 40 ? at - 40 : 0;
            std::printf("DIFFERS %s\n  title [%s] / [%s]\n  tree   [%s]\n  direct [%s]\n",
                        it->path().c_str(), treeTitle.c_str(), read->title.c_str(),
                        treeText.substr(from, 120).c_str(), read->text.substr(from, 120).c_str());
        }
    }
    if (pages == 0) {
        std::printf("no pages\n");
        return 1;
    }
    std::printf("pages %zu  direct %zu (not parsed %zu)  differing %zu  us/page: tree %.1f  "
                "direct %.1f\n",
                pages, direct, unparsed, mismatches, treeTime / pages * 1e6,
                directTime / pages * 1e6);
    return mismatches == 0 ? 0 : 1;
}
